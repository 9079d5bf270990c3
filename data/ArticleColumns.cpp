#include "data/ArticleColumns.h"

namespace wtarvel {

using namespace Qt::StringLiterals;

// Varchar sizes and NOT NULL flags as the company databases have them.
const std::vector<ArticleColumn>& articleColumns() {
    static const std::vector<ArticleColumn> columns{
        {u"articol"_s, FieldType::WideString, 200, true, 387},
        {u"categorie"_s, FieldType::WideMemo, 0, false, 325},
        {u"um"_s, FieldType::WideString, 5, true, 36},
        {u"cod_bare"_s, FieldType::WideString, 20, false, 123},
        {u"grupa_articol"_s, FieldType::WideString, 30, false, 150},
    };
    return columns;
}

int articleColumnIndex(QStringView name) {
    const std::vector<ArticleColumn>& columns = articleColumns();
    for (std::size_t column = 0; column < columns.size(); ++column)
        if (columns[column].name == name)
            return static_cast<int>(column);
    return -1;
}

} // namespace wtarvel
