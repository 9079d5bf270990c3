#include "labels/ArticleExportGrid.h"

#include "data/GridStyleSheet.h"
#include "labels/ArticleGridDesign.h"
#include "labels/ArticleList.h"
#include "labels/GridExportLooks.h"

namespace wtarvel {

std::vector<EngineExportGrid::Column> articleExportColumns(const ArticleList& list) {
    std::vector<EngineExportGrid::Column> columns;
    for (int column = 0; column < list.columnCount(); ++column) {
        columns.push_back({list.columnName(column).toStdU16String(),
                           list.editorKind(column) == ArticleList::EditorKind::Memo
                               ? GridEditorKind::Memo
                               : GridEditorKind::Mask});
    }
    return columns;
}

DesignedExportGrid designedArticleGrid(ArticleList& list) {
    return DesignedExportGrid(
        list.view(), [&list] { list.expandAll(); }, list.cells(), articleExportColumns(list),
        GridExportLooks(articleGridStyleSheet()), articleGridDesign::layout);
}

} // namespace wtarvel
