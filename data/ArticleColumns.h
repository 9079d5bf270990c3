#pragma once

#include "data/FieldType.h"

#include <QString>
#include <QStringView>
#include <vector>

namespace wtarvel {

// The article list's columns, in the order the grid shows them: the one
// place that names them. The article query selects them, the article table's
// definition expects them, the grid shows each under its name with its
// designed width, and both exports take them from there.
struct ArticleColumn {
    QString name;   // the table's column, also the grid's caption
    FieldType type; // WideString: bounded text; WideMemo: text of any length
    int size = 0;   // the most characters a WideString holds
    bool required = false;
    int width = 0; // the grid's designed width, in pixels at 96 pixels per inch
};

const std::vector<ArticleColumn>& articleColumns();

// The column's position in articleColumns() (compared exactly); -1 for a
// name that is none of them.
int articleColumnIndex(QStringView name);

} // namespace wtarvel
