/*
 * Builds CREATE TABLE text from a definition, passing the table's name and each column's name
 * through the same quoting function.
 */
#include "data/TableDef.h"

#include <QStringList>

namespace wtarvel {

QString sqlIdentifier(const QString& name) {
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString createTableSql(const TableDef& table) {
    QStringList lines;
    // The declared flag plays no part here, so articol gets its discontinued column too.
    for (const ColumnDef& column : table.columns)
        lines << QStringLiteral("  %1 %2%3")
                     .arg(sqlIdentifier(column.name), fieldTypeSql(column.type, column.size),
                          column.notNull ? QStringLiteral(" NOT NULL") : QString());
    // Both places are filled in one pass, so a %2 inside a name stays as it is.
    return QStringLiteral("CREATE TABLE %1 (\n%2\n)")
        .arg(sqlIdentifier(table.name), lines.join(QStringLiteral(",\n")));
}

} // namespace wtarvel
