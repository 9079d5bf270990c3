#pragma once

#include <QString>
#include <QStringList>

namespace wtarvel {

class Transaction;

// What the catalog tells of a table, read inside a transaction. The table's
// name is taken quoted, as every write names it, so that both always mean
// the same table.

// The primary key's columns in key order; empty when the table has none.
QStringList readPrimaryKey(Transaction& transaction, const QString& tableName);
// Whether the table has a column of exactly that name.
bool tableHasColumn(Transaction& transaction, const QString& tableName, const QString& column);

} // namespace wtarvel
