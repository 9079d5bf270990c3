/*
 * Answers two questions about a table from PostgreSQL's system catalogs, each with one query run
 * in the caller's transaction. Both resolve the name with to_regclass, which gives null for an
 * unknown table, so such a table reads as having no key and no columns instead of raising an
 * error.
 */
#include "data/TableCatalog.h"

#include "data/TableDef.h"
#include "data/Transaction.h"

namespace wtarvel {

// The position from unnest sets the order, not the column's place in the table: a key declared as
// (b, a) comes back as b, a even when a was created first.
QStringList readPrimaryKey(Transaction& transaction, const QString& tableName) {
    // The table's name goes in quoted, as every write names it, so that both
    // always mean the same table.
    const PgResult result = transaction.execute(
        QStringLiteral(
            "select a.attname\n"
            "from pg_index i\n"
            "cross join lateral unnest(i.indkey) with ordinality as k(attnum, position)\n"
            "join pg_attribute a on a.attrelid = i.indrelid and a.attnum = k.attnum\n"
            "where i.indrelid = to_regclass($1)\n"
            "  and i.indisprimary\n"
            "order by k.position"),
        {sqlIdentifier(tableName)});
    QStringList columns;
    for (int row = 0; row < result.rowCount(); ++row)
        columns << result.text(row, 0);
    return columns;
}

// The column goes in unquoted because attname holds the bare name. The last two conditions leave
// out system columns, such as ctid, and dropped ones, whose catalog rows remain.
bool tableHasColumn(Transaction& transaction, const QString& tableName, const QString& column) {
    const PgResult result = transaction.execute(QStringLiteral("select 1\n"
                                                               "from pg_attribute\n"
                                                               "where attrelid = to_regclass($1)\n"
                                                               "  and attname = $2\n"
                                                               "  and attnum > 0\n"
                                                               "  and not attisdropped"),
                                                {sqlIdentifier(tableName), column});
    return result.rowCount() > 0;
}

} // namespace wtarvel
