#include "labels/ArticleGridDesign.h"

#include "data/ArticleColumns.h"
#include "export/sheet/Sheet.h"

namespace wtarvel::articleGridDesign {

int columnWidth(int column) {
    const std::vector<ArticleColumn>& columns = articleColumns();
    return column >= 0 && column < static_cast<int>(columns.size())
               ? columns[static_cast<std::size_t>(column)].width
               : Sheet::DefaultColumnWidth;
}

} // namespace wtarvel::articleGridDesign
