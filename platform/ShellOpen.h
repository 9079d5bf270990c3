#pragma once

#include <QString>

namespace wtarvel::platform {

// Hands a file to the program the system associates with its type, as a
// double click in the file manager would. Nothing is reported when the file
// is gone, no program is associated or the program cannot be started.
void openWithAssociatedProgram(const QString& path);

} // namespace wtarvel::platform
