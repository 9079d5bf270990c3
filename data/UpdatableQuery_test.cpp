// The article query against the throwaway test server: what it lists, how it
// finds and writes rows, and what is kept when a write fails.
#include "data/BatchedSelect.h"
#include "data/Connection.h"
#include "data/DataError.h"
#include "data/TableDefinitions.h"
#include "data/Transaction.h"
#include "data/UpdatableQuery.h"
#include "tests/support/DataTestSupport.h"
#include "tests/support/PgQuery.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace wtarvel;
using namespace wtarvel::test;

namespace {

// Field numbers of the article query, in declared order.
enum ArticleField { Articol, Categorie, Um, CodBare, GrupaArticol };

using Row = std::vector<std::optional<std::string>>;

// A text value as the tests write it: nullptr is NULL.
std::optional<QString> text(const char* utf8) {
    if (!utf8)
        return std::nullopt;
    return QString::fromUtf8(utf8);
}

std::optional<std::string> utf8(const char* value) {
    if (!value)
        return std::nullopt;
    return std::string(value);
}

class UpdatableQueryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WTARVEL_REQUIRE_PG_SERVER();
        database = testDatabaseName("wt_uq");
        pgRecreateDatabase(database);
        createArticol();
        pointAtTestDatabase(connection, database);
        connection.setSslMode(SslMode::Require);
        connection.setDisconnectedMode(true); // as conTez
    }

    void run(const std::string& sql) { execAsRole(database, sql); }

    // The table from its definition; articles inserted through the query
    // leave discontinued to the default and so stay listed.
    void createArticol(const std::string& more = std::string()) {
        run("DROP TABLE IF EXISTS articol;\n" + createTableSql(articolTable()).toStdString() +
            ";\nALTER TABLE articol ALTER discontinued SET DEFAULT false;\n" + more);
    }

    // A listed article: the given columns with their SQL literals, um "buc".
    void addArticle(const std::string& articol, std::map<std::string, std::string> literals = {}) {
        literals.emplace("articol", sqlLiteral(QString::fromStdString(articol)).toStdString());
        literals.emplace("um", "'buc'");
        literals.emplace("discontinued", "false");
        run(insertRowSql(articolTable(), literals));
    }

    // Every row of the table as the server holds it, sorted by the bytes.
    PgRows tableRows() {
        PgRows rows = pgAdminQuery(database, "SELECT articol, categorie, um, cod_bare, "
                                             "grupa_articol, discontinued::text FROM articol");
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    Row shown(RecordId record) const {
        Row row;
        for (int field = 0; field < dsArticole.fieldCount(); ++field) {
            const CellText cell = dsArticole.cell(record, field);
            row.push_back(cell.isNull ? std::nullopt : std::optional<std::string>(cell.utf8));
        }
        return row;
    }

    std::vector<Row> shownRows() const {
        std::vector<Row> rows;
        for (const RecordId record : dsArticole.records())
            rows.push_back(shown(record));
        return rows;
    }

    std::optional<std::string> shownValue(RecordId record, int field) const {
        const std::optional<QString> value = dsArticole.value(record, field);
        return value ? std::optional<std::string>(value->toStdString()) : std::nullopt;
    }

    static std::vector<RecordId> ids(std::initializer_list<RecordId> list) { return list; }

    Connection connection{QStringLiteral("conTez")};
    UpdatableQuery dsArticole{QStringLiteral("dsArticole"), connection, dsArticoleSql(),
                              QStringLiteral("articol"), articolTable()};
    std::string database;
};

} // namespace

TEST_F(UpdatableQueryTest, ListsArticlesNotDiscontinuedInTheServersOrder) {
    struct Case {
        const char* articol;
        const char* discontinued;
        bool listed;
    } cases[] = {
        {"b", "false", true},    {"A", "false", true},       {"ăla", "false", true},
        {"a", "false", true},    {"Z 10", "false", true},    {"Z 9", "false", true},
        {"gone", "true", false}, {"unknown", "NULL", false},
    };
    for (const Case& c : cases)
        run(insertRowSql(articolTable(),
                         {{"articol", sqlLiteral(QString::fromUtf8(c.articol)).toStdString()},
                          {"discontinued", c.discontinued}}));
    dsArticole.open();
    ASSERT_TRUE(dsArticole.isOpen());

    std::vector<std::string> listed;
    for (const RecordId record : dsArticole.records())
        listed.push_back(shownValue(record, Articol).value());
    // The server's collation decides the order, not the client's.
    std::vector<std::string> serverOrder;
    for (const auto& row : pgAdminQuery(database, "SELECT articol FROM articol "
                                                  "WHERE discontinued IS FALSE ORDER BY articol"))
        serverOrder.push_back(row[0].value());
    EXPECT_EQ(listed, serverOrder);
    std::vector<std::string> expected;
    for (const Case& c : cases)
        if (c.listed)
            expected.push_back(c.articol);
    std::sort(expected.begin(), expected.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, expected);

    // Fetched rows are records 0 .. n-1; the five declared fields only.
    EXPECT_EQ(dsArticole.records(), ids({0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(dsArticole.recordCount(), 6);
    EXPECT_FALSE(dsArticole.contains(6));
    EXPECT_EQ(dsArticole.fieldCount(), 5);
    EXPECT_EQ(dsArticole.fieldName(GrupaArticol), u"dsArticolegrupa_articol");
    EXPECT_EQ(dsArticole.fieldIndex(QStringLiteral("UM")), Um);
    EXPECT_EQ(dsArticole.fieldIndex(QStringLiteral("discontinued")), -1);
    EXPECT_EQ(dsArticole.state(), UpdatableQuery::State::Browse);
    // NULL and empty text stay apart.
    EXPECT_TRUE(dsArticole.cell(0, Categorie).isNull);
    EXPECT_EQ(dsArticole.value(0, Categorie), std::nullopt);
}

TEST_F(UpdatableQueryTest, FailedOpenLeavesTheQueryClosed) {
    struct Case {
        const char* what;
        std::string sql;
        std::string message;
    } cases[] = {
        {"a column missing", "ALTER TABLE articol DROP COLUMN cod_bare;",
         "ERROR:  column \"cod_bare\" does not exist\nLINE 4:        cod_bare,\n"
         "               ^"},
        {"a column of another kind", "ALTER TABLE articol ALTER um TYPE integer USING 0;",
         "dsArticole: Type mismatch for field 'um', expecting: WideString actual: Integer"},
    };
    for (const Case& c : cases) {
        createArticol(c.sql);
        EXPECT_EQ(dataErrorOf([&] { dsArticole.open(); }), c.message) << c.what;
        EXPECT_FALSE(dsArticole.isOpen()) << c.what;
        EXPECT_EQ(dsArticole.recordCount(), 0) << c.what;
        EXPECT_EQ(dataErrorOf([&] { dsArticole.insert(); }),
                  "dsArticole: Cannot perform this operation on a closed dataset")
            << c.what;
    }
}

TEST_F(UpdatableQueryTest, KeyIsReadFromTheCatalogAndFindsTheRow) {
    struct Case {
        const char* what;
        std::string sql;
        QStringList keyFields;
    } cases[] = {
        {"no primary key", "", {}},
        {"articol", "ALTER TABLE articol ADD PRIMARY KEY (articol);", {"articol"}},
        {"two columns, in key order",
         "ALTER TABLE articol ADD PRIMARY KEY (um, articol);",
         {"um", "articol"}},
        {"a column the query does not select",
         "ALTER TABLE articol ADD COLUMN id serial PRIMARY KEY;",
         {}},
        {"a unique index only", "CREATE UNIQUE INDEX ON articol (articol);", {}},
        {"a key on a table of that name in another schema",
         "DROP SCHEMA IF EXISTS other CASCADE; CREATE SCHEMA other;\n"
         "CREATE TABLE other.articol (articol text PRIMARY KEY);",
         {}},
    };
    for (const Case& c : cases) {
        createArticol(c.sql);
        addArticle("a");
        addArticle("b");
        dsArticole.close();
        dsArticole.open();
        EXPECT_EQ(dsArticole.keyFields(), c.keyFields) << c.what;
        // Whatever finds the row, it finds exactly that one.
        dsArticole.edit(1);
        dsArticole.setValue(Um, QStringLiteral("kg"));
        dsArticole.post();
        EXPECT_EQ(pgAdminQuery(database, "SELECT articol, um FROM articol ORDER BY articol"),
                  (PgRows{{"a", "buc"}, {"b", "kg"}}))
            << c.what;
    }
    // Closing drops the key.
    dsArticole.close();
    EXPECT_TRUE(dsArticole.keyFields().isEmpty());
}

TEST_F(UpdatableQueryTest, UpdateWritesOnlyTheChangedColumns) {
    // A trigger per column fires only when an UPDATE names that column; one
    // more notes every UPDATE statement.
    std::string sql = "CREATE TABLE touched (what text);\n"
                      "CREATE FUNCTION note() RETURNS trigger LANGUAGE plpgsql AS $$\n"
                      "BEGIN INSERT INTO touched VALUES (TG_ARGV[0]); RETURN NULL; END $$;\n"
                      "CREATE TRIGGER any_update AFTER UPDATE ON articol\n"
                      "  FOR EACH STATEMENT EXECUTE FUNCTION note('update');\n";
    for (const ColumnDef& column : articolTable().columns)
        sql += "CREATE TRIGGER of_" + column.name.toStdString() + " AFTER UPDATE OF " +
               column.name.toStdString() + " ON articol FOR EACH ROW EXECUTE FUNCTION note('" +
               column.name.toStdString() + "');\n";
    run(sql);
    addArticle("a");
    dsArticole.open();

    struct Case {
        const char* what;
        std::vector<std::pair<ArticleField, const char*>> values;
        const char* touched; // sorted; empty: no statement at all
    } cases[] = {
        {"one column", {{Um, "kg"}}, "um,update"},
        {"two columns", {{CodBare, "590"}, {GrupaArticol, "G1"}}, "cod_bare,grupa_articol,update"},
        {"NULL to empty text", {{Categorie, ""}}, "categorie,update"},
        {"empty text to NULL", {{Categorie, nullptr}}, "categorie,update"},
        {"set back to the value read", {{Um, "l"}, {CodBare, "1"}, {Um, "kg"}}, "cod_bare,update"},
        {"the key column", {{Articol, "a2"}}, "articol,update"},
        {"nothing set", {}, ""},
        {"every value set to itself",
         {{Articol, "a2"}, {Categorie, nullptr}, {Um, "kg"}, {CodBare, "1"}, {GrupaArticol, "G1"}},
         ""},
    };
    for (const Case& c : cases) {
        run("TRUNCATE touched;");
        dsArticole.edit(0);
        for (const auto& [field, value] : c.values)
            dsArticole.setValue(field, text(value));
        const Row before = shown(0);
        int modified = 0;
        for (int field = 0; field < dsArticole.fieldCount(); ++field)
            modified += dsArticole.isModified(field) ? 1 : 0;
        dsArticole.post();
        EXPECT_EQ(dsArticole.state(), UpdatableQuery::State::Browse) << c.what;
        const PgRows touched =
            pgAdminQuery(database, "SELECT coalesce(string_agg(what, ',' ORDER BY what), '') "
                                   "FROM touched");
        EXPECT_EQ(touched[0][0], c.touched) << c.what;
        EXPECT_EQ(modified, std::count(c.touched, c.touched + std::strlen(c.touched), ','))
            << c.what;
        // What is shown is what the table holds.
        EXPECT_EQ(shown(0), before) << c.what;
        Row stored = pgAdminQuery(database, "SELECT articol, categorie, um, cod_bare, "
                                            "grupa_articol FROM articol")[0];
        EXPECT_EQ(stored, before) << c.what;
    }
}

TEST_F(UpdatableQueryTest, WriteNeverOverwritesWhatOthersChangedMeanwhile) {
    const char* const changed = "Update failed. The record was changed by another user";
    const char* const key = "ALTER TABLE articol ADD PRIMARY KEY (articol);";
    struct Case {
        const char* what;
        const char* key;
        const char* theirs;                                       // run after the query opened
        std::optional<std::pair<ArticleField, const char*>> mine; // nullopt: delete the row
        const char* message;                                      // nullptr: written
        PgRows stored; // articol, um, cod_bare, categorie
    } cases[] = {
        // Only the changed column is written: the other change survives.
        {"another column changed",
         key,
         "UPDATE articol SET cod_bare = 'theirs';",
         std::pair{Um, "kg"},
         nullptr,
         {{"a", "kg", "theirs", std::nullopt}}},
        {"the same column changed",
         key,
         "UPDATE articol SET um = 'l';",
         std::pair{Um, "kg"},
         changed,
         {{"a", "l", "590", std::nullopt}}},
        {"a NULL given a value",
         key,
         "UPDATE articol SET categorie = 'theirs';",
         std::pair{Categorie, "mine"},
         changed,
         {{"a", "buc", "590", "theirs"}}},
        {"a value made NULL",
         key,
         "UPDATE articol SET cod_bare = NULL;",
         std::pair{CodBare, "591"},
         changed,
         {{"a", "buc", std::nullopt, std::nullopt}}},
        // A delete takes only the row as it was shown.
        {"deleted after another column changed",
         key,
         "UPDATE articol SET categorie = 'theirs';",
         std::nullopt,
         changed,
         {{"a", "buc", "590", "theirs"}}},
        // The key no longer finds the row: it is gone as far as the query can
        // tell.
        {"the key changed",
         key,
         "UPDATE articol SET articol = 'b';",
         std::pair{Um, "kg"},
         "Update failed. Found 0 records",
         {{"b", "buc", "590", std::nullopt}}},
        {"deleted",
         key,
         "DELETE FROM articol;",
         std::pair{Um, "kg"},
         "Update failed. Found 0 records",
         {}},
        {"delete of a deleted row",
         key,
         "DELETE FROM articol;",
         std::nullopt,
         "Update failed. Found 0 records",
         {}},
        // Found by every value, a changed row cannot be told from a deleted one.
        {"no primary key, another column changed",
         "",
         "UPDATE articol SET cod_bare = 'theirs';",
         std::pair{Um, "kg"},
         "Update failed. Found 0 records",
         {{"a", "buc", "theirs", std::nullopt}}},
    };
    for (const Case& c : cases) {
        createArticol(c.key);
        addArticle("a", {{"cod_bare", "'590'"}});
        dsArticole.close();
        dsArticole.open();
        if (c.mine) {
            dsArticole.edit(0);
            dsArticole.setValue(c.mine->first, QString::fromUtf8(c.mine->second));
        }
        run(c.theirs);
        const auto write = [&] {
            if (c.mine)
                dsArticole.post();
            else
                dsArticole.remove(0);
        };
        if (c.message) {
            try {
                write();
                ADD_FAILURE() << c.what << ": written";
            } catch (const DataError& e) {
                EXPECT_STREQ(e.what(), c.message) << c.what;
                EXPECT_EQ(dynamic_cast<const RowChangedError*>(&e) != nullptr, c.message == changed)
                    << c.what;
            }
            // The record keeps what was typed, to be cancelled or posted again.
            EXPECT_TRUE(dsArticole.contains(0)) << c.what;
            EXPECT_EQ(dsArticole.state(),
                      c.mine ? UpdatableQuery::State::Edit : UpdatableQuery::State::Browse)
                << c.what;
            if (c.mine) {
                EXPECT_EQ(shownValue(0, c.mine->first), c.mine->second) << c.what;
            }
        } else {
            write();
            EXPECT_EQ(dsArticole.state(), UpdatableQuery::State::Browse) << c.what;
        }
        EXPECT_EQ(pgAdminQuery(database, "SELECT articol, um, cod_bare, categorie FROM articol"),
                  c.stored)
            << c.what;
    }
}

TEST_F(UpdatableQueryTest, ChangeCommittedWhileTheWriteWaitsIsNotOverwritten) {
    createArticol("ALTER TABLE articol ADD PRIMARY KEY (articol);");
    addArticle("a");
    dsArticole.open();
    dsArticole.edit(0);
    dsArticole.setValue(Um, QStringLiteral("kg"));
    // Another session changes the same column and commits only while the
    // update waits for the row: the update must see the committed value.
    PgConnPtr other = pgConnect(pgTestServer()->port, pgTestServer()->admin, database, "require");
    PQclear(PQexec(other.get(), "BEGIN; UPDATE articol SET um = 'l';"));
    std::thread commit([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        PQclear(PQexec(other.get(), "COMMIT"));
    });
    const std::string message = dataErrorOf([&] { dsArticole.post(); });
    commit.join();
    EXPECT_EQ(message, "Update failed. The record was changed by another user");
    EXPECT_EQ(pgAdminQuery(database, "SELECT um FROM articol"), (PgRows{{"l"}}));
    // Cancelled and read again, the change can be made over theirs.
    dsArticole.cancel();
    dsArticole.refresh();
    EXPECT_EQ(shownValue(0, Um), "l");
    dsArticole.edit(0);
    dsArticole.setValue(Um, QStringLiteral("kg"));
    dsArticole.post();
    EXPECT_EQ(pgAdminQuery(database, "SELECT um FROM articol"), (PgRows{{"kg"}}));
}

TEST_F(UpdatableQueryTest, EditingTheKeyColumnItself) {
    createArticol("ALTER TABLE articol ADD PRIMARY KEY (articol);");
    addArticle("a");
    addArticle("b");
    dsArticole.open();
    ASSERT_EQ(dsArticole.keyFields(), QStringList{QStringLiteral("articol")});
    dsArticole.edit(0);
    dsArticole.setValue(Articol, QStringLiteral("a2"));
    dsArticole.post();
    EXPECT_EQ(shownValue(0, Articol), "a2");
    // The written key finds the row the next time.
    dsArticole.edit(0);
    dsArticole.setValue(Um, QStringLiteral("kg"));
    dsArticole.post();
    EXPECT_EQ(pgAdminQuery(database, "SELECT articol, um FROM articol ORDER BY articol"),
              (PgRows{{"a2", "kg"}, {"b", "buc"}}));
    // A key taken by another row is the server's refusal.
    dsArticole.edit(0);
    dsArticole.setValue(Articol, QStringLiteral("b"));
    try {
        dsArticole.post();
        ADD_FAILURE() << "duplicate key written";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.sqlState(), u"23505");
        EXPECT_FALSE(e.connectionLost());
    }
    EXPECT_EQ(dsArticole.state(), UpdatableQuery::State::Edit);
    EXPECT_EQ(shownValue(0, Articol), "b");
    dsArticole.cancel();
    EXPECT_EQ(shownValue(0, Articol), "a2");
}

TEST_F(UpdatableQueryTest, WriteThatDoesNotFindExactlyOneRowChangesNothing) {
    struct Case {
        const char* what;
        int copies;            // equal rows in the table (no primary key)
        bool deletedMeanwhile; // by someone else, after open
        bool edited;           // um typed before the write
        bool remove;           // the write is a delete, else a post
        const char* message;
    } cases[] = {
        {"post of a row deleted meanwhile", 1, true, true, false, "Update failed. Found 0 records"},
        {"delete of a row deleted meanwhile", 1, true, false, true,
         "Update failed. Found 0 records"},
        {"delete of an edited row deleted meanwhile", 1, true, true, true,
         "Update failed. Found 0 records"},
        {"post of one of two equal rows", 2, false, true, false, "Update failed. Found 2 records"},
        {"delete of one of two equal rows", 2, false, false, true,
         "Update failed. Found 2 records"},
    };
    for (const Case& c : cases) {
        createArticol();
        for (int i = 0; i < c.copies; ++i)
            addArticle("same");
        dsArticole.close();
        dsArticole.open();
        if (c.edited) {
            dsArticole.edit(0);
            dsArticole.setValue(Um, QStringLiteral("kg"));
        }
        if (c.deletedMeanwhile)
            run("DELETE FROM articol;");
        const PgRows before = tableRows();
        EXPECT_EQ(dataErrorOf([&] {
                      if (c.remove)
                          dsArticole.remove(0);
                      else
                          dsArticole.post();
                  }),
                  c.message)
            << c.what;
        EXPECT_EQ(tableRows(), before) << c.what;
        EXPECT_EQ(dsArticole.recordCount(), c.copies) << c.what;
        EXPECT_TRUE(dsArticole.contains(0)) << c.what;
        EXPECT_EQ(dsArticole.state(),
                  c.edited ? UpdatableQuery::State::Edit : UpdatableQuery::State::Browse)
            << c.what;
        EXPECT_EQ(shownValue(0, Um), c.edited ? "kg" : "buc") << c.what;
        dsArticole.cancel();
    }
}

TEST_F(UpdatableQueryTest, RequiredValuesAreCheckedBeforeAnyWrite) {
    addArticle("a");
    dsArticole.open();
    struct Case {
        bool inserting;
        const char* articol;
        const char* um;
        const char* message;
    } cases[] = {
        {true, nullptr, "buc", "Field 'articol' must have a value"},
        {true, "", "buc", "Field 'articol' must have a value"},
        {true, "x", nullptr, "Field 'um' must have a value"},
        {true, "x", "", "Field 'um' must have a value"},
        {true, nullptr, nullptr, "Field 'articol' must have a value"}, // declared order
        {false, "", "", "Field 'articol' must have a value"},
        {false, "a", "", "Field 'um' must have a value"},
    };
    for (const Case& c : cases) {
        const RecordId record = c.inserting ? dsArticole.insert() : 0;
        if (!c.inserting)
            dsArticole.edit(record);
        dsArticole.setValue(Articol, text(c.articol));
        dsArticole.setValue(Um, text(c.um));
        // Someone adds a row; the refresh that would show it never runs.
        run("DELETE FROM articol WHERE articol = 'theirs';");
        addArticle("theirs");
        const PgRows before = tableRows();
        const std::vector<RecordId> records = dsArticole.records();
        EXPECT_EQ(dataErrorOf([&] { dsArticole.refresh(); }), c.message) << c.articol;
        EXPECT_EQ(dsArticole.records(), records);
        EXPECT_EQ(dsArticole.state(),
                  c.inserting ? UpdatableQuery::State::Insert : UpdatableQuery::State::Edit);
        EXPECT_EQ(dsArticole.editRecord(), record);
        EXPECT_EQ(shownValue(record, Articol), utf8(c.articol));
        EXPECT_EQ(shownValue(record, Um), utf8(c.um));
        EXPECT_EQ(tableRows(), before);
        dsArticole.cancel();
    }
    EXPECT_EQ(dsArticole.records(), ids({0}));
    EXPECT_EQ(shown(0), (Row{"a", std::nullopt, "buc", std::nullopt, std::nullopt}));
}

TEST_F(UpdatableQueryTest, ServerRefusalKeepsTheTypedValues) {
    addArticle("a");
    dsArticole.open();
    for (const bool inserting : {false, true}) {
        SCOPED_TRACE(inserting ? "insert" : "edit");
        const RecordId record = inserting ? dsArticole.insert() : 0;
        if (!inserting)
            dsArticole.edit(record);
        dsArticole.setValue(Articol, QStringLiteral("b"));
        dsArticole.setValue(Um, QStringLiteral("litrii")); // one character too many
        const PgRows before = tableRows();
        try {
            dsArticole.post();
            ADD_FAILURE() << "value too long written";
        } catch (const DatabaseError& e) {
            EXPECT_STREQ(e.what(), "ERROR:  value too long for type character varying(5)");
            EXPECT_EQ(e.sqlState(), u"22001");
            EXPECT_FALSE(e.connectionLost());
        }
        EXPECT_EQ(tableRows(), before);
        EXPECT_EQ(dsArticole.state(),
                  inserting ? UpdatableQuery::State::Insert : UpdatableQuery::State::Edit);
        EXPECT_EQ(dsArticole.editRecord(), record);
        EXPECT_EQ(shownValue(record, Um), "litrii");
        EXPECT_EQ(shownValue(record, Articol), "b");
        EXPECT_TRUE(dsArticole.isModified(Um));
        // Corrected, the same change goes through.
        dsArticole.setValue(Um, QStringLiteral("litru"));
        dsArticole.setValue(Articol, inserting ? QStringLiteral("c") : QStringLiteral("b"));
        dsArticole.post();
        EXPECT_EQ(dsArticole.state(), UpdatableQuery::State::Browse);
    }
    EXPECT_EQ(pgAdminQuery(database, "SELECT articol, um FROM articol ORDER BY articol"),
              (PgRows{{"b", "litru"}, {"c", "litru"}}));
}

TEST_F(UpdatableQueryTest, HardTextIsWrittenAndReadBackExactly) {
    // Every column of every row holds text that would break SQL built by
    // hand, or a careless encoding (um has room for five characters).
    const Row rows[] = {
        {"o'brien \"quoted\"", "'); drop table articol; --", "'\"", "');--", "it's \"x\";"},
        {":name and $1", ":articol :um", ":name", "$1", "$1 $2 :p ? %1 %s"},
        {"line\nbreak", "crlf\r\nline\r\n", "a\nb", "a\r\nb", "\ttab\tstop\t"},
        {"emoji 😀 and 𝄞", "ăîșțâ ĂÎȘȚÂ 😀\t\r\n", "😀😀", "𝄞", "🇷🇴 steag"},
        {"back\\slash \\N", "\\N", "\\", "\\x00", "E'\\n'"},
        {" spaced ", " ", " ", "  ", "   "},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i)
        addArticle("plain " + std::to_string(i));
    dsArticole.open();
    std::vector<Row> expected;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        // Once through an update of every column, once through an insert.
        for (const bool inserting : {false, true}) {
            Row row = rows[i];
            row[Articol] = *row[Articol] + (inserting ? " (inserted)" : " (updated)");
            const RecordId record = inserting ? dsArticole.insert() : RecordId(i);
            if (!inserting)
                dsArticole.edit(record);
            for (int field = 0; field < dsArticole.fieldCount(); ++field)
                dsArticole.setValue(field, QString::fromStdString(*row[field]));
            dsArticole.post();
            EXPECT_EQ(shown(record), row) << *row[Articol];
            EXPECT_EQ(dsArticole.value(record, Categorie), QString::fromStdString(*row[Categorie]))
                << *row[Articol];
            expected.push_back(row);
        }
    }
    std::sort(expected.begin(), expected.end());
    PgRows stored = pgAdminQuery(database, "SELECT articol, categorie, um, cod_bare, "
                                           "grupa_articol FROM articol");
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(stored, expected);
    dsArticole.refresh();
    std::vector<Row> reread = shownRows();
    std::sort(reread.begin(), reread.end());
    EXPECT_EQ(reread, expected);
    // Found again by every value after the refresh.
    for (const RecordId record : dsArticole.records()) {
        dsArticole.edit(record);
        dsArticole.setValue(GrupaArticol, QStringLiteral("done"));
        dsArticole.post();
    }
    EXPECT_EQ(pgAdminQuery(database, "SELECT count(*) FROM articol WHERE grupa_articol = 'done'"),
              (PgRows{{std::to_string(expected.size())}}));
}

TEST_F(UpdatableQueryTest, InsertDeleteAndCancel) {
    run("ALTER TABLE articol ALTER categorie SET DEFAULT 'general';");
    addArticle("a");
    addArticle("b");
    addArticle("c");
    dsArticole.open();
    const PgRows original = tableRows();

    // An edit cancelled writes nothing and shows the values read.
    dsArticole.edit(1);
    dsArticole.setValue(Um, QStringLiteral("kg"));
    EXPECT_EQ(shownValue(1, Um), "kg");
    dsArticole.cancel();
    EXPECT_EQ(dsArticole.state(), UpdatableQuery::State::Browse);
    EXPECT_EQ(shownValue(1, Um), "buc");
    EXPECT_FALSE(dsArticole.isModified(Um));

    // An insert cancelled disappears; its id is not given again.
    const RecordId cancelled = dsArticole.insert();
    EXPECT_EQ(cancelled, 3u);
    EXPECT_EQ(dsArticole.records(), ids({0, 1, 2, 3}));
    EXPECT_EQ(dsArticole.state(), UpdatableQuery::State::Insert);
    EXPECT_EQ(dsArticole.editRecord(), cancelled);
    EXPECT_TRUE(dsArticole.cell(cancelled, Articol).isNull);
    dsArticole.cancel();
    EXPECT_EQ(dsArticole.records(), ids({0, 1, 2}));
    EXPECT_FALSE(dsArticole.contains(cancelled));
    EXPECT_EQ(tableRows(), original);

    // An insert posted is written and added at the end.
    const RecordId inserted = dsArticole.insert();
    EXPECT_EQ(inserted, 4u);
    dsArticole.setValue(Articol, QStringLiteral("d"));
    dsArticole.setValue(Um, QStringLiteral("kg"));
    dsArticole.post();
    EXPECT_EQ(dsArticole.records(), ids({0, 1, 2, 4}));
    // Shown as the table stored it, with the defaults of what was not set.
    EXPECT_EQ(shown(inserted), (Row{"d", "general", "kg", std::nullopt, std::nullopt}));
    EXPECT_EQ(pgAdminQuery(database, "SELECT categorie, um, discontinued::text FROM articol "
                                     "WHERE articol = 'd'"),
              (PgRows{{"general", "kg", "false"}}));

    // Editing another record posts the pending change first; the stored
    // values find the row.
    dsArticole.edit(inserted);
    dsArticole.setValue(CodBare, QStringLiteral("590"));
    dsArticole.edit(0);
    EXPECT_EQ(dsArticole.editRecord(), 0u);
    EXPECT_EQ(pgAdminQuery(database, "SELECT cod_bare FROM articol WHERE articol = 'd'"),
              (PgRows{{"590"}}));
    dsArticole.cancel();

    // Deletes: a fetched row, then the inserted one.
    dsArticole.remove(1);
    EXPECT_EQ(dsArticole.records(), ids({0, 2, 4}));
    EXPECT_FALSE(dsArticole.contains(1));
    dsArticole.remove(inserted);
    EXPECT_EQ(dsArticole.records(), ids({0, 2}));
    EXPECT_EQ(pgAdminQuery(database, "SELECT articol FROM articol ORDER BY articol"),
              (PgRows{{"a"}, {"c"}}));

    // A record being inserted is only dropped; the edited one is deleted
    // as it was read.
    const RecordId dropped = dsArticole.insert();
    dsArticole.setValue(Articol, QStringLiteral("never"));
    dsArticole.remove(dropped);
    EXPECT_EQ(dsArticole.state(), UpdatableQuery::State::Browse);
    dsArticole.edit(2);
    dsArticole.setValue(Articol, QStringLiteral("typed"));
    dsArticole.remove(2);
    EXPECT_EQ(dsArticole.state(), UpdatableQuery::State::Browse);
    EXPECT_EQ(dsArticole.records(), ids({0}));
    EXPECT_EQ(pgAdminQuery(database, "SELECT articol FROM articol"), (PgRows{{"a"}}));

    // The next refresh numbers the records afresh.
    addArticle("e");
    dsArticole.refresh();
    EXPECT_EQ(dsArticole.records(), ids({0, 1}));
    EXPECT_EQ(shownValue(1, Articol), "e");
    EXPECT_EQ(dsArticole.insert(), 2u);
}

TEST_F(UpdatableQueryTest, InsertAlsoWritesTheInsertedValueWhenTheTableHasItsColumn) {
    struct Case {
        const char* what;
        std::string sql; // run after the table is made
        PgRows stored;   // articol, discontinued as text ("absent" without the column)
    } cases[] = {
        {"no default", "ALTER TABLE articol ALTER discontinued DROP DEFAULT;", {{"a", "false"}}},
        {"another default",
         "ALTER TABLE articol ALTER discontinued SET DEFAULT true;",
         {{"a", "false"}}},
        {"no such column", "ALTER TABLE articol DROP COLUMN discontinued;", {{"a", "absent"}}},
        {"a column of that name in upper case",
         "ALTER TABLE articol RENAME discontinued TO \"DISCONTINUED\";",
         {{"a", "absent"}}},
    };
    // Every row, so that the table may lack the column.
    const QStringList sql = {QStringLiteral("select articol, categorie, um, cod_bare, "
                                            "grupa_articol from articol")};
    for (const Case& c : cases) {
        createArticol(c.sql);
        UpdatableQuery query(
            QStringLiteral("dsArticole"), connection, sql, QStringLiteral("articol"),
            articolTable(),
            UpdatableQuery::ColumnValue{QStringLiteral("discontinued"), QStringLiteral("false")});
        query.open();
        query.insert();
        query.setValue(Articol, QStringLiteral("a"));
        query.setValue(Um, QStringLiteral("buc"));
        query.post();
        EXPECT_EQ(pgAdminQuery(database, "SELECT articol, coalesce((to_jsonb(t) -> "
                                         "'discontinued')::text, 'absent') FROM articol t"),
                  c.stored)
            << c.what;
    }
}

TEST_F(UpdatableQueryTest, RefreshPostsThePendingChangeAndKeepsEverythingWhenItFails) {
    addArticle("a");
    addArticle("c");
    dsArticole.open();
    dsArticole.edit(1);
    dsArticole.setValue(Um, QStringLiteral("kg"));
    addArticle("b");
    dsArticole.refresh();
    EXPECT_EQ(dsArticole.state(), UpdatableQuery::State::Browse);
    EXPECT_EQ(shownRows(),
              (std::vector<Row>{{"a", std::nullopt, "buc", std::nullopt, std::nullopt},
                                {"b", std::nullopt, "buc", std::nullopt, std::nullopt},
                                {"c", std::nullopt, "kg", std::nullopt, std::nullopt}}));

    // A pending insert is posted by the refresh too, and listed in order.
    dsArticole.insert();
    dsArticole.setValue(Articol, QStringLiteral("ab"));
    dsArticole.setValue(Um, QStringLiteral("l"));
    dsArticole.refresh();
    EXPECT_EQ(dsArticole.records(), ids({0, 1, 2, 3}));
    EXPECT_EQ(shownValue(1, Articol), "ab");

    // Posted edits and inserts held apart survive a select that fails.
    dsArticole.edit(0);
    dsArticole.setValue(CodBare, QStringLiteral("590"));
    dsArticole.post();
    const RecordId inserted = dsArticole.insert();
    dsArticole.setValue(Articol, QStringLiteral("z"));
    dsArticole.setValue(Um, QStringLiteral("m"));
    dsArticole.post();
    const std::vector<RecordId> records = dsArticole.records();
    const std::vector<Row> rows = shownRows();
    run("ALTER TABLE articol RENAME COLUMN cod_bare TO ean;");
    EXPECT_EQ(dataErrorOf([&] { dsArticole.refresh(); }),
              "ERROR:  column \"cod_bare\" does not exist\nLINE 4:        cod_bare,\n"
              "               ^");
    EXPECT_TRUE(dsArticole.isOpen());
    EXPECT_EQ(dsArticole.records(), records);
    EXPECT_EQ(shownRows(), rows);
    EXPECT_EQ(shownValue(0, CodBare), "590");
    EXPECT_EQ(shownValue(inserted, Articol), "z");
    run("ALTER TABLE articol RENAME COLUMN ean TO cod_bare;");
    dsArticole.refresh();
    EXPECT_EQ(dsArticole.records(), ids({0, 1, 2, 3, 4}));
    EXPECT_EQ(shownValue(0, CodBare), "590");
    EXPECT_EQ(shownValue(4, Articol), "z");
}

TEST_F(UpdatableQueryTest, LostConnectionDuringAWriteKeepsTheEditAndTheNextWriteReconnects) {
    // The server ends the session in the middle of the update.
    run("CREATE FUNCTION end_session() RETURNS trigger LANGUAGE plpgsql AS $$\n"
        "BEGIN PERFORM pg_terminate_backend(pg_backend_pid()); RETURN NEW; END $$;\n"
        "CREATE TRIGGER end_session BEFORE UPDATE ON articol\n"
        "  FOR EACH ROW EXECUTE FUNCTION end_session();\n");
    addArticle("a");
    dsArticole.open();
    dsArticole.edit(0);
    dsArticole.setValue(Um, QStringLiteral("kg"));
    try {
        dsArticole.post();
        ADD_FAILURE() << "written on an ended session";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.connectionLost()) << e.what();
    }
    EXPECT_FALSE(connection.isOpen());
    EXPECT_EQ(dsArticole.state(), UpdatableQuery::State::Edit);
    EXPECT_EQ(shownValue(0, Um), "kg");
    EXPECT_EQ(pgAdminQuery(database, "SELECT um FROM articol"), (PgRows{{"buc"}}));

    run("DROP TRIGGER end_session ON articol;");
    dsArticole.post();
    EXPECT_EQ(dsArticole.state(), UpdatableQuery::State::Browse);
    EXPECT_EQ(pgAdminQuery(database, "SELECT um FROM articol"), (PgRows{{"kg"}}));
    EXPECT_FALSE(connection.isOpen()); // released again after the write
}

TEST_F(UpdatableQueryTest, CellOfAFetchedRowIsAViewIntoTheFetchedRows) {
    addArticle("a", {{"categorie", "''"}});
    dsArticole.open();
    const CellText articol = dsArticole.cell(0, Articol);
    EXPECT_EQ(articol.utf8, "a");
    EXPECT_EQ(articol.utf8.data(), dsArticole.fetchedRows().cell(0, 0).utf8.data()); // no copy
    EXPECT_FALSE(dsArticole.cell(0, Categorie).isNull); // empty text, not NULL
    EXPECT_TRUE(dsArticole.cell(0, Categorie).utf8.empty());
    EXPECT_TRUE(dsArticole.cell(0, CodBare).isNull);
}

namespace {

// Runs a select in batches to its end and returns what arrived.
BatchedSelect::Delivery fetchInBatches(Connection& owner, BatchedSelect::Request request) {
    std::mutex mutex;
    std::condition_variable arrived;
    bool more = false;
    BatchedSelect select(owner, std::move(request), [&] {
        const std::lock_guard lock(mutex);
        more = true;
        arrived.notify_one();
    });
    BatchedSelect::Delivery all;
    while (!all.finished) {
        std::unique_lock lock(mutex);
        EXPECT_TRUE(arrived.wait_for(lock, std::chrono::seconds(30), [&] { return more; }));
        more = false;
        lock.unlock();
        BatchedSelect::Delivery delivery = select.take();
        for (RowBatch& batch : delivery.batches)
            all.batches.push_back(std::move(batch));
        all.finished = delivery.finished;
        all.error = delivery.error;
        all.keyFields = delivery.keyFields;
        all.tableHasColumn = delivery.tableHasColumn;
    }
    return all;
}

} // namespace

// A select fetched in batches: full batches and a short last one, the key
// and the column asked of the table read with them, and a failure passed on.
TEST_F(UpdatableQueryTest, BatchedSelectFetchesInBatchesWithTheTableFacts) {
    struct Case {
        int rows;
        std::string sql;
        std::vector<int> batchSizes;
        QStringList keyFields;
        const char* column; // asked of the table
        bool hasColumn;
    } cases[] = {
        {0, "", {0}, {}, "discontinued", true},
        {3, "ALTER TABLE articol ADD PRIMARY KEY (articol);", {3}, {"articol"}, "um", true},
        {4, "", {4, 0}, {}, "Um", false},
        {9, "", {4, 4, 1}, {}, "", false},
    };
    for (const Case& c : cases) {
        createArticol(c.sql);
        for (int i = 0; i < c.rows; ++i)
            addArticle("a" + std::to_string(i));
        BatchedSelect::Request request{
            QStringLiteral("select articol from articol order by articol desc;"),
            {},
            QStringLiteral("articol"),
            QString::fromUtf8(c.column),
            4};
        BatchedSelect::Delivery delivery = fetchInBatches(connection, std::move(request));
        EXPECT_FALSE(delivery.error) << c.rows;
        std::vector<int> sizes;
        std::vector<std::string> values;
        for (const RowBatch& batch : delivery.batches) {
            sizes.push_back(batch.rowCount());
            for (int row = 0; row < batch.rowCount(); ++row)
                values.emplace_back(batch.cell(row, 0).utf8);
        }
        EXPECT_EQ(sizes, c.batchSizes) << c.rows;
        std::vector<std::string> expected;
        for (int i = c.rows; i-- > 0;)
            expected.push_back("a" + std::to_string(i));
        EXPECT_EQ(values, expected) << c.rows;
        EXPECT_EQ(delivery.keyFields, c.keyFields) << c.rows;
        EXPECT_EQ(delivery.tableHasColumn, c.hasColumn) << c.rows;
    }

    BatchedSelect::Delivery failed = fetchInBatches(
        connection,
        {QStringLiteral("select * from no_such_table"), {}, QStringLiteral("articol"), {}, 4});
    EXPECT_TRUE(failed.batches.empty());
    EXPECT_TRUE(dataErrorOf([&] {
                    std::rethrow_exception(failed.error);
                }).starts_with("ERROR:  relation \"no_such_table\" does not exist\n"));

    // A row that fails only when its batch is fetched: the batches before it
    // arrive, then the error, and the session is still there.
    BatchedSelect::Delivery midway = fetchInBatches(
        connection, {QStringLiteral("select 10 / (5 - g) as q from generate_series(1, 9) g"),
                     {},
                     QStringLiteral("articol"),
                     {},
                     2});
    std::vector<int> sizes;
    for (const RowBatch& batch : midway.batches)
        sizes.push_back(batch.rowCount());
    EXPECT_EQ(sizes, (std::vector<int>{2, 2}));
    try {
        std::rethrow_exception(midway.error);
    } catch (const DatabaseError& e) {
        EXPECT_STREQ(e.what(), "ERROR:  division by zero");
        EXPECT_EQ(e.sqlState(), u"22012");
        EXPECT_FALSE(e.connectionLost());
    }
}

// Rows that arrive in batches become the records one batch after the other;
// reading is all the query does meanwhile. A fetch started again drops the
// rows fetched so far. An abandoned fetch brings back the records held
// before, changes posted to them included; an ended one takes the key read
// with the rows.
TEST_F(UpdatableQueryTest, FetchInBatchesEndsOrLeavesTheRecordsAsTheyWere) {
    createArticol("ALTER TABLE articol ADD PRIMARY KEY (articol);");
    for (const char* articol : {"a", "b", "c"})
        addArticle(articol);
    dsArticole.open();
    dsArticole.edit(1);
    dsArticole.setValue(Um, QStringLiteral("kg"));
    dsArticole.post();
    const std::vector<Row> before = shownRows();
    addArticle("d");
    addArticle("e");

    for (const bool abandon : {true, false}) {
        SCOPED_TRACE(abandon);
        BatchedSelect::Delivery delivery = fetchInBatches(
            connection, {dsArticole.statement().serverSql(), {}, QStringLiteral("articol"), {}, 2});
        ASSERT_FALSE(delivery.error);
        dsArticole.beginFetch();
        EXPECT_TRUE(dsArticole.isFetching());
        EXPECT_EQ(dsArticole.recordCount(), 0);
        BatchedSelect::Delivery first = fetchInBatches(
            connection, {dsArticole.statement().serverSql(), {}, QStringLiteral("articol"), {}, 2});
        ASSERT_FALSE(first.error);
        EXPECT_EQ(dsArticole.appendFetched(std::move(first.batches.front())), 0u);
        EXPECT_EQ(dsArticole.recordCount(), 2);
        dsArticole.restartFetch();
        EXPECT_TRUE(dsArticole.isFetching());
        EXPECT_EQ(dsArticole.recordCount(), 0);
        RecordId expectedFirst = 0;
        for (RowBatch& batch : delivery.batches) {
            const int rows = batch.rowCount();
            EXPECT_EQ(dsArticole.appendFetched(std::move(batch)), expectedFirst);
            expectedFirst += static_cast<RecordId>(rows);
        }
        EXPECT_EQ(dsArticole.records(), ids({0, 1, 2, 3, 4}));
        EXPECT_EQ(shownValue(4, Articol), "e");
        EXPECT_EQ(dataErrorOf([&] { dsArticole.edit(0); }),
                  "dsArticole: Cannot perform this operation while the rows are being fetched");
        if (abandon) {
            dsArticole.abandonFetch();
            EXPECT_FALSE(dsArticole.isFetching());
            EXPECT_EQ(shownRows(), before);
            EXPECT_THROW(dsArticole.restartFetch(), std::logic_error);
            EXPECT_EQ(dsArticole.keyFields(), QStringList{"articol"});
            continue;
        }
        dsArticole.endFetch(delivery.keyFields, delivery.tableHasColumn);
        EXPECT_EQ(shownRows().size(), 5u);
        EXPECT_EQ(shownValue(1, Um), "kg");
        dsArticole.edit(4);
        dsArticole.setValue(Um, QStringLiteral("l"));
        dsArticole.post();
        EXPECT_EQ(pgAdminQuery(database, "SELECT um FROM articol WHERE articol = 'e'"),
                  (PgRows{{"l"}}));
    }
}

// On a connection already made, opening reads the rows and the catalog in
// one round trip, and a post, an insert or a delete is one round trip with
// its transaction; only a write that found no row looks again, in a second
// one, to tell a change made meanwhile. The steps run one after the other.
TEST_F(UpdatableQueryTest, EachReadAndWriteIsOneRoundTrip) {
    run("ALTER TABLE articol ADD PRIMARY KEY (articol);");
    addArticle("a");
    addArticle("b");
    connection.setDisconnectedMode(false);
    connection.open();
    const auto setUm = [&](RecordId record, const char* um) {
        dsArticole.edit(record);
        dsArticole.setValue(Um, QString::fromUtf8(um));
    };
    struct Step {
        const char* what;
        std::function<void()> run;
        std::uint64_t flights;
        std::string error; // empty: none
    } steps[] = {
        {"open", [&] { dsArticole.open(); }, 1, ""},
        {"post",
         [&] {
             setUm(0, "kg");
             dsArticole.post();
         },
         1, ""},
        {"insert",
         [&] {
             dsArticole.insert();
             dsArticole.setValue(Articol, QStringLiteral("c"));
             dsArticole.setValue(Um, QStringLiteral("l"));
             dsArticole.post();
         },
         1, ""},
        {"delete", [&] { dsArticole.remove(1); }, 1, ""},
        {"post of an article changed meanwhile",
         [&] {
             run("UPDATE articol SET um = 'm' WHERE articol = 'a';");
             setUm(0, "g");
             dsArticole.post();
         },
         2, "Update failed. The record was changed by another user"},
        {"refresh",
         [&] {
             dsArticole.cancel();
             dsArticole.refresh();
         },
         1, ""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const std::uint64_t before = connection.flights();
        std::string error;
        try {
            step.run();
        } catch (const DataError& e) {
            error = e.what();
        }
        EXPECT_EQ(error, step.error);
        EXPECT_EQ(connection.flights() - before, step.flights);
    }
    EXPECT_EQ(dsArticole.keyFields(), QStringList{QStringLiteral("articol")});
    EXPECT_EQ(tableRows(), (PgRows{{"a", std::nullopt, "m", std::nullopt, std::nullopt, "false"},
                                   {"c", std::nullopt, "l", std::nullopt, std::nullopt, "false"}}));
    EXPECT_EQ(shownRows(),
              (std::vector<Row>{{utf8("a"), std::nullopt, utf8("m"), std::nullopt, std::nullopt},
                                {utf8("c"), std::nullopt, utf8("l"), std::nullopt, std::nullopt}}));
}

// A select fetched in batches takes over the owner's idle session, so that
// Cauta on a connection already made connects no more, and gives it back
// once every row has arrived; a session in use, or one the owner does not
// keep, is never taken, and a select that failed gives back nothing.
TEST_F(UpdatableQueryTest, BatchedSelectRunsInTheOwnersIdleSessionAndGivesItBack) {
    const QString backend = QStringLiteral("select pg_backend_pid()::text as pid");
    const auto pidOf = [&](Connection& c) { return c.execute(backend, {}).text(0, 0); };
    const auto selectPid = [&](const QString& sql) {
        BatchedSelect::Delivery delivery =
            fetchInBatches(connection, {sql, {}, QStringLiteral("articol"), {}, 4});
        return delivery.error || delivery.batches.empty()
                   ? QString()
                   : QString::fromUtf8(delivery.batches.front().cell(0, 0).utf8);
    };
    connection.setDisconnectedMode(false);
    const QString mine = pidOf(connection);
    EXPECT_EQ(selectPid(backend), mine);
    ASSERT_TRUE(connection.isOpen());
    EXPECT_EQ(pidOf(connection), mine);

    {
        Transaction transaction(connection);
        EXPECT_EQ(transaction.execute(backend, {}).text(0, 0), mine);
        const QString other = selectPid(backend);
        EXPECT_FALSE(other.isEmpty());
        EXPECT_NE(other, mine);
        EXPECT_EQ(transaction.execute(backend, {}).text(0, 0), mine);
    }

    EXPECT_EQ(selectPid(QStringLiteral("select 1 / 0")), QString());
    EXPECT_FALSE(connection.isOpen()); // it went with the select
    EXPECT_NE(pidOf(connection), mine);

    connection.setDisconnectedMode(true);
    EXPECT_FALSE(selectPid(backend).isEmpty());
    EXPECT_FALSE(connection.isOpen());
}
