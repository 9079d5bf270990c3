#pragma once

#include <QString>

namespace wtarvel {

// The application name derived from a program file path: the file name
// without its folder, cut at its first '.', every character after the first
// in lower case ("wTarvel.exe" -> "wtarvel", "ABC.Def.exe" -> "Abc"). It is
// the caption of every error box and the key of the enablement checks.
QString applicationNameFromPath(const QString& programPath);

// The version of the program and of the command-line tool, the project's
// own ("2025.04.15").
QString programVersion();

} // namespace wtarvel
