// The round trips the tool makes to the company database, counted by a proxy
// before the TLS server (with a short delay: it counts, the benchmark times):
// sign-in's company statements go in one pipeline after the connection,
// and on a connection that is still open a posted edit, an insert or a
// delete takes at most two round trips and Cauta at most three, in the
// window until the first rows.
#include "data/Connection.h"
#include "data/TableDefinitions.h"
#include "data/TdmCon.h"
#include "labels/ArticleItemModel.h"
#include "labels/ArticleList.h"
#include "login/LoginTable.h"
#include "login/SignIn.h"
#include "tests/support/DelayProxy.h"
#include "tests/support/QtFiles.h"
#include "tests/support/SignInTestDatabases.h"
#include "tests/support/SqlFixtures.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

using namespace wtarvel;
using namespace wtarvel::test;

namespace {

enum Column { Articol, Categorie, Um };

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

class RoundTripsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WTARVEL_REQUIRE_PG_SERVER();
        ASSERT_TRUE(dir.isValid());
        // A short delay each way, so that what one side sends at once arrives
        // as one turn (without it the server may answer a first part, the
        // end of TLS, before the rest arrives), and so that a count is read
        // before the client's next turn.
        proxy = std::make_unique<DelayProxy>(pgTestServer()->port, 20);
        // The test password file, and the role's password for the proxy's
        // port.
        passFile = dir.filePath(QStringLiteral("pgpass"));
        writeFile(passFile, readFile(QString::fromStdString(pgTestServer()->passFile)) +
                                QByteArray::fromStdString(
                                    pgTestServer()->host + ":" + proxy->port() +
                                    ":*:" + pgTestServer()->role + ":" + rolePassword() + "\n"));
        QFile::setPermissions(passFile, QFile::ReadOwner | QFile::WriteOwner);
        // The registry on the server itself.
        Settings settings = testServerSettings();
        settings.passFile = passFile;
        dmCon = std::make_unique<TdmCon>(settings);
    }

    // The role's password, from the test password file.
    static std::string rolePassword() {
        const std::string prefix =
            pgTestServer()->host + ":" + pgTestServer()->port + ":*:" + pgTestServer()->role + ":";
        for (const QByteArray& line :
             readFile(QString::fromStdString(pgTestServer()->passFile)).split('\n'))
            if (line.startsWith(QByteArray::fromStdString(prefix)))
                return line.mid(static_cast<qsizetype>(prefix.size())).toStdString();
        ADD_FAILURE() << "no password for the role in the test password file";
        return {};
    }

    // What one connection through the proxy costs, as the tool makes it
    // (TLS preferred, scram), before any statement; counted before it is
    // closed, since the server answers the close of TLS too.
    int connectRoundTrips(const std::string& database) {
        const std::string passFileName = passFile.toStdString();
        const char* keys[] = {"host", "port", "user", "dbname", "sslmode", "passfile", nullptr};
        const char* values[] = {pgTestServer()->host.c_str(),
                                proxy->port().c_str(),
                                pgTestServer()->role.c_str(),
                                database.c_str(),
                                "prefer",
                                passFileName.c_str(),
                                nullptr};
        proxy->reset();
        PgConnPtr connection(PQconnectdbParams(keys, values, 0));
        EXPECT_EQ(PQstatus(connection.get()), CONNECTION_OK) << PQerrorMessage(connection.get());
        const DelayProxy::Counts counts = proxy->count();
        EXPECT_EQ(counts.connections, 1);
        return counts.roundTrips;
    }

    // conTez at a company database of three articles through the proxy, as
    // sign-in leaves it.
    void pointAtArticles() {
        Connection& conTez = dmCon->conTez;
        const std::string database = testDatabaseName("wt_rt_articles");
        pgRecreateDatabase(database);
        std::string sql = companyArticolTableSql().toStdString() + ";\n";
        for (const char* articol : {"Cui", "Piulita", "Surub"})
            sql += insertRowSql(
                articolTable(),
                {{"articol", sqlText(articol)}, {"um", "'buc'"}, {"discontinued", "false"}});
        execAsRole(database, sql);
        conTez.setServer(QString::fromStdString(pgTestServer()->host));
        conTez.setPort(std::stoi(proxy->port()));
        conTez.setDatabase(QString::fromStdString(database));
        conTez.setSslMode(SslMode::Prefer);
    }

    std::unique_ptr<DelayProxy> proxy;
    QTemporaryDir dir;
    QString passFile;
    std::unique_ptr<TdmCon> dmCon; // the registry on the server, the company through the proxy
};

} // namespace

TEST_F(RoundTripsTest, SignInSendsTheCompanysStatementsInOnePipeline) {
    const SignInTestDatabases databases =
        createSignInTestDatabases(testDatabaseName("wt_rt_reg"), testDatabaseName("wt_rt_sha"),
                                  testDatabaseName("wt_rt_plain"), proxy->port());
    proxy->reset();
    dmCon->conTezMob.setDatabase(q(databases.registry));
    LoginTable dsLogin;
    SignIn(*dmCon, dsLogin, dir.filePath(QStringLiteral("login.json")), QStringLiteral("wtarvel"))
        .run(q(sample::plainCompany), q(sample::plainUser), q(sample::plainPassword));
    EXPECT_EQ(dmCon->glUserRol.toStdString(), sample::plainRole);
    const DelayProxy::Counts signIn = proxy->count();
    const int connect = connectRoundTrips(databases.plainCompany);
    EXPECT_EQ(signIn, (DelayProxy::Counts{1, connect + 1}))
        << "one connection costs " << connect << " round trips";
}

// Cauta once, so that the connection is open; then each write and Cauta
// again on it.
TEST_F(RoundTripsTest, WritesAndCautaOnAWarmConnection) {
    pointAtArticles();
    ArticleList list(dmCon->conTez);
    list.cauta();

    const struct {
        const char* what;
        int most;
        std::function<void()> action;
    } cases[] = {
        {"a posted edit", 2,
         [&] {
             list.setCurrentRow(0);
             list.setValue(Categorie, QStringLiteral("Cui de tabla"));
             list.post();
         }},
        {"a posted insert", 2,
         [&] {
             list.insert();
             list.setValue(Articol, QStringLiteral("Saiba"));
             list.setValue(Um, QStringLiteral("buc"));
             list.post();
         }},
        {"a delete", 2, [&] { list.deleteCurrent(); }},
        {"Cauta", 3, [&] { list.cauta(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        proxy->reset();
        c.action();
        const DelayProxy::Counts counts = proxy->count();
        EXPECT_EQ(counts.connections, 0) << counts;
        EXPECT_LE(counts.roundTrips, c.most) << counts;
    }
    EXPECT_EQ(list.view().rowCount(), 3);
}

namespace {

// The window's Cauta, which loads in the background: counted when the first
// rows are shown.
class BackgroundCautaTest : public RoundTripsTest {
  protected:
    static inline int argc = 1;
    static inline char name[] = "round_trips_test";
    static inline char* argv[] = {name, nullptr};
    QCoreApplication application{argc, argv};
};

} // namespace

TEST_F(BackgroundCautaTest, UntilTheFirstRowsOnAWarmConnection) {
    pointAtArticles();
    ArticleList list(dmCon->conTez);
    ArticleItemModel model(list);
    std::optional<DelayProxy::Counts> atFirstRows;
    const auto load = [&] {
        atFirstRows.reset();
        model.startLoad();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !model.isLoading(); }, 30000));
    };
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&] {
        if (!atFirstRows)
            atFirstRows = proxy->count();
    });
    load();
    proxy->reset();
    load();
    ASSERT_TRUE(atFirstRows.has_value());
    EXPECT_EQ(atFirstRows->connections, 0) << *atFirstRows;
    EXPECT_LE(atFirstRows->roundTrips, 3) << *atFirstRows;
    EXPECT_EQ(model.rowCount(), 3);
}
