#pragma once

namespace wtarvel {

// How much one sheet holds: columns A to XFD, rows 1 to 1048576.
inline constexpr int SheetMaxColumns = 16384;
inline constexpr int SheetMaxRows = 1048576;

} // namespace wtarvel
