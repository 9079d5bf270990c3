#pragma once

#include "grid/GridLooks.h"

#include <string_view>

namespace wtarvel::articleGridDesign {

// The article grid as designed, at 96 pixels per inch: the height of the
// header, data and group rows, the indent of one grouping level and the
// grid's font (the columns' widths are in articleColumns()). The window
// starts with them; the headless exports use them as the grid's geometry.
inline constexpr int rowHeight = 19;
inline constexpr int levelIndent = 20;
inline constexpr std::u16string_view fontName = u"Segoe UI";
inline constexpr int fontSize = 9; // points

// The designed width of the article column at this position, the sheet's
// default (85) for any further one.
int columnWidth(int column);

// The same as the headless exports lay the grid out.
inline constexpr GridDesign layout{&columnWidth, rowHeight, levelIndent};

} // namespace wtarvel::articleGridDesign
