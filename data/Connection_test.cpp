// Connections against the throwaway test servers.
#include "data/Connection.h"
#include "data/DataError.h"
#include "data/Statement.h"
#include "data/Transaction.h"
#include "tests/support/DataTestSupport.h"
#include "tests/support/StoppedServerProcess.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

using namespace wtarvel;
using namespace wtarvel::test;

namespace {

// A connection set up as the module sets up the registry connection, on the
// TLS server's "postgres" database.
void pointAtTestServer(Connection& connection) {
    pointAtTestDatabase(connection, "postgres");
    connection.setSslMode(SslMode::Require);
}

// A password file of those entries in the folder, mode 0600 as the client
// wants it.
QString writePassFile(const QTemporaryDir& dir, const QByteArray& entries) {
    const QString path = dir.filePath(QStringLiteral("pgpass"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(entries);
    file.close();
    EXPECT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    return path;
}

// One text value from a query run on the connection.
QString queryText(Connection& connection, const QString& sql) {
    const PgResult result = connection.execute(sql, {});
    return result.text(0, 0);
}

// Every row of a streamed select, as text of its first column.
std::vector<std::string> streamAll(Connection& connection, const char* sql,
                                   const std::vector<std::optional<QString>>& parameters = {}) {
    std::vector<std::string> rows;
    connection.executeStreamed(QString::fromUtf8(sql), parameters, [&](const PgResult& result) {
        if (result.rowCount() == 1)
            rows.push_back(result.text(0, 0).toStdString());
        return true;
    });
    return rows;
}

// The stand-in server of tests/tools at a port of 127.0.0.1: it takes up TLS
// with the stand-in's certificate, from another authority than the test
// servers', or refuses TLS, and asks every client for its password in clear
// text. It ends when its standard input closes.
class StandInServer {
  public:
    explicit StandInServer(bool tls) {
        QStringList arguments{QStringLiteral(WTARVEL_TEST_TOOLS "/standin_server.py")};
        if (tls)
            arguments << QString::fromStdString(pgTestServer()->standInCert)
                      << QString::fromStdString(pgTestServer()->standInKey);
        process_.start(QStringLiteral(WTARVEL_PYTHON), arguments);
        const std::string first = nextReport();
        if (first.starts_with("port "))
            port_ = std::stoi(first.substr(5));
        else
            ADD_FAILURE() << "the stand-in did not start: " << first;
    }
    ~StandInServer() {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10000))
            process_.kill();
    }
    StandInServer(const StandInServer&) = delete;
    StandInServer& operator=(const StandInServer&) = delete;

    int port() const { return port_; }
    // Its next line: what a connection sent, "password TEXT" or "nothing".
    std::string nextReport() {
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(15000))
                return "no report: " + process_.readAllStandardError().toStdString();
        return process_.readLine().trimmed().toStdString();
    }

  private:
    QProcess process_;
    int port_ = 0;
};

} // namespace

TEST(Connection, ConnectsOverTlsAsTheRoleWithUtf8) {
    WTARVEL_REQUIRE_PG_SERVER();
    Connection connection(QStringLiteral("conTezMob"));
    pointAtTestServer(connection);
    EXPECT_FALSE(connection.isOpen());
    connection.open();
    ASSERT_TRUE(connection.isOpen());
    EXPECT_TRUE(connection.usesTls());
    EXPECT_EQ(queryText(connection, QStringLiteral("select current_user")).toStdString(),
              pgTestServer()->role);
    EXPECT_EQ(queryText(connection, QStringLiteral("show client_encoding")), u"UTF8");
    EXPECT_EQ(queryText(connection, QStringLiteral("select ssl::text from pg_stat_ssl "
                                                   "where pid = pg_backend_pid()")),
              u"true");
    connection.close();
    EXPECT_FALSE(connection.isOpen());
}

TEST(Connection, ChangingWhereItPointsClosesIt) {
    WTARVEL_REQUIRE_PG_SERVER();
    // The test password file names the server by address; the same entries
    // for "localhost" let the changed server name sign in too.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile original(QString::fromStdString(pgTestServer()->passFile));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray entries = original.readAll();
    QByteArray local = entries;
    local.replace(QByteArray(pgTestServer()->host.c_str()) + ':', "localhost:");
    const QString passFile = writePassFile(dir, entries + local);
    struct Case {
        const char* what;
        std::function<void(Connection&)> change;
        QString database; // current_database() afterwards
    } cases[] = {
        {"server", [](Connection& c) { c.setServer(QStringLiteral("localhost")); },
         QStringLiteral("postgres")},
        {"port", [](Connection& c) { c.setPort(std::stoi(pgTestServer()->portNoTls)); },
         QStringLiteral("postgres")},
        {"database", [](Connection& c) { c.setDatabase(QStringLiteral("template1")); },
         QStringLiteral("template1")},
        {"root certificates",
         [](Connection& c) {
             c.setSslRootCert(QString::fromStdString(pgTestServer()->sslRootCert));
         },
         QStringLiteral("postgres")},
    };
    for (const Case& c : cases) {
        Connection connection(QStringLiteral("conTez"));
        pointAtTestServer(connection);
        connection.setPassFile(passFile);
        connection.open();
        c.change(connection);
        EXPECT_FALSE(connection.isOpen()) << c.what;
        // Closed, the TLS mode may change; the next statement uses the new
        // settings.
        connection.setSslMode(SslMode::Prefer);
        EXPECT_EQ(queryText(connection, QStringLiteral("select current_database()")), c.database)
            << c.what;
        EXPECT_TRUE(connection.isOpen()) << c.what;
    }
}

TEST(Connection, EqualValuesChangeNothing) {
    WTARVEL_REQUIRE_PG_SERVER();
    Connection connection(QStringLiteral("conTezMob"));
    pointAtTestServer(connection);
    connection.open();
    const QString backend = queryText(connection, QStringLiteral("select pg_backend_pid()"));
    connection.setServer(connection.server());
    connection.setPort(connection.port());
    connection.setDatabase(QStringLiteral("postgres"));
    connection.setUser(connection.user());
    connection.setPassFile(connection.passFile());
    connection.setSslRootCert(connection.sslRootCert());
    connection.setSslMode(SslMode::Require);
    connection.setDisconnectedMode(false);
    ASSERT_TRUE(connection.isOpen());
    // Still the same server process: never reconnected.
    EXPECT_EQ(queryText(connection, QStringLiteral("select pg_backend_pid()")), backend);
}

TEST(Connection, TlsModeOfAnOpenConnectionIsRefused) {
    WTARVEL_REQUIRE_PG_SERVER();
    Connection connection(QStringLiteral("conTezMob"));
    pointAtTestServer(connection);
    connection.open();
    EXPECT_EQ(dataErrorOf([&] { connection.setSslMode(SslMode::Prefer); }),
              "conTezMob: Cannot perform this operation on an opened connection");
    EXPECT_EQ(connection.sslMode(), SslMode::Require);
    EXPECT_TRUE(connection.isOpen());
}

TEST(Connection, DisconnectedModeReleasesAfterEachStatement) {
    WTARVEL_REQUIRE_PG_SERVER();
    Connection connection(QStringLiteral("conTez"));
    pointAtTestServer(connection);
    connection.setDisconnectedMode(true);
    Statement statement(QStringLiteral("dsEu"), connection);
    statement.setSql({QStringLiteral("select 'a'::text as jas_ip"), QStringLiteral("union all"),
                      QStringLiteral("select 'b'")});
    statement.addField({QStringLiteral("jas_ip"), FieldType::WideMemo});
    statement.open();
    EXPECT_FALSE(connection.isOpen());
    // The rows stay available without the connection.
    EXPECT_EQ(statement.rowCount(), 2);
    EXPECT_EQ(statement.field(QStringLiteral("dsEujas_ip")).asString(), u"a");
    // Never open between statements, so its TLS mode may change at any time.
    connection.setSslMode(SslMode::Prefer);
    statement.refresh();
    EXPECT_EQ(statement.rowCount(), 2);
    EXPECT_FALSE(connection.isOpen());
}

TEST(Connection, ServerWithoutTlsIsRefusedUnderRequire) {
    WTARVEL_REQUIRE_PG_SERVER();
    Connection connection(QStringLiteral("conTezMob"));
    pointAtTestServer(connection);
    connection.setPort(std::stoi(pgTestServer()->portNoTls));
    try {
        connection.open();
        FAIL() << "connected without TLS under require";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "connection to server at \"" + pgTestServer()->host + "\", port " +
                      pgTestServer()->portNoTls +
                      " failed: server does not support SSL, but SSL was required");
    }
    EXPECT_FALSE(connection.isOpen());
    // prefer falls back to a plain connection.
    connection.setSslMode(SslMode::Prefer);
    connection.open();
    EXPECT_FALSE(connection.usesTls());
}

// Only the verify modes check the server's certificate, against the root
// certificates given: a server whose certificate comes from another
// authority, or none at all, is refused before anything is sent to it; every
// other mode's session is recorded as made with a server not verified.
TEST(Connection, VerifiesTheServerAgainstItsRootCertificates) {
    WTARVEL_REQUIRE_PG_SERVER();
    const PgTestServer& s = *pgTestServer();
    const std::string at = "connection to server at \"" + s.host + "\", port ";
    const std::string missing = "/nonexistent/root.crt";
    const struct {
        const char* what;
        SslMode mode;
        std::string rootCert;
        std::string port;
        std::string error; // empty: it connects
        bool unverified;
    } cases[] = {
        {"verify-full, the servers' authority", SslMode::VerifyFull, s.sslRootCert, s.port, "",
         false},
        {"verify-ca, the servers' authority", SslMode::VerifyCa, s.sslRootCert, s.port, "", false},
        {"verify-full, another authority", SslMode::VerifyFull, s.otherSslRootCert, s.port,
         at + s.port + " failed: SSL error: certificate verify failed", false},
        {"verify-ca, another authority", SslMode::VerifyCa, s.otherSslRootCert, s.port,
         at + s.port + " failed: SSL error: certificate verify failed", false},
        {"verify-full, no root certificate file", SslMode::VerifyFull, missing, s.port,
         at + s.port + " failed: root certificate file \"" + missing +
             "\" does not exist\nEither provide the file or change sslmode to disable server "
             "certificate verification.",
         false},
        {"verify-full, a server without TLS", SslMode::VerifyFull, s.sslRootCert, s.portNoTls,
         at + s.portNoTls + " failed: server does not support SSL, but SSL was required", false},
        {"require", SslMode::Require, "", s.port, "", true},
        {"require with the servers' authority", SslMode::Require, s.sslRootCert, s.port, "", true},
        {"prefer, a server without TLS", SslMode::Prefer, s.sslRootCert, s.portNoTls, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Connection connection(QStringLiteral("conTez"));
        pointAtTestServer(connection);
        connection.setPort(std::stoi(c.port));
        connection.setSslMode(c.mode);
        connection.setSslRootCert(QString::fromStdString(c.rootCert));
        try {
            connection.open();
            EXPECT_EQ(c.error, "");
            EXPECT_EQ(connection.usesTls(), c.port == s.port);
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.what(), c.error);
        }
        EXPECT_EQ(connection.hasConnectedUnverified(), c.unverified);
        // A connection of its own verifies the same way.
        const Connection copy(QStringLiteral("copy"), connection);
        EXPECT_EQ(copy.sslRootCert().toStdString(), c.rootCert);
    }
}

// The service role's password goes only to a server that has shown who it
// is. A stand-in at the server's address (with a certificate from another
// authority, or without TLS) asks for the password in clear text: under the
// defaults, require and prefer, it gets it; under verify-full the client
// refuses it before sending anything.
TEST(Connection, PasswordGoesOnlyToAVerifiedServer) {
    WTARVEL_REQUIRE_PG_SERVER();
    const PgTestServer& s = *pgTestServer();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString passFile = writePassFile(
        dir, QByteArray::fromStdString(s.host + ":*:*:" + s.role + ":stand-in-secret\n"));
    const std::string at = "connection to server at \"" + s.host + "\", port ";
    const struct {
        const char* what;
        bool tls;
        SslMode mode;
        std::string rootCert;
        std::string error; // empty: any, the stand-in ending the connection
        std::string report;
    } cases[] = {
        {"require, a stand-in with TLS", true, SslMode::Require, "", "",
         "password stand-in-secret"},
        {"prefer, a stand-in without TLS", false, SslMode::Prefer, "", "",
         "password stand-in-secret"},
        // The client checks an authority it is given even under require.
        {"require with the servers' authority, a stand-in with TLS", true, SslMode::Require,
         s.sslRootCert, " failed: SSL error: certificate verify failed", "nothing"},
        {"verify-full, a stand-in with another authority's certificate", true, SslMode::VerifyFull,
         s.sslRootCert, " failed: SSL error: certificate verify failed", "nothing"},
        {"verify-ca, a stand-in with another authority's certificate", true, SslMode::VerifyCa,
         s.sslRootCert, " failed: SSL error: certificate verify failed", "nothing"},
        {"verify-full, a stand-in without TLS", false, SslMode::VerifyFull, s.sslRootCert,
         " failed: server does not support SSL, but SSL was required", "nothing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StandInServer standIn(c.tls);
        Connection connection(QStringLiteral("conTez"));
        pointAtTestServer(connection);
        connection.setPort(standIn.port());
        connection.setPassFile(passFile);
        connection.setSslMode(c.mode);
        connection.setSslRootCert(QString::fromStdString(c.rootCert));
        try {
            connection.open();
            ADD_FAILURE() << "signed in to the stand-in";
        } catch (const DatabaseError& e) {
            if (!c.error.empty()) {
                EXPECT_EQ(e.what(), at + std::to_string(standIn.port()) + c.error);
            }
        }
        EXPECT_EQ(standIn.nextReport(), c.report);
    }
}

TEST(Connection, UnusablePasswordFileIsNamedAndNeverRead) {
    WTARVEL_REQUIRE_PG_SERVER();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString good = QString::fromStdString(pgTestServer()->passFile);
    const QString open = dir.filePath(QStringLiteral("pgpass-0644"));
    ASSERT_TRUE(QFile::copy(good, open));
    ASSERT_TRUE(QFile::setPermissions(open, QFile::ReadOwner | QFile::WriteOwner |
                                                QFile::ReadGroup | QFile::ReadOther));
    const QString missing = dir.filePath(QStringLiteral("absent"));
    struct Case {
        QString passFile;
        std::string message;
    } cases[] = {
        {missing, "Password file \"" + missing.toStdString() + "\" does not exist"},
        {dir.path(), "Password file \"" + dir.path().toStdString() + "\" is not a regular file"},
        {open, "Password file \"" + open.toStdString() +
                   "\" has group or world access; permissions should be u=rw (0600) or less"},
    };
    for (const Case& c : cases) {
        Connection connection(QStringLiteral("conTezMob"));
        pointAtTestServer(connection);
        connection.setPassFile(c.passFile);
        ::testing::internal::CaptureStderr();
        try {
            connection.open();
            ADD_FAILURE() << "connected with " << c.passFile.toStdString();
        } catch (const SettingsError& e) {
            EXPECT_EQ(e.what(), c.message);
        }
        // The client never got to warn about the file on stderr.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_FALSE(connection.isOpen());
    }
}

TEST(Connection, PasswordFileWithoutAnEntryGivesTheClientsMessage) {
    WTARVEL_REQUIRE_PG_SERVER();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString empty = writePassFile(dir, "otherhost:5432:*:tez:secret\n");
    Connection connection(QStringLiteral("conTezMob"));
    pointAtTestServer(connection);
    connection.setPassFile(empty);
    EXPECT_EQ(dataErrorOf([&] { connection.open(); }),
              "connection to server at \"" + pgTestServer()->host + "\", port " +
                  pgTestServer()->port + " failed: fe_sendauth: no password supplied");
}

TEST(Connection, PassFileFallsBackToPgpassfile) {
    const bool wasSet = qEnvironmentVariableIsSet("PGPASSFILE");
    const QByteArray old = qgetenv("PGPASSFILE");
    qputenv("PGPASSFILE", "/srv/keys/pgpass");
    Connection connection(QStringLiteral("conTez"));
    const QString fromEnvironment = connection.effectivePassFile();
    connection.setPassFile(QStringLiteral("/etc/wtarvel/pgpass"));
    const QString fromSettings = connection.effectivePassFile();
    if (wasSet)
        qputenv("PGPASSFILE", old);
    else
        qunsetenv("PGPASSFILE");
    EXPECT_EQ(fromEnvironment, u"/srv/keys/pgpass");
    EXPECT_EQ(fromSettings, u"/etc/wtarvel/pgpass");
}

TEST(Connection, SqlErrorCarriesTheServersMessage) {
    WTARVEL_REQUIRE_PG_SERVER();
    Connection connection(QStringLiteral("conTez"));
    pointAtTestServer(connection);
    EXPECT_EQ(dataErrorOf(
                  [&] { connection.execute(QStringLiteral("select *\nfrom no_such_table"), {}); }),
              "ERROR:  relation \"no_such_table\" does not exist\nLINE 2: from no_such_table\n"
              "             ^");
    // The connection survives an SQL error.
    EXPECT_TRUE(connection.isOpen());
    EXPECT_EQ(queryText(connection, QStringLiteral("select 1")), u"1");
}

TEST(Connection, ErrorsCarryTheSqlStateAndWhetherTheConnectionWasLost) {
    WTARVEL_REQUIRE_PG_SERVER();
    struct Case {
        const char* what;
        std::function<void(Connection&)> action;
        const char* sqlState; // nullptr: whatever the client read
        bool lost;
    } cases[] = {
        {"unknown table", [](Connection& c) { c.execute(QStringLiteral("select * from nt"), {}); },
         "42P01", false},
        {"division by zero", [](Connection& c) { c.execute(QStringLiteral("select 1/0"), {}); },
         "22012", false},
        {"U+0000 in a value",
         [](Connection& c) { c.execute(QStringLiteral("select $1"), {QString(QChar(0))}); },
         "22021", false},
        {"a connect the server refuses",
         [](Connection& c) {
             c.setPort(std::stoi(pgTestServer()->portNoTls)); // no TLS there, required here
             c.execute(QStringLiteral("select 1"), {});
         },
         "", true},
        {"the session ended by the server",
         [](Connection& c) {
             c.execute(QStringLiteral("select pg_terminate_backend(pg_backend_pid())"), {});
         },
         // Over TLS the client reads only the closed connection, not the
         // server's last message with its SQLSTATE.
         nullptr, true},
        {"a streamed select failing after some rows",
         [](Connection& c) { streamAll(c, "select 10 / (5 - g) from generate_series(1, 9) g"); },
         "22012", false},
        {"U+0000 in a streamed select's value",
         [](Connection& c) {
             c.executeStreamed(QStringLiteral("select $1"), {QString(QChar(0))},
                               [](const PgResult&) { return true; });
         },
         "22021", false},
        {"the session ended by the server while it streams",
         [](Connection& c) { streamAll(c, "select pg_terminate_backend(pg_backend_pid())"); },
         nullptr, true},
    };
    for (const Case& c : cases) {
        Connection connection(QStringLiteral("conTez"));
        pointAtTestServer(connection);
        connection.open();
        try {
            c.action(connection);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const DatabaseError& e) {
            if (c.sqlState) {
                EXPECT_EQ(e.sqlState().toStdString(), c.sqlState) << c.what;
            }
            EXPECT_EQ(e.connectionLost(), c.lost) << c.what;
        }
        EXPECT_EQ(connection.isOpen(), !c.lost) << c.what;
    }
}

// A streamed select hands its rows over one by one, values sent as
// parameters, connecting as execute() does; stopping early, or an error of
// the taker, leaves the session with the rest of the rows behind: the next
// statement connects afresh.
TEST(Connection, StreamedRowsStopWhenAskedAndTheNextStatementConnectsAfresh) {
    WTARVEL_REQUIRE_PG_SERVER();
    Connection connection(QStringLiteral("conTez"));
    pointAtTestServer(connection);
    connection.setDisconnectedMode(true);
    EXPECT_EQ(streamAll(connection, "select 'released afterwards'"),
              std::vector<std::string>{"released afterwards"});
    EXPECT_FALSE(connection.isOpen());
    connection.setDisconnectedMode(false);
    EXPECT_EQ(streamAll(connection, "select g::text || $1 from generate_series(1, 3) g",
                        {QStringLiteral("'; drop table x; --")}),
              (std::vector<std::string>{"1'; drop table x; --", "2'; drop table x; --",
                                        "3'; drop table x; --"}));
    EXPECT_TRUE(connection.isOpen());
    EXPECT_EQ(streamAll(connection, "select 1 where false"), std::vector<std::string>{});

    int taken = 0;
    connection.executeStreamed(QStringLiteral("select g from generate_series(1, 10000000) g"), {},
                               [&](const PgResult&) { return ++taken < 3; });
    EXPECT_EQ(taken, 3);
    EXPECT_FALSE(connection.isOpen());
    EXPECT_EQ(queryText(connection, QStringLiteral("select 1")), u"1");

    connection.open();
    EXPECT_THROW(connection.executeStreamed(
                     QStringLiteral("select 1"), {},
                     [](const PgResult&) -> bool { throw std::runtime_error("does not fit"); }),
                 std::runtime_error);
    EXPECT_FALSE(connection.isOpen());
}

// Every transaction sets the lock time-out for itself, as the statement
// time-out: nothing is sent at connect (a pooler refuses start-up options)
// and the session's own value stays the server's.
TEST(Connection, LockTimeOutIsEachTransactionsOwn) {
    WTARVEL_REQUIRE_PG_SERVER();
    Connection connection(QStringLiteral("conTez"));
    pointAtTestServer(connection);
    const QString setting = QStringLiteral(
        "select current_setting('lock_timeout') || ' ' || reset_val from pg_settings "
        "where name = 'lock_timeout'");
    EXPECT_EQ(queryText(connection, setting), u"10s 0");
    // A change closes the connection; the next one has the new bound.
    connection.setLockTimeoutSeconds(1);
    EXPECT_FALSE(connection.isOpen());
    EXPECT_EQ(queryText(connection, setting), u"1s 0");
    EXPECT_EQ(streamAll(connection, setting.toUtf8().constData()),
              std::vector<std::string>{"1s 0"});
    {
        Transaction transaction(connection);
        EXPECT_EQ(transaction.execute(setting, {}).text(0, 0), u"1s 0");
    }

    // A statement waiting for a lock that another session holds is ended
    // by the server.
    PgConnPtr other = pgConnect(pgTestServer()->port, pgTestServer()->admin, "postgres", "require");
    PQclear(PQexec(other.get(), "BEGIN; SELECT pg_advisory_xact_lock(18)"));
    try {
        connection.execute(QStringLiteral("select pg_advisory_xact_lock(18)"), {});
        ADD_FAILURE() << "lock taken";
    } catch (const DatabaseError& e) {
        EXPECT_STREQ(e.what(), "ERROR:  canceling statement due to lock timeout");
        EXPECT_EQ(e.sqlState(), u"55P03");
        EXPECT_FALSE(e.connectionLost());
    }
    EXPECT_TRUE(connection.isOpen());
}

TEST(Connection, KeepalivesNoticeASilentServer) {
    WTARVEL_REQUIRE_PG_SERVER();
    QFile sockets(QStringLiteral("/proc/net/tcp"));
    if (!sockets.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "no /proc/net/tcp to read the socket's timers from";
    Connection connection(QStringLiteral("conTezMob"));
    pointAtTestServer(connection);
    const int clientPort =
        queryText(connection, QStringLiteral("select client_port from pg_stat_activity "
                                             "where pid = pg_backend_pid()"))
            .toInt();
    // The socket's line: "sl local rem st queues tr:when ...", addresses as
    // hex "ADDR:PORT"; timer 2 is the keepalive timer, "when" its time left
    // in hundredths of a second.
    const QString local = QStringLiteral(":%1").arg(clientPort, 4, 16, QLatin1Char('0')).toUpper();
    const QString remote = QStringLiteral(":%1")
                               .arg(std::stoi(pgTestServer()->port), 4, 16, QLatin1Char('0'))
                               .toUpper();
    std::optional<QStringList> timer;
    for (const QByteArray& line : sockets.readAll().split('\n')) {
        const QStringList columns = QString::fromLatin1(line).simplified().split(u' ');
        if (columns.size() > 5 && columns[1].endsWith(local) && columns[2].endsWith(remote))
            timer = columns[5].split(u':');
    }
    ASSERT_TRUE(timer) << "no socket for port " << clientPort;
    EXPECT_EQ(timer->at(0), u"02");
    bool ok = false;
    const int hundredths = timer->at(1).toInt(&ok, 16);
    ASSERT_TRUE(ok);
    // The system's default is two hours.
    EXPECT_LE(hundredths, Connection::keepaliveIdleSeconds * 100);
}

// Every transaction sets the statement time-out for itself, a statement
// outside one too: never the session, whose setting a pooler would hand
// on. The server ends a statement that runs longer.
TEST(Connection, StatementTimeOutIsEachTransactionsOwn) {
    WTARVEL_REQUIRE_PG_SERVER();
    Connection connection(QStringLiteral("conTez"));
    pointAtTestServer(connection);
    EXPECT_EQ(connection.statementTimeoutSeconds(), 120);
    EXPECT_EQ(queryText(connection, QStringLiteral("show statement_timeout")), u"2min");
    connection.setStatementTimeoutSeconds(1);
    EXPECT_FALSE(connection.isOpen());
    const QString setting = QStringLiteral(
        "select current_setting('statement_timeout') || ' ' || reset_val from pg_settings "
        "where name = 'statement_timeout'");
    // The session's own value (reset_val) stays the server's.
    EXPECT_EQ(queryText(connection, setting), u"1s 0");
    EXPECT_EQ(streamAll(connection, setting.toUtf8().constData()),
              std::vector<std::string>{"1s 0"});
    {
        Transaction transaction(connection);
        EXPECT_EQ(transaction.execute(setting, {}).text(0, 0), u"1s 0");
    }

    try {
        connection.execute(QStringLiteral("select pg_sleep(30)"), {});
        ADD_FAILURE() << "slept";
    } catch (const DatabaseError& e) {
        EXPECT_STREQ(e.what(), "ERROR:  canceling statement due to statement timeout");
        EXPECT_EQ(e.sqlState(), u"57014");
        EXPECT_FALSE(e.connectionLost());
    }
    EXPECT_TRUE(connection.isOpen());
    EXPECT_EQ(queryText(connection, QStringLiteral("select 1")), u"1");
}

// A server process that is stopped cannot end the statement itself, and its
// machine still answers TCP: the client gives up after the statement
// time-out and the grace, drops the connection and says so; the rows that
// came before are handed over. The next statement connects afresh.
TEST(Connection, AStoppedServerIsGivenUp) {
    WTARVEL_REQUIRE_PG_SERVER();
    WTARVEL_REQUIRE_SERVER_SIGNALS();
    Connection connection(QStringLiteral("conTez"));
    pointAtTestServer(connection);
    connection.setStatementTimeoutSeconds(1);
    const std::string given = "The database server " + pgTestServer()->host + ":" +
                              pgTestServer()->port +
                              " did not answer within 4 seconds; the connection to it was closed";
    // A statement runs while the server process is stopped; `stop` stops it
    // when the statement should stall.
    struct Case {
        const char* what;
        std::function<void(Connection&, const std::function<void()>& stop)> run;
    } cases[] = {
        {"a statement",
         [](Connection& c, const std::function<void()>& stop) {
             stop();
             c.execute(QStringLiteral("select 1"), {});
         }},
        {"a transaction's commit",
         [](Connection& c, const std::function<void()>& stop) {
             Transaction transaction(c);
             transaction.execute(QStringLiteral("select 1"), {});
             stop();
             transaction.commit();
         }},
        {"rows streamed",
         [](Connection& c, const std::function<void()>& stop) {
             int rows = 0;
             // Far more than the sockets hold: the server is still sending.
             c.executeStreamed(QStringLiteral("select repeat('x', 1000) "
                                              "from generate_series(1, 200000)"),
                               {}, [&](const PgResult&) {
                                   if (++rows == 1)
                                       stop();
                                   return true;
                               });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const pid_t backend =
            queryText(connection, QStringLiteral("select pg_backend_pid()")).toInt();
        std::optional<StoppedServerProcess> stopped;
        const auto start = std::chrono::steady_clock::now();
        try {
            c.run(connection, [&] { ASSERT_TRUE(stopped.emplace(backend).stopped()); });
            ADD_FAILURE() << "answered";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.what(), given);
            EXPECT_TRUE(e.connectionLost());
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
        EXPECT_FALSE(connection.isOpen());
        stopped.reset();
        EXPECT_NE(queryText(connection, QStringLiteral("select pg_backend_pid()")).toInt(),
                  backend);
    }
}

// Abandoned from another thread, a statement stops waiting at once, and the
// server is asked to cancel it; nothing more is sent on the connection.
TEST(Connection, AnAbandonedStatementStopsWaiting) {
    WTARVEL_REQUIRE_PG_SERVER();
    Connection connection(QStringLiteral("conTez"));
    pointAtTestServer(connection);
    connection.open();
    const auto sleepers = [] {
        return pgAdminQuery("postgres", "select count(*) from pg_stat_activity "
                                        "where query = 'select pg_sleep(60)'")[0][0]
            .value();
    };
    std::string error;
    bool lost = false;
    std::thread worker([&] {
        try {
            connection.execute(QStringLiteral("select pg_sleep(60)"), {});
        } catch (const DatabaseError& e) {
            error = e.what();
            lost = e.connectionLost();
        }
    });
    const auto waitFor = [&](const std::string& count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (sleepers() != count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return sleepers();
    };
    EXPECT_EQ(waitFor("1"), "1");
    const auto start = std::chrono::steady_clock::now();
    connection.abandon();
    worker.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(error, "The statement was abandoned");
    EXPECT_TRUE(lost);
    EXPECT_FALSE(connection.isOpen());
    EXPECT_EQ(waitFor("0"), "0");
    EXPECT_EQ(dataErrorOf([&] { connection.execute(QStringLiteral("select 1"), {}); }),
              "The statement was abandoned");
}

namespace {

QString backendPid(Connection& connection) {
    return queryText(connection, QStringLiteral("select pg_backend_pid()"));
}

// Whether the server's session of that process ends within a few seconds
// (a client that leaves does not wait for it).
bool backendEnds(const QString& pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (pgAdminQuery("postgres", "select count(*) from pg_stat_activity where pid = " +
                                        pid.toStdString())[0][0] != "0") {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Ends a session as an administrator would, on the server of `port`, and
// waits until it has ended: its last message and the end of the connection
// are on their way to the client by then.
void terminateBackend(const std::string& port, const std::string& sslMode, const QString& pid) {
    PgConnPtr admin = pgConnect(port, pgTestServer()->admin, "postgres", sslMode);
    const std::string sql = "select pg_terminate_backend(" + pid.toStdString() + ", 60000)";
    PGresult* result = PQexec(admin.get(), sql.c_str());
    const bool ended =
        PQresultStatus(result) == PGRES_TUPLES_OK && std::string(PQgetvalue(result, 0, 0)) == "t";
    PQclear(result);
    ASSERT_TRUE(ended) << PQerrorMessage(admin.get());
}

} // namespace

// In disconnected mode an idle connection is kept for the next statement
// until it has been idle for its idle release time; then releaseIfIdle()
// releases it, or the next statement connects afresh. A transaction holds
// it however long it takes.
TEST(Connection, DisconnectedModeKeepsAConnectionUntilIdleForItsTime) {
    WTARVEL_REQUIRE_PG_SERVER();
    using std::chrono::milliseconds;
    const auto idleLongerThanASecond = [] { std::this_thread::sleep_for(milliseconds(1100)); };
    Connection connection(QStringLiteral("conTez"));
    pointAtTestServer(connection);
    connection.setDisconnectedMode(true);
    connection.setIdleReleaseSeconds(1);
    EXPECT_EQ(connection.releaseIfIdle(), milliseconds(1000)); // nothing to release yet

    const QString first = backendPid(connection);
    EXPECT_TRUE(connection.isOpen());
    EXPECT_EQ(backendPid(connection), first);
    const std::optional<milliseconds> due = connection.releaseIfIdle();
    ASSERT_TRUE(due);
    EXPECT_GT(*due, milliseconds(0));
    EXPECT_LE(*due, milliseconds(1000));
    EXPECT_TRUE(connection.isOpen());

    {
        Transaction transaction(connection);
        idleLongerThanASecond();
        EXPECT_EQ(connection.releaseIfIdle(), milliseconds(1000));
        EXPECT_EQ(transaction.execute(QStringLiteral("select pg_backend_pid()"), {}).text(0, 0),
                  first);
        transaction.commit();
    }
    idleLongerThanASecond();
    EXPECT_EQ(connection.releaseIfIdle(), milliseconds(1000));
    EXPECT_FALSE(connection.isOpen());
    EXPECT_TRUE(backendEnds(first));

    // Without anyone releasing it, the next statement finds it idle too long.
    const QString second = backendPid(connection);
    EXPECT_NE(second, first);
    idleLongerThanASecond();
    EXPECT_TRUE(connection.isOpen());
    EXPECT_NE(backendPid(connection), second);
    EXPECT_TRUE(backendEnds(second));

    // 0: released after every statement; connected mode: never.
    connection.setIdleReleaseSeconds(0);
    EXPECT_FALSE(connection.isOpen());
    EXPECT_EQ(connection.releaseIfIdle(), std::nullopt);
    backendPid(connection);
    EXPECT_FALSE(connection.isOpen());
    connection.setDisconnectedMode(false);
    connection.setIdleReleaseSeconds(1);
    backendPid(connection);
    idleLongerThanASecond();
    EXPECT_EQ(connection.releaseIfIdle(), std::nullopt);
    EXPECT_TRUE(connection.isOpen());
}

// A session that the server ended while it was idle is made again before
// the next statement, which then runs as if nothing had happened: with or
// without TLS, kept in disconnected mode or in connected mode, for every
// kind of statement.
TEST(Connection, ASessionEndedWhileIdleIsMadeAgainSilently) {
    WTARVEL_REQUIRE_PG_SERVER();
    const PgTestServer& s = *pgTestServer();
    const struct {
        const char* what;
        std::function<QString(Connection&)> pidOf; // the statement, telling its session
    } statements[] = {
        {"a statement", [](Connection& c) { return backendPid(c); }},
        {"rows streamed",
         [](Connection& c) {
             return QString::fromStdString(streamAll(c, "select pg_backend_pid()::text").at(0));
         }},
        {"a transaction",
         [](Connection& c) {
             Transaction transaction(c);
             const QString pid =
                 transaction.execute(QStringLiteral("select pg_backend_pid()"), {}).text(0, 0);
             transaction.commit();
             return pid;
         }},
    };
    const struct {
        const char* what;
        std::string port;
        SslMode mode;
        std::string adminSslMode;
    } servers[] = {
        {"TLS", s.port, SslMode::Require, "require"},
        {"no TLS", s.portNoTls, SslMode::Prefer, "disable"},
    };
    for (const auto& server : servers) {
        for (const bool disconnected : {true, false}) {
            for (const auto& statement : statements) {
                SCOPED_TRACE(std::string(server.what) + ", " +
                             (disconnected ? "disconnected mode" : "connected mode") + ", " +
                             statement.what);
                Connection connection(QStringLiteral("conTez"));
                pointAtTestServer(connection);
                connection.setPort(std::stoi(server.port));
                connection.setSslMode(server.mode);
                connection.setDisconnectedMode(disconnected);
                connection.setIdleReleaseSeconds(60);
                const QString ended = statement.pidOf(connection);
                terminateBackend(server.port, server.adminSslMode, ended);
                ASSERT_TRUE(connection.isOpen()); // not known yet
                QString made;
                EXPECT_NO_THROW(made = statement.pidOf(connection));
                EXPECT_FALSE(made.isEmpty());
                EXPECT_NE(made, ended);
            }
        }
    }
}

// A server's own idle limit ends a session as a pooler's does: with its
// last message and the end of the connection.
TEST(Connection, ASessionEndedByTheServersIdleLimitIsMadeAgainSilently) {
    WTARVEL_REQUIRE_PG_SERVER();
    Connection connection(QStringLiteral("conTez"));
    pointAtTestServer(connection);
    connection.setDisconnectedMode(true);
    connection.setIdleReleaseSeconds(60);
    const QString ended = backendPid(connection);
    queryText(connection,
              QStringLiteral("select set_config('idle_session_timeout', '100', false)"));
    ASSERT_TRUE(backendEnds(ended));
    EXPECT_TRUE(connection.isOpen()); // not known yet
    QString made;
    EXPECT_NO_THROW(made = backendPid(connection));
    EXPECT_NE(made, ended);
    EXPECT_FALSE(made.isEmpty());
}

// A statement that reached the server is never sent again, also when the
// session ends while it runs: its error is the caller's. A sequence counts
// how often it ran (nextval is never rolled back).
TEST(Connection, AStatementThatMayHaveRunIsNeverSentAgain) {
    WTARVEL_REQUIRE_PG_SERVER();
    const std::string database = testDatabaseName("wt_con");
    pgRecreateDatabase(database);
    execAsRole(database, "CREATE SEQUENCE runs;");
    const auto runs = [&] {
        return pgAdminQuery(database, "select case when is_called then last_value else 0 end "
                                      "from runs")[0][0]
            .value();
    };
    const QString endsItself =
        QStringLiteral("select nextval('runs'), pg_terminate_backend(pg_backend_pid())");
    const QString sleeps = QStringLiteral("select nextval('runs'), pg_sleep(60)");
    const struct {
        const char* what;
        std::function<void(Connection&)> run;
    } cases[] = {
        {"a statement ending its session", [&](Connection& c) { c.execute(endsItself, {}); }},
        {"rows streamed ending their session",
         [&](Connection& c) {
             c.executeStreamed(endsItself, {}, [](const PgResult&) { return true; });
         }},
        {"a statement whose session an administrator ends",
         [&](Connection& c) {
             const QString pid = backendPid(c);
             std::thread ender([&] {
                 const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                 while (pgAdminQuery(database,
                                     "select count(*) from pg_stat_activity where pid = " +
                                         pid.toStdString() + " and wait_event = 'PgSleep'")[0][0] !=
                            "1" &&
                        std::chrono::steady_clock::now() < deadline)
                     std::this_thread::sleep_for(std::chrono::milliseconds(10));
                 terminateBackend(pgTestServer()->port, "require", pid);
             });
             try {
                 c.execute(sleeps, {});
             } catch (...) {
                 ender.join();
                 throw;
             }
             ender.join();
         }},
    };
    int expected = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Connection connection(QStringLiteral("conTez"));
        pointAtTestDatabase(connection, database);
        connection.setSslMode(SslMode::Require);
        connection.setDisconnectedMode(true);
        connection.setIdleReleaseSeconds(60);
        try {
            c.run(connection);
            ADD_FAILURE() << "no error";
        } catch (const DatabaseError& e) {
            EXPECT_TRUE(e.connectionLost()) << e.what();
        }
        EXPECT_FALSE(connection.isOpen());
        EXPECT_EQ(runs(), std::to_string(++expected));
    }
}

// Under prefer the client tries TLS and then, refused, a session without;
// each try's failure is told, and only the last one's is the reason.
TEST(Connection, AFailedConnectTellsTheLastTrysReasonOnce) {
    WTARVEL_REQUIRE_PG_SERVER();
    const PgTestServer& s = *pgTestServer();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString wrongPasswords =
        writePassFile(dir, QByteArray::fromStdString(s.host + ":*:*:" + s.role + ":wrong\n" +
                                                     s.host + ":*:*:" + s.roleNoTls + ":wrong\n"));
    const std::string at =
        "connection to server at \"" + s.host + "\", port " + s.port + " failed: ";
    // The client's own hint after a password refused.
    const std::string fromFile =
        "\npassword retrieved from file \"" + wrongPasswords.toStdString() + "\"";
    const struct {
        const char* what;
        std::string role;
        std::string error;
    } cases[] = {
        {"a wrong password, with TLS and without", s.role,
         at + "FATAL:  password authentication failed for user \"" + s.role + "\"" + fromFile},
        {"refused with TLS by the server's rules, then a wrong password", s.roleNoTls,
         at + "FATAL:  password authentication failed for user \"" + s.roleNoTls + "\"" + fromFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Connection connection(QStringLiteral("conTez"));
        pointAtTestServer(connection);
        connection.setUser(QString::fromStdString(c.role));
        connection.setPassFile(wrongPasswords);
        connection.setSslMode(SslMode::Prefer);
        EXPECT_EQ(dataErrorOf([&] { connection.open(); }), c.error);
    }
    // Refused with TLS, the plain session is made: nothing to tell.
    Connection connection(QStringLiteral("conTez"));
    pointAtTestServer(connection);
    connection.setUser(QString::fromStdString(s.roleNoTls));
    connection.setSslMode(SslMode::Prefer);
    connection.open();
    EXPECT_FALSE(connection.usesTls());
}
