// The tool behind PgBouncer in transaction pooling, as a company may run
// it: the registry and the company databases reached only through the
// pooler (TLS and scram to it, its default settings otherwise). Signing
// in, Cauta, every kind of write, a conflicting edit, the lock bound and
// the headless export and barcode check work there as on the server
// itself. The commands use the registry database "tez_mob": these tests
// hold its resource lock.
#include "data/Connection.h"
#include "data/DataError.h"
#include "data/TableDefinitions.h"
#include "data/TdmCon.h"
#include "export/xlsx/XlsxTestSupport.h"
#include "labels/ArticleList.h"
#include "tests/support/CliProcess.h"
#include "tests/support/SignInTestDatabases.h"
#include "tests/support/SqlFixtures.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

using namespace wtarvel;
using namespace wtarvel::test;

namespace {

enum Column { Articol, Categorie, Um, CodBare };

std::string articleSql(const char* articol, const char* categorie, const char* codBare) {
    return insertRowSql(articolTable(), {{"articol", sqlText(articol)},
                                         {"categorie", sqlText(categorie)},
                                         {"um", "'buc'"},
                                         {"cod_bare", sqlText(codBare)},
                                         {"discontinued", "false"}});
}

// The plain company's articles; "Surub" has a wrong check digit.
std::string articlesSql() {
    return companyArticolTableSql().toStdString() + ";\n" +
           articleSql("Cui", "Cui de tabla", "5940000000011") +
           articleSql("Piulita", "Piulita M4", "5940000000035") +
           articleSql("Surub", "Surub M4", "5940000000030");
}

class PgBouncerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WTARVEL_REQUIRE_PG_BOUNCER();
        ASSERT_TRUE(home.isValid());
        databases = createSignInTestDatabases(
            TdmCon::registryDatabase().toStdString(), testDatabaseName("wt_bouncer_sha"),
            testDatabaseName("wt_bouncer_plain"), pgTestServer()->bouncerPort);
        execAsRole(databases.plainCompany, articlesSql());
        config = home.filePath(QStringLiteral("test.ini"));
        writeFile(config, settingsIni(pgTestServer()->bouncerPort));
    }

    CliResult cli(const QStringList& command, const QStringList& more = {}) {
        return runCli(QStringList{"--config", config} + command +
                          QStringList{"--company", q(sample::plainCompany), "--user",
                                      q(sample::plainUser), "--login-file",
                                      home.filePath(QStringLiteral("login.json"))} +
                          more,
                      QByteArray::fromStdString(sample::plainPassword + "\n"),
                      {{QStringLiteral("XDG_CONFIG_HOME"), home.path()}});
    }

    // conTez as sign-in leaves it, at the plain company through the pooler.
    void pointThroughBouncer(Connection& connection) const {
        pointAtTestDatabase(connection, databases.plainCompany);
        connection.setPort(std::stoi(pgTestServer()->bouncerPort));
        connection.setSslMode(SslMode::Prefer);
        connection.setDisconnectedMode(true);
    }

    // What the company database holds, read on the server itself.
    std::string inDatabase(const std::string& sql) const {
        PgConnPtr connection = pgConnect(pgTestServer()->port, pgTestServer()->admin,
                                         databases.plainCompany, "require");
        PGresult* result = PQexec(connection.get(), sql.c_str());
        std::string text;
        for (int row = 0; row < PQntuples(result); ++row)
            text += std::string(row ? "|" : "") + PQgetvalue(result, row, 0);
        PQclear(result);
        return text;
    }
    std::string categories() const {
        return inDatabase("select articol || '=' || coalesce(categorie, '<null>') from articol "
                          "order by articol");
    }

    static std::vector<std::string> shown(const ArticleList& list) {
        std::vector<std::string> rows;
        for (int row = 0; row < list.view().rowCount(); ++row)
            rows.push_back(list.dsArticole()
                               .value(list.view().row(row).record, Articol)
                               .value_or("")
                               .toStdString());
        return rows;
    }
    static int rowOf(const ArticleList& list, const std::string& articol) {
        const std::vector<std::string> rows = shown(list);
        return static_cast<int>(std::find(rows.begin(), rows.end(), articol) - rows.begin());
    }

    QTemporaryDir home;
    SignInTestDatabases databases;
    QString config;
};

using Rows = std::vector<std::string>;

} // namespace

TEST_F(PgBouncerTest, SignInExportAndBarcodeCheck) {
    const CliResult signIn = cli({"sign-in"});
    EXPECT_EQ(signIn.exitCode, 0) << signIn.err;
    EXPECT_EQ(signIn.out, "glNumeFirma=" + sample::plainCompany + "\nglUser=" + sample::plainUser +
                              "\nglDataBase=" + databases.plainCompany + "\nglUserRol=" +
                              sample::plainRole + "\nglEuPL=" + sample::plainWorkPoint +
                              "\nglJasIP=" + sample::plainJasIp + "\nglJasProtocol=https\n");
    EXPECT_EQ(signIn.err, "");

    const QString out = home.filePath(QStringLiteral("Articole.xlsx"));
    const CliResult exported = cli({"export-articles"}, {"--sort", "articol:desc", out});
    EXPECT_EQ(exported.exitCode, 0) << exported.err;
    EXPECT_EQ(exported.out, out.toStdString() + "\n");
    const CheckResult book =
        runXlsxCheck(out.toStdString(), {{"A2", ExpectedValue::text(u"Surub")},
                                         {"A3", ExpectedValue::text(u"Piulita")},
                                         {"A4", ExpectedValue::text(u"Cui")}});
    EXPECT_EQ(book.exitCode, 0) << book.output;
    EXPECT_NE(book.output.find("dimensions=A1:E4 "), std::string::npos) << book.output;

    const CliResult checked = cli({"check-barcodes"});
    EXPECT_EQ(checked.exitCode, 0) << checked.err;
    EXPECT_EQ(checked.out, "Surub\t5940000000030\tcheck-digit\n");
    EXPECT_EQ(checked.err, "");
}

// Cauta, an edit, an insert and a delete, each written at once through the
// pooler; then two operators on the same article: the second edit is
// refused and the first stays.
TEST_F(PgBouncerTest, CautaAndEveryWrite) {
    Connection conTez(QStringLiteral("conTez"));
    pointThroughBouncer(conTez);
    ArticleList list(conTez);
    list.cauta();
    EXPECT_EQ(shown(list), (Rows{"Cui", "Piulita", "Surub"}));

    list.setCurrentRow(rowOf(list, "Piulita"));
    list.setValue(Categorie, QStringLiteral("Piulita M5"));
    list.post();
    list.insert();
    list.setValue(Articol, QStringLiteral("Saiba"));
    list.setValue(Um, QStringLiteral("buc"));
    list.post();
    list.setCurrentRow(rowOf(list, "Cui"));
    list.deleteCurrent();
    EXPECT_EQ(categories(), "Piulita=Piulita M5|Saiba=<null>|Surub=Surub M4");
    list.cauta();
    EXPECT_EQ(shown(list), (Rows{"Piulita", "Saiba", "Surub"}));

    Connection theirConTez(QStringLiteral("conTez"));
    pointThroughBouncer(theirConTez);
    ArticleList theirs(theirConTez);
    theirs.cauta();
    theirs.setCurrentRow(rowOf(theirs, "Surub"));
    list.setCurrentRow(rowOf(list, "Surub"));
    theirs.setValue(Categorie, QStringLiteral("Surub M6"));
    theirs.post();
    list.setValue(Categorie, QStringLiteral("Surub M8"));
    EXPECT_EQ(dataErrorOf([&] { list.post(); }),
              "Articolul a fost modificat de alt utilizator. Apasati \"Cauta\" pentru valorile "
              "actuale.");
    EXPECT_EQ(list.dsArticole().state(), UpdatableQuery::State::Edit);
    EXPECT_EQ(categories(), "Piulita=Piulita M5|Saiba=<null>|Surub=Surub M6");
}

// Another session keeps the articles locked: Cauta, a post and a delete
// through the pooler each give up after the lock time-out with the message,
// and work once the lock is gone.
TEST_F(PgBouncerTest, TheLockBoundHolds) {
    Connection conTez(QStringLiteral("conTez"));
    pointThroughBouncer(conTez);
    conTez.setLockTimeoutSeconds(1);
    ArticleList list(conTez);
    PgConnPtr other =
        pgConnect(pgTestServer()->port, pgTestServer()->admin, databases.plainCompany, "require");
    const auto whileLocked = [&](const char* lock, const std::function<void()>& action) {
        PQclear(PQexec(other.get(), (std::string("BEGIN; ") + lock).c_str()));
        EXPECT_EQ(dataErrorOf(action),
                  "Articolele sunt blocate de alt utilizator. Incercati din nou.")
            << lock;
        PQclear(PQexec(other.get(), "ROLLBACK"));
    };
    const char* const table = "LOCK TABLE articol";
    const char* const surub = "SELECT 1 FROM articol WHERE articol = 'Surub' FOR UPDATE";

    whileLocked(table, [&] { list.cauta(); });
    list.cauta();
    list.setCurrentRow(rowOf(list, "Surub"));
    list.setValue(Categorie, QStringLiteral("Surub M6"));
    whileLocked(surub, [&] { list.post(); });
    list.post();
    whileLocked(surub, [&] { list.deleteCurrent(); });
    EXPECT_EQ(categories(), "Cui=Cui de tabla|Piulita=Piulita M4|Surub=Surub M6");
    list.deleteCurrent();
    EXPECT_EQ(categories(), "Cui=Cui de tabla|Piulita=Piulita M4");
}
