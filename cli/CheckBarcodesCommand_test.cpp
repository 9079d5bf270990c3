// wtarvel-cli check-barcodes against the real registry database "tez_mob"
// (these tests hold the "tez_mob" resource lock) and a company database
// with faults planted among its articles' barcodes.
#include "data/TdmCon.h"
#include "tests/support/CliProcess.h"
#include "tests/support/SignInTestDatabases.h"
#include "tests/support/SqlFixtures.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace wtarvel;
using namespace wtarvel::test;

namespace {

const std::string Usage = "usage: wtarvel-cli check-barcodes --company TEXT --user TEXT "
                          "[--login-file FILE] [--app-name NAME]\n";

class CheckBarcodesCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WTARVEL_REQUIRE_PG_SERVER();
        ASSERT_TRUE(home.isValid());
        databases = createSignInTestDatabases(TdmCon::registryDatabase().toStdString(),
                                              testDatabaseName("wt_cli_barcodes_sha"),
                                              testDatabaseName("wt_cli_barcodes_plain"));
        execAsRole(databases.shaCompany, companyArticolTableSql().toStdString());
        config = home.filePath(QStringLiteral("test.ini"));
        writeFile(config, settingsIni(pgTestServer()->port));
    }

    // The plain company's articles: articol and cod_bare (nullptr: NULL).
    void addArticles(const std::vector<std::pair<const char*, const char*>>& articles) {
        std::string sql = companyArticolTableSql().toStdString() + ";\n";
        for (const auto& [articol, codBare] : articles)
            sql += insertRowSql(articolTable(),
                                {{"articol", sqlText(articol)},
                                 {"um", "'buc'"},
                                 {"cod_bare", codBare ? sqlText(codBare) : std::string("NULL")},
                                 {"discontinued", "false"}});
        execAsRole(databases.plainCompany, sql);
    }

    CliResult checkBarcodes(const QStringList& arguments,
                            const std::string& password = sample::plainPassword) {
        return runCli(QStringList{"--config", config, "check-barcodes"} + arguments,
                      QByteArray::fromStdString(password + "\n"),
                      {{QStringLiteral("XDG_CONFIG_HOME"), home.path()}});
    }

    QStringList signIn(const std::string& company = sample::plainCompany,
                       const std::string& user = sample::plainUser) const {
        return {"--company", q(company),     "--user",
                q(user),     "--login-file", home.filePath(QStringLiteral("login.json"))};
    }

    QTemporaryDir home;
    SignInTestDatabases databases;
    QString config;
};

// One line a problem, in the list's order (by articol), values as COPY
// text writes them; what is right, blank or no GTIN gives none.
TEST_F(CheckBarcodesCommandTest, PrintsEveryProblemInTheListsOrder) {
    addArticles({
        {"Surub M4", "5941234567899"},  // right
        {"Surub M5", "5941234567890"},  // wrong check digit (9)
        {"Piulita", "0036000291452"},   // right, the same GTIN as Saiba's UPC-A
        {"Saiba", "036000291452"},      //
        {"Cui", " 96385074"},           // right, spaces around
        {"Diblu\tmic", "96385075\t"},   // wrong check digit, spaces, a tab in its name
        {"Pila", "2001234567893"},      // in-store numbers may be shared
        {"Pila mare", "2001234567893"}, //
        {"Vopsea", "5941234567890"},    // wrong, and shared with Surub M5
        {"Lac", "ABC-123"},             // no GTIN
        {"Ceara", nullptr},             //
        {"Clei", ""},                   //
    });
    const CliResult result = checkBarcodes(signIn());
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "Cui\t 96385074\tspaces\n"
                          "Diblu\\tmic\t96385075\\t\tcheck-digit\n"
                          "Diblu\\tmic\t96385075\\t\tspaces\n"
                          "Piulita\t0036000291452\tduplicate\n"
                          "Saiba\t036000291452\tduplicate\n"
                          "Surub M5\t5941234567890\tcheck-digit\n"
                          "Surub M5\t5941234567890\tduplicate\n"
                          "Vopsea\t5941234567890\tcheck-digit\n"
                          "Vopsea\t5941234567890\tduplicate\n");
}

TEST_F(CheckBarcodesCommandTest, NoProblemsNoLines) {
    addArticles({{"Surub M4", "5941234567899"}});
    const CliResult none = checkBarcodes(signIn());
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_EQ(none.out, "");
    // A company without articles is no error here: nothing is wrong.
    const CliResult empty =
        checkBarcodes(signIn(sample::shaCompany, sample::shaUser), sample::shaPassword);
    EXPECT_EQ(empty.exitCode, 0);
    EXPECT_EQ(empty.out, "");
    EXPECT_EQ(empty.err, "");
}

TEST_F(CheckBarcodesCommandTest, ErrorsAndWrongUsage) {
    addArticles({{"Surub M5", "5941234567890"}});
    const CliResult refused = checkBarcodes(signIn(), "Secret");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "User, Password eronate.\n");

    const struct {
        QStringList arguments;
        std::string message;
    } cases[] = {
        {signIn() + QStringList{"out.txt"}, "expected 0 argument(s), got 1"},
        {{"--user", "y"}, "option --company is required"},
        {{"--company", "x"}, "option --user is required"},
        {signIn() + QStringList{"--filter", "um=buc"}, "unknown option --filter"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const CliResult result = checkBarcodes(c.arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "wtarvel-cli check-barcodes: " + c.message + "\n" + Usage);
    }
}

} // namespace
