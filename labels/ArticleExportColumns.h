#pragma once

#include "labels/EngineExportGrid.h"

#include <vector>

namespace wtarvel {

class ArticleList;

// The article list's columns as the export takes them: the column names as
// captions, and the editors the grid edits them with (a mask editor's value
// is taken as it is, a memo editor's as the text it shows).
std::vector<EngineExportGrid::Column> articleExportColumns(const ArticleList& list);

} // namespace wtarvel
