#pragma once

#include <QFont>

namespace wtarvel {

// The windows' font as designed (articleGridDesign's family and size), with
// the fallback where that family is not installed (platform::
// designedFamilyFont).
QFont designedFont();

} // namespace wtarvel
