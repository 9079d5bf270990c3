#include "data/TableCatalog.h"

#include "data/TableDef.h"

namespace wtarvel {

std::vector<Connection::Query> tableFactsQueries(const QString& tableName, const QString& column) {
    std::vector<Connection::Query> queries{
        {QStringLiteral(
             "select a.attname\n"
             "from pg_index i\n"
             "cross join lateral unnest(i.indkey) with ordinality as k(attnum, position)\n"
             "join pg_attribute a on a.attrelid = i.indrelid and a.attnum = k.attnum\n"
             "where i.indrelid = to_regclass($1)\n"
             "  and i.indisprimary\n"
             "order by k.position"),
         {sqlIdentifier(tableName)}}};
    if (!column.isEmpty())
        queries.push_back({QStringLiteral("select 1\n"
                                          "from pg_attribute\n"
                                          "where attrelid = to_regclass($1)\n"
                                          "  and attname = $2\n"
                                          "  and attnum > 0\n"
                                          "  and not attisdropped"),
                           {sqlIdentifier(tableName), column}});
    return queries;
}

TableFacts tableFacts(const std::vector<PgResult>& results) {
    TableFacts facts;
    const PgResult& key = results.at(0);
    for (int row = 0; row < key.rowCount(); ++row)
        facts.primaryKey << key.text(row, 0);
    facts.hasColumn = results.size() > 1 && results[1].rowCount() > 0;
    return facts;
}

} // namespace wtarvel
