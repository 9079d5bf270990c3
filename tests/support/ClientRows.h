#pragma once

// Rows of a select made in the client, as the server would send them for a
// table's text columns: for tests of what happens to rows once they arrive,
// where a server adds nothing.

#include "data/PgResult.h"
#include "data/RowBatch.h"
#include "data/TableDef.h"

#include <libpq-fe.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace wtarvel::test {

using ClientRow = std::vector<std::optional<std::string>>; // nullopt: NULL

// A batch of the rows, one value for each of the table's declared columns,
// typed as the server types them: varchar(size) for WideString, text for
// WideMemo (the only types it makes).
inline RowBatch clientRows(const TableDef& table, const std::vector<ClientRow>& rows) {
    constexpr Oid textOid = 25;
    constexpr Oid varcharOid = 1043;
    constexpr int varcharHeader = 4; // a varchar's typmod is its size plus this
    std::vector<std::string> names;
    std::vector<const ColumnDef*> columns;
    for (const ColumnDef& column : table.columns)
        if (column.declared) {
            if (column.type != FieldType::WideString && column.type != FieldType::WideMemo)
                throw std::logic_error("clientRows: text columns only");
            names.push_back(column.name.toStdString());
            columns.push_back(&column);
        }
    std::vector<PGresAttDesc> attributes(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const bool bounded = columns[i]->type == FieldType::WideString;
        attributes[i] = PGresAttDesc{names[i].data(),
                                     0,
                                     0,
                                     0,
                                     bounded ? varcharOid : textOid,
                                     -1,
                                     bounded ? columns[i]->size + varcharHeader : -1};
    }
    PgResult result(PQmakeEmptyPGresult(nullptr, PGRES_TUPLES_OK));
    if (!result ||
        !PQsetResultAttrs(result.get(), static_cast<int>(attributes.size()), attributes.data()))
        throw std::runtime_error("clientRows: out of memory");
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (rows[row].size() != columns.size())
            throw std::logic_error("clientRows: a value for each column");
        for (std::size_t column = 0; column < columns.size(); ++column) {
            const std::optional<std::string>& value = rows[row][column];
            // PQsetvalue copies the value; NULL is a length of -1.
            if (!PQsetvalue(result.get(), static_cast<int>(row), static_cast<int>(column),
                            value ? const_cast<char*>(value->c_str()) : nullptr,
                            value ? static_cast<int>(value->size()) : -1))
                throw std::runtime_error("clientRows: out of memory");
        }
    }
    RowBatch::Builder builder;
    builder.add(result);
    return builder.take();
}

} // namespace wtarvel::test
