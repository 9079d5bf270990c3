#pragma once

#include "data/FieldType.h"

#include <QString>
#include <vector>

namespace wtarvel {

// A column the tool expects in a table, with its type, size (varchar only)
// and NOT NULL flag.
struct ColumnDef {
    QString name;
    FieldType type;
    int size = 0;
    bool notNull = false;
    // False for a column the table must have but that no statement declares
    // as a field (articol.discontinued, used only in a filter).
    bool declared = true;
};

// A table the tool reads, with the columns it expects in declared order.
struct TableDef {
    QString name;
    std::vector<ColumnDef> columns;
};

// A name as an SQL identifier, always quoted ("" doubled): exact spelling,
// and no clash with a reserved word.
QString sqlIdentifier(const QString& name);

// CREATE TABLE "name" (\n  "column" type[ NOT NULL],\n  ...\n) for a
// definition.
QString createTableSql(const TableDef& table);

} // namespace wtarvel
