#include "data/TableDef.h"

#include <QStringList>

namespace wtarvel {

namespace {

// Always quoted: exact spelling, and no clash with a reserved word.
QString identifier(const QString& name) {
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

} // namespace

QString createTableSql(const TableDef& table) {
    QStringList lines;
    for (const ColumnDef& column : table.columns)
        lines << QStringLiteral("  %1 %2%3")
                     .arg(identifier(column.name), fieldTypeSql(column.type, column.size),
                          column.notNull ? QStringLiteral(" NOT NULL") : QString());
    return QStringLiteral("CREATE TABLE %1 (\n%2\n)")
        .arg(identifier(table.name), lines.join(QStringLiteral(",\n")));
}

} // namespace wtarvel
