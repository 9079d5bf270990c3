#pragma once

#include <QString>

namespace wtarvel::platform {

// Whether the database client would use a password file. The client itself
// only warns on stderr about a bad file and then reports "no password
// supplied", so callers check first and name the real problem.
enum class PasswordFileState {
    Usable,
    Missing,
    NotRegularFile,
    GroupOrWorldAccess, // any group or other permission bit (not checked on Windows)
};

PasswordFileState passwordFileState(const QString& path);

// The client's own default when neither the settings nor PGPASSFILE name a
// file: ~/.pgpass, or %APPDATA%\postgresql\pgpass.conf on Windows. Empty when
// the folder is unknown.
QString defaultPasswordFilePath();

} // namespace wtarvel::platform
