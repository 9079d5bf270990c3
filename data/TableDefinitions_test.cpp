#include "data/ArticleColumns.h"
#include "data/Connection.h"
#include "data/TableDefinitions.h"
#include "tests/support/DataTestSupport.h"

#include <gtest/gtest.h>

using namespace wtarvel;
using namespace wtarvel::test;

TEST(TableDefinitions, EveryListedColumn) {
    // Holds a reference to the definition, not a copy, so that its address can be compared with
    // the one in the list.
    struct Case {
        const TableDef& table;
        const char* name;
        std::size_t columns;
        std::size_t notNull;
    } cases[] = {
        {mFirmaTable(), "m_firma", 7, 2},
        {emitentTable(), "emitent", 65, 27},
        {aplicatieMobTable(), "aplicatie_mob", 3, 2},
        {aplicatieMobEmitentTable(), "aplicatie_mob_emitent", 3, 2},
        {euTable(), "eu", 117, 47},
        {articolTable(), "articol", 6, 2}, // five selected plus discontinued
    };
    // An ASSERT, because the loop indexes the list by case number and would run past its end if
    // the list were shorter.
    ASSERT_EQ(tableDefinitions().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // Compares addresses: an equal copy of the definition would not pass.
        EXPECT_EQ(tableDefinitions()[i], &c.table);
        EXPECT_EQ(c.table.name.toStdString(), c.name);
        EXPECT_EQ(c.table.columns.size(), c.columns) << c.name;
        // Counted apart from the total, so that a flipped NOT NULL flag is caught even when the
        // number of columns stays right.
        std::size_t notNull = 0;
        for (const ColumnDef& column : c.table.columns)
            notNull += column.notNull ? 1 : 0;
        EXPECT_EQ(notNull, c.notNull) << c.name;
    }
}

// The article query and the article table are made from the article columns.
TEST(TableDefinitions, ArticlesFromTheirColumns) {
    EXPECT_EQ(dsArticoleSql().join(u'\n').toStdString(), "select articol,\n"
                                                         "       categorie,\n"
                                                         "       um,\n"
                                                         "       cod_bare,\n"
                                                         "       grupa_articol\n"
                                                         "from articol\n"
                                                         "where not discontinued\n"
                                                         "order by articol\n"
                                                         ";");
    const std::vector<ArticleColumn>& columns = articleColumns();
    ASSERT_EQ(articolTable().columns.size(), columns.size() + 1);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const ColumnDef& column = articolTable().columns[i];
        EXPECT_EQ(column.name, columns[i].name);
        EXPECT_EQ(column.type, columns[i].type) << column.name.toStdString();
        EXPECT_EQ(column.size, columns[i].size) << column.name.toStdString();
        EXPECT_EQ(column.notNull, columns[i].required) << column.name.toStdString();
        EXPECT_TRUE(column.declared) << column.name.toStdString();
        EXPECT_EQ(articleColumnIndex(columns[i].name), static_cast<int>(i));
    }
    EXPECT_FALSE(articolTable().columns.back().declared); // discontinued
    for (const char16_t* other : {u"Articol", u"discontinued", u""})
        EXPECT_EQ(articleColumnIndex(other), -1);
}

TEST(TableDefinitions, CreateTableSql) {
    EXPECT_EQ(createTableSql(mFirmaTable()).toStdString(),
              "CREATE TABLE \"m_firma\" (\n"
              "  \"nume_firma\" varchar(200) NOT NULL,\n"
              "  \"ip\" text,\n"
              "  \"port\" integer,\n"
              "  \"db_name\" text,\n"
              "  \"activ\" boolean,\n"
              "  \"m_site\" boolean NOT NULL,\n"
              "  \"pw_hash_type\" varchar(23)\n"
              ")");
    // Covers what m_firma doesn't: a quote inside a name, so a"b must come out as "a""b", a
    // reserved word as a column name, and the Float, Date and DateTime types. The last two columns
    // leave size and notNull at their defaults, 0 and false.
    const TableDef odd{QStringLiteral("a\"b"),
                       {{QStringLiteral("when"), FieldType::DateTime, 0, true},
                        {QStringLiteral("f"), FieldType::Float},
                        {QStringLiteral("d"), FieldType::Date}}};
    EXPECT_EQ(createTableSql(odd).toStdString(), "CREATE TABLE \"a\"\"b\" (\n"
                                                 "  \"when\" timestamp NOT NULL,\n"
                                                 "  \"f\" double precision,\n"
                                                 "  \"d\" date\n"
                                                 ")");
}

// Every definition makes a real table whose columns the server reports with
// the defined types, sizes and NOT NULL flags, in order.
TEST(TableDefinitions, CreateRealTables) {
    WTARVEL_REQUIRE_PG_SERVER();
    const std::string database = testDatabaseName("wt_data");
    // The statements have no IF NOT EXISTS, so tables left from an earlier run would make them
    // fail.
    pgRecreateDatabase(database);
    for (const TableDef* table : tableDefinitions())
        execAsRole(database, createTableSql(*table).toStdString());

    Connection connection(QStringLiteral("conTez"));
    pointAtTestDatabase(connection, database);
    for (const TableDef* table : tableDefinitions()) {
        // The table's name goes in unquoted here, since information_schema stores it as plain
        // text. Types without a length limit report null, which coalesce turns into 0 to match
        // ColumnDef's size.
        const PgResult result =
            connection.execute(QStringLiteral("select column_name, data_type,"
                                              " coalesce(character_maximum_length, 0), is_nullable"
                                              " from information_schema.columns"
                                              " where table_schema = 'public' and table_name = $1"
                                              " order by ordinal_position"),
                               {table->name});
        // Stops on a different count, as the server's row number is used below as an index into
        // the definition's columns.
        ASSERT_EQ(static_cast<std::size_t>(result.rowCount()), table->columns.size())
            << table->name.toStdString();
        for (int row = 0; row < result.rowCount(); ++row) {
            const ColumnDef& column = table->columns[static_cast<std::size_t>(row)];
            const char* type = "";
            // These are the server's long names for the types, not the short ones in the DDL:
            // varchar is reported as "character varying". A type with no case would leave the text
            // empty and fail the comparison.
            switch (column.type) {
            case FieldType::WideString:
                type = "character varying";
                break;
            case FieldType::WideMemo:
                type = "text";
                break;
            case FieldType::Integer:
                type = "integer";
                break;
            case FieldType::Float:
                type = "double precision";
                break;
            case FieldType::Boolean:
                type = "boolean";
                break;
            case FieldType::Date:
                type = "date";
                break;
            case FieldType::DateTime:
                type = "timestamp without time zone";
                break;
            }
            const std::string where = table->name.toStdString() + "." + column.name.toStdString();
            EXPECT_EQ(result.text(row, 0), column.name) << where;
            EXPECT_EQ(result.text(row, 1).toStdString(), type) << where;
            EXPECT_EQ(result.text(row, 2).toInt(), column.size) << where;
            // The server reports nullability, the opposite of the flag: notNull = true must read
            // as NO.
            EXPECT_EQ(result.text(row, 3), column.notNull ? u"NO" : u"YES") << where;
        }
    }
}
