#pragma once

#include "grid/EngineExportGrid.h"

#include <vector>

namespace wtarvel {

class ArticleList;

// The article list's columns as the export takes them: the column names as
// captions, and the editors the grid edits them with (a mask editor's value
// is taken as it is, a memo editor's as the text it shows).
std::vector<EngineExportGrid::Column> articleExportColumns(const ArticleList& list);

// The article list's grid without a window, for the command line and the
// benchmarks: the list's view as it stands (filter, sorting, grouping), its
// export columns, the designed layout and the looks of the article grid's
// style sheet. The list must outlive it.
DesignedExportGrid designedArticleGrid(ArticleList& list);

} // namespace wtarvel
