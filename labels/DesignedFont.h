#pragma once

#include <QFont>

namespace wtarvel {

// The windows' font as designed (articleGridDesign's family and size).
// Where that family is not installed, Qt draws it with the designed
// fallback: the call registers the substitution for the whole program, so
// that every widget asking for the family gets the same.
QFont designedFont();

} // namespace wtarvel
