#include "data/Connection.h"
#include "data/FetchedRows.h"
#include "data/RowBatch.h"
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

// Rows streamed from the server and compacted into batches as they come read
// as the server sent them, batch by batch and across the batches: full
// batches, then what is left (maybe none) as the last.
TEST(RowBatch, BatchesReadAsTheServerSentTheRows) {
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

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The columns as a whole result describes them.
        const PgResult whole = connection.execute(QString::fromUtf8(c.select), {});
        FetchedRows fetched;
        std::vector<int> sizes;
        std::vector<bool> lastOnes;
        fetchRowBatches(connection, QString::fromUtf8(c.select), {}, c.batchRows,
                        [&](RowBatch batch, bool last) {
                            expectColumnsOf(batch, whole);
                            sizes.push_back(batch.rowCount());
                            lastOnes.push_back(last);
                            fetched.append(std::move(batch));
                            return true;
                        });
        EXPECT_EQ(sizes, c.batchSizes);
        std::vector<bool> expectedLast(c.batchSizes.size(), false);
        expectedLast.back() = true;
        EXPECT_EQ(lastOnes, expectedLast);
        ASSERT_EQ(fetched.count(), c.rows.size());
        EXPECT_FALSE(fetched.empty());
        for (RecordId row = 0; row < fetched.count(); ++row)
            EXPECT_EQ((Row{valueOf(fetched.cell(row, 0)), valueOf(fetched.cell(row, 1))}),
                      c.rows[row])
                << row;
    }

    // Stopped early: no batch comes after the one that said so.
    int taken = 0;
    fetchRowBatches(connection, QStringLiteral("select g::text from generate_series(1, 100) g"), {},
                    4, [&](RowBatch, bool) { return ++taken < 2; });
    EXPECT_EQ(taken, 2);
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
        RowBatch::Builder rows;
        rows.add(connection.execute(
            QStringLiteral("select g::text from generate_series(1, %1) g").arg(count), {}));
        return rows.take();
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
