#pragma once

#include <QFont>
#include <QString>

namespace wtarvel::platform {

// What the windows draw with where a family they were designed in is not
// installed (Linux has neither "Segoe UI" nor "Tahoma"): of the free families
// at hand, the one whose widths come nearest to theirs without exceeding
// them, so that every caption keeps the room it was given (Debian:
// fonts-lato). The scripts and the package install it.
inline const QString fallbackFontFamily = QStringLiteral("Lato");

// A font of a designed family; where that family is missing, Qt draws it with
// the fallback. The substitution holds for the whole program, so that every
// widget asking for the family gets the same.
QFont designedFamilyFont(const QString& family);

} // namespace wtarvel::platform
