// Transactions against the throwaway test server: commit, rollback, the
// connection held in disconnected mode, a lost connection.
#include "data/Connection.h"
#include "data/DataError.h"
#include "data/Transaction.h"
#include "tests/support/DataTestSupport.h"
#include "tests/support/PgQuery.h"

#include <gtest/gtest.h>

using namespace wtarvel;
using namespace wtarvel::test;

namespace {

class TransactionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WTARVEL_REQUIRE_PG_SERVER();
        database = testDatabaseName("wt_tx");
        pgRecreateDatabase(database);
        execAsRole(database, "CREATE TABLE t (v text UNIQUE);");
        pointAtTestDatabase(connection, database);
        connection.setDisconnectedMode(true); // as conTez
    }

    // The values in t, as another session sees them.
    std::vector<std::string> committed() {
        std::vector<std::string> values;
        for (const auto& row : pgAdminQuery(database, "SELECT v FROM t ORDER BY v"))
            values.push_back(row[0].value_or("NULL"));
        return values;
    }

    static void insert(Transaction& transaction, const QString& value) {
        transaction.execute(QStringLiteral("INSERT INTO t VALUES ($1)"), {value});
    }

    static QString backendPid(Transaction& transaction) {
        return transaction.execute(QStringLiteral("SELECT pg_backend_pid()"), {}).text(0, 0);
    }

    Connection connection{QStringLiteral("conTez")};
    std::string database;
};

} // namespace

TEST_F(TransactionTest, CommitsOnlyWhenAsked) {
    struct Case {
        const char* what;
        std::function<void(Transaction&)> end;
        std::vector<std::string> committed;
    } cases[] = {
        {"committed", [](Transaction& t) { t.commit(); }, {"v"}},
        {"destroyed", [](Transaction&) {}, {}},
        {"left by an exception", [](Transaction&) { throw std::runtime_error("passing"); }, {}},
    };
    for (const Case& c : cases) {
        execAsRole(database, "TRUNCATE t;");
        try {
            Transaction transaction(connection);
            insert(transaction, QStringLiteral("v"));
            c.end(transaction);
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "passing") << c.what;
        }
        EXPECT_EQ(committed(), c.committed) << c.what;
        EXPECT_FALSE(connection.isOpen()) << c.what;
    }
}

TEST_F(TransactionTest, EndedTransactionRunsNothing) {
    Transaction transaction(connection);
    transaction.commit();
    for (const std::function<void()>& action : std::vector<std::function<void()>>{
             [&] { insert(transaction, QStringLiteral("late")); }, [&] { transaction.commit(); }}) {
        try {
            action();
            ADD_FAILURE() << "ran after commit";
        } catch (const DataError& e) {
            EXPECT_STREQ(e.what(), "conTez: The transaction has already ended");
        }
    }
    EXPECT_EQ(committed(), std::vector<std::string>{});
}

TEST_F(TransactionTest, HoldsTheConnectionInDisconnectedMode) {
    {
        Transaction transaction(connection);
        EXPECT_TRUE(connection.isOpen());
        const QString backend = backendPid(transaction);
        insert(transaction, QStringLiteral("through the transaction"));
        // A statement of the connection itself runs in the same session and
        // does not release it either.
        connection.execute(QStringLiteral("INSERT INTO t VALUES ('through the connection')"), {});
        EXPECT_TRUE(connection.isOpen());
        EXPECT_EQ(backendPid(transaction), backend);
        // Nothing is visible to others before the end.
        EXPECT_EQ(committed(), std::vector<std::string>{});
    }
    // Released at the end, and both statements were rolled back.
    EXPECT_FALSE(connection.isOpen());
    EXPECT_EQ(committed(), std::vector<std::string>{});
}

TEST_F(TransactionTest, FailedStatementTurnsCommitIntoRollback) {
    execAsRole(database, "INSERT INTO t VALUES ('taken');");
    Transaction transaction(connection);
    insert(transaction, QStringLiteral("first"));
    try {
        insert(transaction, QStringLiteral("taken"));
        ADD_FAILURE() << "duplicate accepted";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.sqlState(), u"23505");
        EXPECT_FALSE(e.connectionLost());
        EXPECT_TRUE(connection.isOpen());
    }
    try {
        transaction.commit();
        ADD_FAILURE() << "committed after a failed statement";
    } catch (const DatabaseError& e) {
        EXPECT_STREQ(e.what(), "conTez: The transaction was rolled back after a failed statement");
        EXPECT_EQ(e.sqlState(), u"25P02");
    }
    EXPECT_EQ(committed(), std::vector<std::string>{"taken"});
}

TEST_F(TransactionTest, LostConnectionIsReportedAndTheNextTransactionReconnects) {
    for (const bool disconnected : {true, false}) {
        SCOPED_TRACE(disconnected ? "disconnected mode" : "staying connected");
        execAsRole(database, "TRUNCATE t;");
        connection.setDisconnectedMode(disconnected);
        {
            Transaction transaction(connection);
            insert(transaction, QStringLiteral("lost"));
            // pg_terminate_backend waits up to the time-out for the end.
            pgAdminExec(database, "SELECT pg_terminate_backend(" +
                                      backendPid(transaction).toStdString() + ", 60000)");
            try {
                insert(transaction, QStringLiteral("after"));
                ADD_FAILURE() << "ran on a terminated session";
            } catch (const DatabaseError& e) {
                EXPECT_TRUE(e.connectionLost()) << e.what();
                EXPECT_FALSE(e.message().isEmpty());
            }
            EXPECT_FALSE(connection.isOpen());
            // Never connects again inside: the statement would run outside
            // the transaction.
            try {
                insert(transaction, QStringLiteral("outside"));
                ADD_FAILURE() << "ran outside the transaction";
            } catch (const DatabaseError& e) {
                EXPECT_STREQ(e.what(), "no connection to the server");
                EXPECT_TRUE(e.connectionLost());
            }
            EXPECT_FALSE(connection.isOpen());
        }
        {
            Transaction transaction(connection);
            insert(transaction, QStringLiteral("next"));
            transaction.commit();
        }
        EXPECT_EQ(committed(), std::vector<std::string>{"next"});
        EXPECT_EQ(connection.isOpen(), !disconnected);
    }
}

// Statements go to the server with what must run around them: BEGIN and
// the time-outs with a transaction's first statement, COMMIT with a
// statement outside one, several statements sent together at once. Each
// flight is one round trip on a connection already made.
TEST_F(TransactionTest, StatementsGoWithTheirTransactionInOneFlight) {
    connection.setDisconnectedMode(false);
    execAsRole(database, "CREATE SEQUENCE s;");
    const QString select = QStringLiteral("SELECT v FROM t");
    struct Case {
        const char* what;
        std::function<void()> run;
        std::uint64_t flights;
        std::vector<std::string> committed;
    } cases[] = {
        {"a statement on its own",
         [&] { connection.execute(QStringLiteral("INSERT INTO t VALUES ('a')"), {}); },
         1,
         {"a"}},
        {"a transaction of two statements and its commit",
         [&] {
             Transaction transaction(connection);
             insert(transaction, QStringLiteral("a"));
             insert(transaction, QStringLiteral("b"));
             transaction.commit();
         },
         3,
         {"a", "b"}},
        {"a transaction rolled back",
         [&] {
             Transaction transaction(connection);
             insert(transaction, QStringLiteral("a"));
         },
         2,
         {}},
        {"a transaction that runs nothing",
         [&] {
             Transaction transaction(connection);
             transaction.commit();
         },
         0,
         {}},
        {"statements sent together",
         [&] {
             Connection::Results results = connection.executeAll(
                 {{QStringLiteral("INSERT INTO t VALUES ($1)"), {QStringLiteral("a")}},
                  {QStringLiteral("INSERT INTO t VALUES ($1)"), {QStringLiteral("b")}},
                  {select, {}}});
             EXPECT_EQ(results.take(2).rowCount(), 2);
         },
         1,
         {"a", "b"}},
        {"rows streamed after statements",
         [&] {
             int rows = 0;
             const std::vector<PgResult> first =
                 connection.executeStreamed({{QStringLiteral("INSERT INTO t VALUES ('a')"), {}}},
                                            select, {}, [&](const PgResult& row) {
                                                rows += row.rowCount();
                                                return true;
                                            });
             EXPECT_EQ(first.size(), 1u);
             EXPECT_EQ(rows, 1);
         },
         1,
         {"a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        execAsRole(database, "TRUNCATE t;");
        connection.open();
        const std::uint64_t before = connection.flights();
        c.run();
        EXPECT_EQ(connection.flights() - before, c.flights);
        EXPECT_EQ(committed(), c.committed);
        EXPECT_TRUE(connection.isOpen());
    }
}

// Among statements sent together, the one that fails reports its own error,
// those after it never run (a sequence they would advance stays as it was),
// and their transaction is rolled back: nothing is written and the session
// is left with no transaction open.
TEST_F(TransactionTest, AFailedStatementAmongOthersReportsItsOwnErrorAndEndsTheirTransaction) {
    connection.setDisconnectedMode(false);
    execAsRole(database, "INSERT INTO t VALUES ('taken'); CREATE SEQUENCE s;");
    const QString backend =
        connection.execute(QStringLiteral("SELECT pg_backend_pid()"), {}).text(0, 0);
    Connection::Results results = connection.executeAll(
        {{QStringLiteral("INSERT INTO t VALUES ($1)"), {QStringLiteral("first")}},
         {QStringLiteral("INSERT INTO t VALUES ($1)"), {QStringLiteral("taken")}},
         {QStringLiteral("SELECT nextval('s')"), {}}});
    EXPECT_STREQ(PQcmdStatus(results.take(0).get()), "INSERT 0 1");
    for (const std::size_t failed : {1u, 2u}) {
        try {
            results.take(failed);
            ADD_FAILURE() << "statement " << failed << " has a result";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.sqlState(), u"23505");
            EXPECT_TRUE(e.message().startsWith(
                QStringLiteral("ERROR:  duplicate key value violates unique constraint")))
                << e.what();
            EXPECT_FALSE(e.connectionLost());
        }
    }
    EXPECT_EQ(committed(), std::vector<std::string>{"taken"});
    EXPECT_EQ(pgAdminQuery(database, "SELECT is_called::text FROM s")[0][0], "false");
    ASSERT_TRUE(connection.isOpen());
    EXPECT_EQ(pgAdminQuery(database, "SELECT state FROM pg_stat_activity WHERE pid = " +
                                         backend.toStdString())[0][0],
              "idle");
    connection.execute(QStringLiteral("INSERT INTO t VALUES ('after')"), {});
    EXPECT_EQ(committed(), (std::vector<std::string>{"after", "taken"}));
}
