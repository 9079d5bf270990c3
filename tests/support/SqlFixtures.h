#pragma once

#include "data/TableDef.h"

#include <QString>
#include <map>

namespace wtarvel::test {

// An INSERT for one row of a table: the given columns with their SQL
// literals, every other NOT NULL column with a plain value of its type.
// Throws std::invalid_argument for a column the table does not have.
QString insertRowStatement(const TableDef& table, const std::map<QString, QString>& literals);

// The article table as a company database keeps it: from its definition,
// keyed by articol (edits are written back by key), and an article added
// without that column is not discontinued (the window does not show it).
QString companyArticolTableSql();

// A string literal for SQL, with quotes doubled.
QString sqlLiteral(const QString& text);

} // namespace wtarvel::test
