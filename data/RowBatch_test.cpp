#include "data/Connection.h"
#include "data/FetchedRows.h"
#include "data/RowBatch.h"
#include "data/Transaction.h"
#include "tests/support/DataTestSupport.h"

#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace wtarvel;
using namespace wtarvel::test;

namespace {

using Value = std::optional<std::string>;
using Row = std::vector<Value>;

Value valueOf(CellText cell) {
    if (cell.isNull)
        return std::nullopt;
    return std::string(cell.utf8);
}

// A batch keeps the names and types of the result's columns.
void expectColumnsOf(const RowBatch& batch, const PgResult& result) {
    ASSERT_EQ(batch.columnCount(), result.columnCount());
    for (int column = 0; column < result.columnCount(); ++column) {
        EXPECT_EQ(batch.columnName(column), result.columnName(column));
        EXPECT_EQ(batch.columnType(column), result.columnType(column));
        EXPECT_EQ(batch.columnTypmod(column), result.columnTypmod(column));
    }
}

} // namespace

// Rows fetched from the server in batches read the same compacted as in the
// result they came from, batch by batch and across the batches; so do rows
// streamed one at a time and made into batches.
TEST(RowBatch, ReadsAsTheResultItWasMadeFrom) {
    WTARVEL_REQUIRE_PG_SERVER();
    const std::string database = testDatabaseName("wt_rowbatch");
    pgRecreateDatabase(database);
    Connection connection(QStringLiteral("conTez"));
    pointAtTestDatabase(connection, database);

    struct Case {
        const char* name;
        const char* select; // two columns, a and b
        int batchRows;
        std::vector<int> batchSizes;
        std::vector<Row> rows;
    } cases[] = {
        {"NULL is not empty text",
         "select * from (values (NULL::text, ''::text), ('', NULL), (NULL, NULL)) v(a, b)",
         4,
         {3},
         {{std::nullopt, ""}, {"", std::nullopt}, {std::nullopt, std::nullopt}}},
        {"UTF-8 beyond ASCII",
         "select * from (values ('ăîșțâ ĂÎȘȚÂ'::text, '€ 𝄞 日本'::text)) v(a, b)",
         4,
         {1},
         {{"ăîșțâ ĂÎȘȚÂ", "€ 𝄞 日本"}}},
        {"tab, line feed and carriage return inside a value",
         "select * from (values (E'a\\tb'::text, E'line 1\\nline 2\\r\\n')) v(a, b)",
         4,
         {1},
         {{"a\tb", "line 1\nline 2\r\n"}}},
        {"several batches, the last one short",
         "select g::text as a, repeat('x', g) as b from generate_series(1, 10) g",
         4,
         {4, 4, 2},
         {}},
        {"full batches, then an empty one",
         "select g::text as a, NULLIF(repeat('y', g - 1), 'yy') as b"
         " from generate_series(1, 8) g",
         4,
         {4, 4, 0},
         {}},
        {"no rows", "select 'a'::varchar(5) as a, 1 as b where false", 4, {0}, {}},
    };
    // Generated rows: every value made as the select makes it.
    cases[3].rows.clear();
    for (int g = 1; g <= 10; ++g)
        cases[3].rows.push_back({std::to_string(g), std::string(static_cast<std::size_t>(g), 'x')});
    for (int g = 1; g <= 8; ++g)
        cases[4].rows.push_back(
            {std::to_string(g),
             g == 3 ? Value() : std::string(static_cast<std::size_t>(g - 1), 'y')});

    // Whole results of a cursor, batch by batch, each compacted as it is.
    const auto fetchedByCursor = [&](const Case& c) {
        Transaction transaction(connection);
        transaction.execute(
            QStringLiteral("DECLARE rows NO SCROLL CURSOR FOR ") + QString::fromUtf8(c.select), {});
        const QString fetch = QStringLiteral("FETCH FORWARD %1 FROM rows").arg(c.batchRows);
        std::vector<RowBatch> batches;
        for (bool more = true; more;) {
            const PgResult result = transaction.execute(fetch, {});
            RowBatch batch(result);
            EXPECT_EQ(batch.rowCount(), result.rowCount());
            expectColumnsOf(batch, result);
            for (int row = 0; row < result.rowCount(); ++row)
                for (int column = 0; column < 2; ++column) {
                    const CellText cell = batch.cell(row, column);
                    EXPECT_EQ(cell.isNull, result.isNull(row, column));
                    EXPECT_EQ(cell.utf8, std::string_view(PQgetvalue(result.get(), row, column),
                                                          static_cast<std::size_t>(PQgetlength(
                                                              result.get(), row, column))));
                }
            more = batch.rowCount() == c.batchRows;
            batches.push_back(std::move(batch));
        }
        return batches;
    };
    // The rows one at a time as the server sends them, made into batches as
    // the background load makes them: each full one, then what is left.
    const auto streamed = [&](const Case& c) {
        Transaction transaction(connection);
        RowBatch::Builder builder;
        std::vector<RowBatch> batches;
        connection.executeStreamed(QString::fromUtf8(c.select), {}, [&](const PgResult& rows) {
            EXPECT_LE(rows.rowCount(), 1);
            const bool last = rows.rowCount() == 0;
            builder.add(rows);
            if (last || builder.rowCount() == c.batchRows) {
                batches.push_back(builder.take());
                expectColumnsOf(batches.back(), rows);
            }
            return true;
        });
        return batches;
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool stream : {false, true}) {
            SCOPED_TRACE(stream ? "streamed" : "by cursor");
            FetchedRows fetched;
            std::vector<int> sizes;
            for (RowBatch& batch : stream ? streamed(c) : fetchedByCursor(c)) {
                sizes.push_back(batch.rowCount());
                fetched.append(std::move(batch));
            }
            EXPECT_EQ(sizes, c.batchSizes);
            ASSERT_EQ(fetched.count(), c.rows.size());
            EXPECT_FALSE(fetched.empty());
            for (RecordId row = 0; row < fetched.count(); ++row)
                EXPECT_EQ((Row{valueOf(fetched.cell(row, 0)), valueOf(fetched.cell(row, 1))}),
                          c.rows[row])
                    << row;
        }
    }
}

// Only the last batch may be short, and full batches hold a power of two
// rows: a row's batch is found by a shift.
TEST(RowBatch, FetchedRowsRefuseBatchesThatAShiftCannotFind) {
    WTARVEL_REQUIRE_PG_SERVER();
    const std::string database = testDatabaseName("wt_rowbatch");
    pgRecreateDatabase(database);
    Connection connection(QStringLiteral("conTez"));
    pointAtTestDatabase(connection, database);
    const auto rows = [&](int count) {
        return RowBatch(connection.execute(
            QStringLiteral("select g::text from generate_series(1, %1) g").arg(count), {}));
    };

    FetchedRows fetched;
    fetched.append(rows(3));
    EXPECT_THROW(fetched.append(rows(3)), std::logic_error); // 3 is no power of two
    fetched.clear();
    EXPECT_TRUE(fetched.empty());
    fetched.append(rows(4));
    fetched.append(rows(2));
    EXPECT_THROW(fetched.append(rows(4)), std::logic_error); // after a short one
    EXPECT_EQ(fetched.count(), 6u);
    EXPECT_EQ(fetched.cell(5, 0).utf8, "2");
}
