#pragma once

#include "labels/EngineExportGrid.h"

namespace wtarvel {
class ArticleList;
}

namespace wtarvel::cli {

// The article list's grid as export-articles exports it, without a window:
// the list's view as it stands (filter, sorting, grouping), its export
// columns (names as captions, the window's editors), the grid's designed
// layout and the looks of the article grid's style sheet. The list must
// outlive it.
DesignedExportGrid articleListExportGrid(ArticleList& list);

} // namespace wtarvel::cli
