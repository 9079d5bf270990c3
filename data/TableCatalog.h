#pragma once

#include "data/Connection.h"
#include "data/PgResult.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace wtarvel {

// What the catalog tells of a table that a query of its rows needs.
struct TableFacts {
    QStringList primaryKey; // the key's columns in key order; empty when it has none
    bool hasColumn = false; // the column asked about
};

// The catalog reads that tell a table's facts, to be sent with a select of
// its rows (in the same round trip): its primary key and whether it has a
// column of exactly that name (nothing asked when empty). The table's name
// is taken quoted, as every write names it, so that both always mean the
// same table.
std::vector<Connection::Query> tableFactsQueries(const QString& tableName, const QString& column);
// The facts those reads tell, from their results in order.
TableFacts tableFacts(const std::vector<PgResult>& results);

} // namespace wtarvel
