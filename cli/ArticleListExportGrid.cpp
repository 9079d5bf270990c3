#include "cli/ArticleListExportGrid.h"

#include "data/GridStyleSheet.h"
#include "labels/ArticleExportColumns.h"
#include "labels/ArticleList.h"
#include "labels/GridExportLooks.h"

namespace wtarvel::cli {

DesignedExportGrid articleListExportGrid(ArticleList& list) {
    return DesignedExportGrid(list.view(), list.cells(), articleExportColumns(list),
                              GridExportLooks(articleGridStyleSheet()));
}

} // namespace wtarvel::cli
