#include "labels/ArticleGridDesign.h"

#include "export/sheet/Sheet.h"

namespace wtarvel::articleGridDesign {

int columnWidth(int column) {
    return column >= 0 && column < static_cast<int>(columnWidths.size())
               ? columnWidths[static_cast<std::size_t>(column)]
               : Sheet::DefaultColumnWidth;
}

} // namespace wtarvel::articleGridDesign
