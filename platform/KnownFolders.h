#pragma once

#include <QString>

namespace wtarvel::platform {

// The per-user folder for roaming application data: %APPDATA% on Windows,
// $XDG_CONFIG_HOME (default ~/.config) elsewhere. Empty when it cannot be
// determined; callers then fall back to the current directory.
QString roamingAppDataFolder();

// The folder for application data shared by all users: %PROGRAMDATA% on
// Windows, $XDG_DATA_HOME (default ~/.local/share) elsewhere, since Linux has
// no all-users folder an ordinary user may write. Empty when unknown.
QString commonAppDataFolder();

// The folder for the settings of the whole machine: %PROGRAMDATA% on
// Windows, /etc elsewhere. WTARVEL_SYSTEM_CONFIG, when it holds an absolute
// path, stands in for it, so that tests and trial set-ups never need the real
// one. Empty when unknown.
QString systemConfigFolder();

// The current user's home folder; empty when unknown.
QString homeFolder();

} // namespace wtarvel::platform
