// Statements against the throwaway test servers: parameters, field checks,
// reading, refreshing.
#include "data/Connection.h"
#include "data/DataError.h"
#include "data/Statement.h"
#include "data/TableDefinitions.h"
#include "tests/support/DataTestSupport.h"

#include <gtest/gtest.h>

using namespace wtarvel;
using namespace wtarvel::test;

namespace {

class StatementTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WTARVEL_REQUIRE_PG_SERVER();
        pointAtTestDatabase(connection, "postgres");
    }

    // A fresh database of this test's own, with the tables given.
    void useDatabase(const std::vector<const TableDef*>& tables) {
        database = testDatabaseName("wt_data");
        pgRecreateDatabase(database);
        for (const TableDef* table : tables)
            execAsRole(database, createTableSql(*table).toStdString());
        connection.setDatabase(QString::fromStdString(database));
    }

    std::string openError(Statement& statement) {
        try {
            statement.open();
        } catch (const DataError& e) {
            return e.what();
        }
        ADD_FAILURE() << statement.name().toStdString() << " opened";
        return std::string();
    }

    Connection connection{QStringLiteral("conTez")};
    std::string database;
};

} // namespace

TEST_F(StatementTest, ParametersAreValuesNeverSql) {
    useDatabase({&emitentTable()});
    execAsRole(database, insertRowSql(emitentTable(), {{"emitent", "'ana'"},
                                                       {"operator_parola", "'secret'"},
                                                       {"eu_punct_lucru", "'PL1'"}}) +
                             insertRowSql(emitentTable(), {{"emitent", "'o''brien'"},
                                                           {"operator_parola", "'a\"b;--'''"},
                                                           {"eu_punct_lucru", "'PL2'"}}));
    Statement dsEmitent(QStringLiteral("dsEmitent"), connection,
                        {QStringLiteral("select *"), QStringLiteral("from emitent"),
                         QStringLiteral("where emitent = :pEmitent"),
                         QStringLiteral("  and operator_parola = :pP"), QStringLiteral(";")},
                        emitentTable());
    struct Case {
        const char* user;
        const char* password;
        int rows;
        const char* workPoint;
    } cases[] = {
        {"ana", "secret", 1, "PL1"},
        {"o'brien", "a\"b;--'", 1, "PL2"},
        {"ana' --", "x", 0, ""},
        {"ana", "' or '1'='1", 0, ""},
        {"ana' or ''='", "' or ''='", 0, ""},
        {"x'; drop table emitent; --", "y", 0, ""},
        {"ana", "secret'", 0, ""},
        {"ana", "secret ", 0, ""},
        {":pP", ":pEmitent", 0, ""},
        {"ana", "", 0, ""},
    };
    for (const Case& c : cases) {
        dsEmitent.close();
        dsEmitent.setParameter(QStringLiteral("pEmitent"), QString::fromUtf8(c.user));
        dsEmitent.setParameter(QStringLiteral("pP"), QString::fromUtf8(c.password));
        dsEmitent.open();
        EXPECT_EQ(dsEmitent.rowCount(), c.rows) << c.user << " / " << c.password;
        EXPECT_EQ(
            dsEmitent.field(QStringLiteral("dsEmitenteu_punct_lucru")).asString().toStdString(),
            c.workPoint)
            << c.user;
    }
    // Nothing was changed by any of them.
    Statement count(QStringLiteral("dsCount"), connection);
    count.setSql({QStringLiteral("select count(*)::integer as n from emitent")});
    Field& n = count.addField({QStringLiteral("n"), FieldType::Integer});
    count.open();
    EXPECT_EQ(n.asInteger(), 2);
}

TEST_F(StatementTest, QuotedTextAndCastsAreNotParameters) {
    Statement statement(QStringLiteral("dsT"), connection);
    statement.setSql({QStringLiteral("select ':pX'::text as lit,"),
                      QStringLiteral("       :pX::text as casted,"),
                      QStringLiteral("       $q$:pY$q$::text as dollar -- :pZ"),
                      QStringLiteral(";")});
    EXPECT_EQ(statement.parameterNames(), QStringList{QStringLiteral("pX")});
    Field& lit = statement.addField({QStringLiteral("lit"), FieldType::WideMemo});
    Field& casted = statement.addField({QStringLiteral("casted"), FieldType::WideMemo});
    Field& dollar = statement.addField({QStringLiteral("dollar"), FieldType::WideMemo});
    statement.setParameter(QStringLiteral("PX"), QStringLiteral("v"));
    statement.open();
    EXPECT_EQ(lit.asString(), u":pX");
    EXPECT_EQ(casted.asString(), u"v");
    EXPECT_EQ(dollar.asString(), u":pY");
}

TEST_F(StatementTest, ParameterValues) {
    Statement statement(QStringLiteral("dsT"), connection);
    statement.setSql({QStringLiteral("select :p::text as v, :p::text is null as isnull,"),
                      QStringLiteral("       length(:p) as len")});
    Field& v = statement.addField({QStringLiteral("v"), FieldType::WideMemo});
    Field& isNull = statement.addField({QStringLiteral("isnull"), FieldType::Boolean});
    Field& length = statement.addField({QStringLiteral("len"), FieldType::Integer});
    // never set: NULL
    statement.open();
    EXPECT_TRUE(isNull.asBoolean());
    // a null QString (an empty edit box) is empty text, not NULL
    statement.close();
    statement.setParameter(QStringLiteral("p"), QString());
    statement.open();
    EXPECT_FALSE(isNull.asBoolean());
    EXPECT_EQ(length.asInteger(), 0);
    // text outside the BMP, quotes and backslashes arrive whole
    const QString hard = QString::fromUtf8("Ăîșț \"'\\ 😀 ;--");
    statement.close();
    statement.setParameter(QStringLiteral("p"), hard);
    statement.open();
    EXPECT_EQ(v.asString(), hard);
    EXPECT_EQ(length.asInteger(), 14); // characters, not UTF-8 bytes
    // a U+0000 would cut the value: refused
    statement.close();
    statement.setParameter(QStringLiteral("p"),
                           QStringLiteral("secret") + QChar(0) + QStringLiteral("x"));
    EXPECT_EQ(openError(statement), "invalid byte sequence for encoding \"UTF8\": 0x00");
    EXPECT_THROW(statement.setParameter(QStringLiteral("q"), QString()), DataError);
    try {
        statement.setParameter(QStringLiteral("q"), QString());
    } catch (const DataError& e) {
        EXPECT_STREQ(e.what(), "dsT: Parameter 'q' not found");
    }
}

TEST_F(StatementTest, FieldKindsAgainstColumnTypes) {
    struct Case {
        const char* sqlType;
        FieldType declared;
        const char* actual; // nullptr: compatible
    } cases[] = {
        {"varchar(10)", FieldType::WideString, nullptr},
        {"char(3)", FieldType::WideString, nullptr},
        {"\"char\"", FieldType::WideString, nullptr},
        {"name", FieldType::WideString, nullptr},
        {"text", FieldType::WideString, "WideMemo"},
        {"varchar", FieldType::WideString, "WideMemo"},
        {"text", FieldType::WideMemo, nullptr},
        {"varchar", FieldType::WideMemo, nullptr},
        {"bytea", FieldType::WideMemo, nullptr},
        {"varchar(5)", FieldType::WideMemo, "WideString"},
        {"integer", FieldType::WideMemo, "Integer"},
        {"smallint", FieldType::Integer, nullptr},
        {"integer", FieldType::Integer, nullptr},
        {"bigint", FieldType::Integer, "LargeInt"},
        {"numeric", FieldType::Integer, "FMTBcd"},
        {"text", FieldType::Integer, "WideMemo"},
        {"double precision", FieldType::Float, nullptr},
        {"real", FieldType::Float, nullptr},
        {"numeric(10,2)", FieldType::Float, nullptr},
        {"money", FieldType::Float, nullptr},
        {"integer", FieldType::Float, "Integer"},
        {"boolean", FieldType::Boolean, nullptr},
        {"integer", FieldType::Boolean, "Integer"},
        {"varchar(1)", FieldType::Boolean, "WideString"},
        {"date", FieldType::Date, nullptr},
        {"timestamp", FieldType::Date, nullptr},
        {"timestamp", FieldType::DateTime, nullptr},
        {"timestamptz", FieldType::DateTime, nullptr},
        {"time", FieldType::DateTime, nullptr},
        {"date", FieldType::DateTime, nullptr},
        {"text", FieldType::Date, "WideMemo"},
        {"interval", FieldType::DateTime, "Interval"},
        {"uuid", FieldType::WideString, "Guid"},
        {"bigint", FieldType::Float, "LargeInt"},
    };
    for (const Case& c : cases) {
        Statement statement(QStringLiteral("dsTezMobil"), connection);
        statement.setSql(
            {QStringLiteral("select null::%1 as port").arg(QLatin1StringView(c.sqlType))});
        statement.addField({QStringLiteral("port"), c.declared});
        if (!c.actual) {
            EXPECT_NO_THROW(statement.open()) << c.sqlType;
            EXPECT_TRUE(statement.isOpen()) << c.sqlType;
            continue;
        }
        EXPECT_EQ(openError(statement), "dsTezMobil: Type mismatch for field 'port', expecting: " +
                                            fieldTypeName(c.declared).toStdString() +
                                            " actual: " + c.actual)
            << c.sqlType;
        EXPECT_FALSE(statement.isOpen()) << c.sqlType;
    }
}

TEST_F(StatementTest, FailedOpenLeavesTheStatementClosed) {
    Statement dsEu(QStringLiteral("dsEu"), connection);
    dsEu.setSql({QStringLiteral("select 'x'::text as jas_ip, 1 as extra")});
    dsEu.addField({QStringLiteral("jas_ip"), FieldType::WideMemo});
    Field& gln = dsEu.addField({QStringLiteral("gln"), FieldType::WideString, 13});
    EXPECT_EQ(openError(dsEu), "dsEu: Field 'gln' not found");
    EXPECT_FALSE(dsEu.isOpen());
    EXPECT_EQ(dsEu.rowCount(), 0);
    EXPECT_EQ(dsEu.currentRow(), -1);
    try {
        gln.asString();
        ADD_FAILURE() << "read a field of a closed statement";
    } catch (const DataError& e) {
        EXPECT_STREQ(e.what(), "dsEu: Cannot perform this operation on a closed dataset");
    }
    // A server error leaves it closed too.
    dsEu.setSql({QStringLiteral("select * from eu")});
    EXPECT_EQ(openError(dsEu), "ERROR:  relation \"eu\" does not exist\nLINE 1: select * from eu\n"
                               "                      ^");
    EXPECT_FALSE(dsEu.isOpen());
    // Once the columns are there, it opens; the extra column is ignored.
    dsEu.setSql({QStringLiteral("select 'x'::text as jas_ip, 1 as extra, "
                                "'G1'::varchar(13) as \"GLN\"")});
    dsEu.open();
    EXPECT_TRUE(dsEu.isOpen());
    EXPECT_EQ(gln.asString(), u"G1");
}

TEST_F(StatementTest, NullReadsAsEmptyZeroOrFalse) {
    Statement statement(QStringLiteral("dsT"), connection);
    statement.setSql({QStringLiteral("select null::varchar(5) as s, null::text as m,"),
                      QStringLiteral("       null::integer as i, null::boolean as b,"),
                      QStringLiteral("       null::float8 as f, null::date as d")});
    // declared NOT NULL: reading does not care
    Field& s = statement.addField({QStringLiteral("s"), FieldType::WideString, 5, true});
    Field& m = statement.addField({QStringLiteral("m"), FieldType::WideMemo, 0, true});
    Field& i = statement.addField({QStringLiteral("i"), FieldType::Integer, 0, true});
    Field& b = statement.addField({QStringLiteral("b"), FieldType::Boolean, 0, true});
    Field& f = statement.addField({QStringLiteral("f"), FieldType::Float, 0, true});
    Field& d = statement.addField({QStringLiteral("d"), FieldType::Date, 0, true});
    statement.open();
    for (Field* field : {&s, &m, &i, &b, &f, &d}) {
        EXPECT_TRUE(field->isNull()) << field->name().toStdString();
        EXPECT_EQ(field->asString(), QString()) << field->name().toStdString();
    }
    EXPECT_EQ(i.asInteger(), 0);
    EXPECT_FALSE(b.asBoolean());
    EXPECT_EQ(f.asFloat(), 0.0);
}

TEST_F(StatementTest, ValuesOfTheFirstRow) {
    Statement statement(QStringLiteral("dsT"), connection);
    statement.setSql({QStringLiteral("select * from (values"),
                      QStringLiteral("  (2, 'b'::text, true, 1.5::numeric),"),
                      QStringLiteral("  (1, 'a', false, -2)) v(i, t, b, f)"),
                      QStringLiteral("order by i")});
    Field& i = statement.addField({QStringLiteral("i"), FieldType::Integer});
    Field& t = statement.addField({QStringLiteral("t"), FieldType::WideMemo});
    Field& b = statement.addField({QStringLiteral("b"), FieldType::Boolean});
    Field& f = statement.addField({QStringLiteral("f"), FieldType::Float});
    EXPECT_EQ(statement.rowCount(), 0);
    statement.open();
    EXPECT_EQ(statement.rowCount(), 2);
    EXPECT_EQ(statement.currentRow(), 0);
    EXPECT_EQ(i.asInteger(), 1);
    EXPECT_EQ(t.asString(), u"a");
    EXPECT_FALSE(b.asBoolean());
    EXPECT_EQ(f.asFloat(), -2.0);
    statement.setCurrentRow(1);
    EXPECT_EQ(i.asInteger(), 2);
    EXPECT_TRUE(b.asBoolean());
    EXPECT_EQ(f.asFloat(), 1.5);
    EXPECT_EQ(statement.field(QStringLiteral("dsTt")).asString(), u"b");
    EXPECT_THROW(statement.setCurrentRow(2), std::out_of_range);
    statement.close();
    EXPECT_EQ(statement.rowCount(), 0);
}

TEST_F(StatementTest, RefreshRunsAgainAndKeepsRowsOnFailure) {
    useDatabase({&euTable()});
    execAsRole(database, insertRowSql(euTable(), {{"jas_ip", "'10.0.0.1:8080'"}}));
    Statement dsEu(QStringLiteral("dsEu"), connection,
                   {QStringLiteral("select *"), QStringLiteral("from eu"), QStringLiteral(";")},
                   euTable());
    EXPECT_THROW(dsEu.refresh(), DataError); // closed
    dsEu.open();
    Field& jasIp = dsEu.field(QStringLiteral("dsEujas_ip"));
    EXPECT_EQ(dsEu.rowCount(), 1);
    EXPECT_EQ(jasIp.asString(), u"10.0.0.1:8080");
    execAsRole(database, "UPDATE eu SET jas_ip = 'jas.example.org';\n" +
                             insertRowSql(euTable(), {{"jas_ip", "'second'"}}));
    dsEu.refresh();
    EXPECT_TRUE(dsEu.isOpen());
    EXPECT_EQ(dsEu.rowCount(), 2);
    EXPECT_EQ(dsEu.currentRow(), 0);
    execAsRole(database, "ALTER TABLE eu DROP COLUMN gln;");
    try {
        dsEu.refresh();
        ADD_FAILURE() << "refreshed without gln";
    } catch (const FieldError& e) {
        EXPECT_STREQ(e.what(), "dsEu: Field 'gln' not found");
    }
    // The rows of the last good run stay.
    EXPECT_TRUE(dsEu.isOpen());
    EXPECT_EQ(dsEu.rowCount(), 2);
}
