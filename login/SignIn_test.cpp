#include "data/DataError.h"
#include "data/TdmCon.h"
#include "login/LoginFile.h"
#include "login/LoginTable.h"
#include "login/LoginTableError.h"
#include "login/SignIn.h"
#include "login/SignInError.h"
#include "tests/support/SignInTestDatabases.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

using namespace wtarvel;
using namespace wtarvel::test;

namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// The context strings in the order of the module's table.
struct Context {
    std::string glNumeFirma, glUser, glUserPass, glDataBase, glUserRol, glEuPL, glJasIP,
        glJasProtocol;
    bool operator==(const Context&) const = default;
};

Context contextOf(const TdmCon& dmCon) {
    return {dmCon.glNumeFirma.toStdString(), dmCon.glUser.toStdString(),
            dmCon.glUserPass.toStdString(),  dmCon.glDataBase.toStdString(),
            dmCon.glUserRol.toStdString(),   dmCon.glEuPL.toStdString(),
            dmCon.glJasIP.toStdString(),     dmCon.glJasProtocol.toStdString()};
}

std::ostream& operator<<(std::ostream& out, const Context& c) {
    return out << "{" << c.glNumeFirma << " | " << c.glUser << " | " << c.glUserPass << " | "
               << c.glDataBase << " | " << c.glUserRol << " | " << c.glEuPL << " | " << c.glJasIP
               << " | " << c.glJasProtocol << "}";
}

Context companyOnly(const std::string& company) {
    Context context;
    context.glNumeFirma = company;
    return context;
}

// Where conTez points.
struct Target {
    std::string server;
    int port;
    std::string database;
    SslMode sslMode;
    bool operator==(const Target&) const = default;
};

Target targetOf(const Connection& connection) {
    return {connection.server().toStdString(), connection.port(),
            connection.database().toStdString(), connection.sslMode()};
}

std::ostream& operator<<(std::ostream& out, const Target& t) {
    return out << t.server << ":" << t.port << "/" << t.database << " sslmode "
               << sslModeKeyword(t.sslMode);
}

// conTez as the module creates it.
const Target untouched{"", 0, "tez1", SslMode::Require};

class SignInTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WTARVEL_REQUIRE_PG_SERVER();
        ASSERT_TRUE(dir.isValid());
        databases =
            createSignInTestDatabases(testDatabaseName("wt_si_reg"), testDatabaseName("wt_si_sha"),
                                      testDatabaseName("wt_si_plain"));
        loginFile = dir.filePath(LoginFile::fileName());
    }

    // A fresh module whose registry connection uses this test's registry
    // database instead of the shared "tez_mob".
    std::unique_ptr<TdmCon> makeDmCon(const Settings& settings = testServerSettings()) {
        auto dmCon = std::make_unique<TdmCon>(settings);
        dmCon->conTezMob.setDatabase(q(databases.registry));
        return dmCon;
    }

    Target companyTarget(const std::string& database) const {
        return {pgTestServer()->host, std::stoi(pgTestServer()->port), database, SslMode::Prefer};
    }

    // What the dialog does on Login: the boxes' texts go into dsLogin as
    // typed, then the sign-in runs. Returns the error's message, or nothing
    // on success.
    std::optional<std::string> signIn(TdmCon& dmCon, LoginTable& dsLogin,
                                      const std::string& company, const std::string& user,
                                      const std::string& password,
                                      const std::string& application = "wtarvel") {
        dsLogin.setCompany(q(company));
        dsLogin.setUsername(q(user));
        try {
            SignIn(dmCon, dsLogin, loginFile, q(application)).run(q(company), q(user), q(password));
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::nullopt;
    }

    std::optional<std::string> signInFresh(TdmCon& dmCon, const std::string& company,
                                           const std::string& user, const std::string& password,
                                           const std::string& application = "wtarvel") {
        LoginTable dsLogin;
        dsLogin.loadIfExists(loginFile);
        return signIn(dmCon, dsLogin, company, user, password, application);
    }

    void expectRemembered(const std::string& company, const std::string& user) const {
        const LoginValues remembered = LoginFile::show(loginFile);
        EXPECT_EQ(remembered.company.value_or(QString()), q(company));
        EXPECT_EQ(remembered.username.value_or(QString()), q(user));
    }

    QTemporaryDir dir;
    SignInTestDatabases databases;
    QString loginFile;
};

TEST(SignIn, PasswordDigestIsLowerCaseHexOfTheUtf8Bytes) {
    const struct {
        const char16_t* password;
        const char* digest;
    } cases[] = {
        {u"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {u"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // U+00E9 as its two UTF-8 bytes C3 A9, not as the Latin-1 byte E9.
        {u"\u00e9", "4a99557e4033c3539de2eb65472017cad5f9557f7a0625a09f1c3f6e2ba69c4c"},
        // U+1D11E, a surrogate pair in UTF-16: its four UTF-8 bytes.
        {u"\U0001D11E", "e419efd3d6046adf7662b0daadab65047e8014a523316d7ccc8710de694aa9b6"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SignIn::passwordDigest(QString::fromUtf16(c.password)).toStdString(), c.digest);
}

TEST(SignIn, JasProtocol) {
    const struct {
        const char* jasIp;
        const char* protocol;
    } cases[] = {
        {"", "https"},      {"10.0.0.1:8080", "http"}, {"http://h:8080/jas", "http"},
        {"18080", "http"},  {"8080x", "http"},         {"808", "https"},
        {"8 080", "https"}, {"h:8443", "https"},       {"80:80", "https"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SignIn::jasProtocolFor(QString::fromUtf8(c.jasIp)).toStdString(), c.protocol)
            << c.jasIp;
}

TEST_F(SignInTest, SignsInAndFillsTheContextStrings) {
    const struct {
        const char* what;
        std::string company, user, password, application;
        Context context;
        std::string database;
    } cases[] = {
        {"digest company, password outside ASCII",
         sample::shaCompany,
         sample::shaUser,
         sample::shaPassword,
         "wtarvel",
         {sample::shaCompany, sample::shaUser, sample::shaPassword, databases.shaCompany,
          sample::shaRole, sample::shaWorkPoint, sample::shaJasIp, "http"},
         databases.shaCompany},
        {"plain company",
         sample::plainCompany,
         sample::plainUser,
         sample::plainPassword,
         "wtarvel",
         {sample::plainCompany, sample::plainUser, sample::plainPassword, databases.plainCompany,
          sample::plainRole, sample::plainWorkPoint, sample::plainJasIp, "https"},
         databases.plainCompany},
        {"quotes and SQL in every text are only values",
         sample::quotedCompany,
         sample::quotedUser,
         sample::quotedPassword,
         "wtarvel",
         {sample::quotedCompany, sample::quotedUser, sample::quotedPassword, databases.plainCompany,
          sample::quotedRole, "Punct 'A'", sample::plainJasIp, "https"},
         databases.plainCompany},
        {"the application name in any case",
         sample::plainCompany,
         sample::plainUser,
         sample::plainPassword,
         "WTarVEL",
         {sample::plainCompany, sample::plainUser, sample::plainPassword, databases.plainCompany,
          sample::plainRole, sample::plainWorkPoint, sample::plainJasIp, "https"},
         databases.plainCompany},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(loginFile);
        const std::unique_ptr<TdmCon> dmCon = makeDmCon();
        EXPECT_EQ(signInFresh(*dmCon, c.company, c.user, c.password, c.application), std::nullopt);
        EXPECT_EQ(contextOf(*dmCon), c.context);
        EXPECT_EQ(targetOf(dmCon->conTez), companyTarget(c.database));
        EXPECT_FALSE(dmCon->dsEmitent.isOpen());
        EXPECT_FALSE(dmCon->dsAplicatieMob.isOpen());
        EXPECT_TRUE(dmCon->dsAplicatieMobEmitent.isOpen());
        EXPECT_TRUE(dmCon->dsEu.isOpen());
        EXPECT_TRUE(dmCon->conTez.isOpen()); // kept for what comes next, until idle
        // One round trip to each server once connected: the registry
        // look-up, and the operator, enablement and profile statements.
        EXPECT_EQ(dmCon->conTezMob.flights(), 1u);
        EXPECT_EQ(dmCon->conTez.flights(), 1u);
        expectRemembered(c.company, c.user);
    }
}

// The company's statements are sent together, but the checks read their
// answers in turn: a check that fails gives its own message even when a
// later statement failed on the server, and a failed statement gives the
// server's message only once the checks before it passed.
TEST_F(SignInTest, CompanyStatementsSentTogetherAreCheckedInTurn) {
    execAsRole(databases.plainCompany, "DROP TABLE eu;");
    const struct {
        const char* what;
        std::string password;
        std::string message;
        Context context;
    } cases[] = {
        {"wrong password", "Secret", "User, Password eronate", companyOnly(sample::plainCompany)},
        {"the profile's statement fails",
         sample::plainPassword,
         "ERROR:  relation \"eu\" does not exist\nLINE 2: from eu\n             ^",
         {sample::plainCompany, sample::plainUser, sample::plainPassword, databases.plainCompany,
          sample::plainRole, sample::plainWorkPoint, "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<TdmCon> dmCon = makeDmCon();
        EXPECT_EQ(signInFresh(*dmCon, sample::plainCompany, sample::plainUser, c.password),
                  c.message);
        EXPECT_EQ(contextOf(*dmCon), c.context);
        EXPECT_EQ(dmCon->dsAplicatieMobEmitent.isOpen(), c.context.glUser != "");
        EXPECT_FALSE(dmCon->dsEu.isOpen());
        // The statements, then the rollback of their failed transaction.
        EXPECT_EQ(dmCon->conTez.flights(), 2u);
    }
}

TEST_F(SignInTest, FailedChecksGiveTheirMessages) {
    const std::string digest = SignIn::passwordDigest(q(sample::shaPassword)).toStdString();
    const std::string notFound = "Companie inexistenta";
    const std::string wrong = "User, Password eronate";
    // Empty database: conTez left as it was.
    const struct {
        const char* what;
        std::string company, user, password, application, message, database;
    } cases[] = {
        {"unknown company", "Firma Necunoscuta", "Ion", "secret", "wtarvel", notFound, ""},
        {"trailing space", sample::plainCompany + " ", "Ion", "secret", "wtarvel", notFound, ""},
        {"leading space", " " + sample::plainCompany, "Ion", "secret", "wtarvel", notFound, ""},
        {"other case", "firma plain srl", "Ion", "secret", "wtarvel", notFound, ""},
        {"empty company", "", "Ion", "secret", "wtarvel", notFound, ""},
        {"SQL in the company", "x' or '1'='1", "Ion", "secret", "wtarvel", notFound, ""},
        {"wrong password", sample::plainCompany, "Ion", "Secret", "wtarvel", wrong,
         databases.plainCompany},
        {"password with a trailing space", sample::plainCompany, "Ion", "secret ", "wtarvel", wrong,
         databases.plainCompany},
        {"user in another case", sample::plainCompany, "ion", "secret", "wtarvel", wrong,
         databases.plainCompany},
        {"SQL in the user", sample::plainCompany, "Ion' --", "x", "wtarvel", wrong,
         databases.plainCompany},
        {"SQL in the password", sample::plainCompany, "Ion", "' or '1'='1", "wtarvel", wrong,
         databases.plainCompany},
        {"stored digest given as the password", sample::shaCompany, sample::shaUser, digest,
         "wtarvel", wrong, databases.shaCompany},
        {"empty password", sample::shaCompany, sample::shaUser, "", "wtarvel", wrong,
         databases.shaCompany},
        {"application granted but not listed", sample::plainCompany, "Ion", "secret",
         sample::unlistedApplication, "Aplicatia Alta nu este disponibila", databases.plainCompany},
        {"application not active", sample::plainCompany, "Ion", "secret",
         sample::inactiveApplication, "Aplicatia Inactiva nu este disponibila",
         databases.plainCompany},
        {"application not granted", sample::plainCompany, sample::ungrantedUser,
         sample::ungrantedPassword, "wtarvel",
         "Aplicatia wtarvel nu este disponibila pentru user-ul Vasile", databases.plainCompany},
        {"message shows the names as given", sample::plainCompany, sample::quoteEndingUser,
         sample::quoteEndingPassword, "WTarvel",
         "Aplicatia WTarvel nu este disponibila pentru user-ul Ana\"", databases.plainCompany},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(loginFile);
        const std::unique_ptr<TdmCon> dmCon = makeDmCon();
        EXPECT_EQ(signInFresh(*dmCon, c.company, c.user, c.password, c.application), c.message);
        // Only the company name is set; the typed names are remembered.
        EXPECT_EQ(contextOf(*dmCon), companyOnly(c.company));
        expectRemembered(c.company, c.user);
        EXPECT_EQ(targetOf(dmCon->conTez),
                  c.database.empty() ? untouched : companyTarget(c.database));
        EXPECT_FALSE(dmCon->dsEmitent.isOpen());
        EXPECT_FALSE(dmCon->dsAplicatieMob.isOpen());
        EXPECT_FALSE(dmCon->dsEu.isOpen());
    }

    // Nothing of the texts ran as SQL: every operator still signs in.
    const std::unique_ptr<TdmCon> dmCon = makeDmCon();
    EXPECT_EQ(signInFresh(*dmCon, sample::plainCompany, sample::plainUser, sample::plainPassword),
              std::nullopt);
    EXPECT_EQ(signInFresh(*dmCon, sample::shaCompany, sample::shaUser, sample::shaPassword),
              std::nullopt);
}

// pw_hash_type decides, exactly and with case, whether operator_parola holds
// the digest; an empty password is an empty text or the digest of no bytes.
TEST_F(SignInTest, PasswordHashTypes) {
    const std::string plainSecret = "'secret'";
    const std::string digestSecret = sqlSha256("secret");
    const struct {
        std::string hashType; // SQL literal
        std::string stored;   // SQL expression
        std::string password;
        bool signsIn;
    } cases[] = {
        {"'HashSHA2'", digestSecret, "secret", true},
        {"'HashSHA2'", plainSecret, "secret", false},
        {"'HashSHA2'", "upper(" + digestSecret + ")", "secret", false},
        {"NULL", plainSecret, "secret", true},
        {"NULL", digestSecret, "secret", false},
        {"''", plainSecret, "secret", true},
        {"''", digestSecret, "secret", false},
        {"'hashsha2'", plainSecret, "secret", true},
        {"'hashsha2'", digestSecret, "secret", false},
        {"'HASHSHA2'", plainSecret, "secret", true},
        {"'HashSHA2 '", plainSecret, "secret", true},
        {"'HashSHA256'", plainSecret, "secret", true},
        {"'HashSHA2'", sqlSha256(""), "", true},
        {"'HashSHA2'", "''", "", false},
        {"NULL", "''", "", true},
        {"NULL", "NULL", "", false},
        {"'HashSHA2'", sqlSha256("ăîșț€\U0001D11E"), "ăîșț€\U0001D11E", true},
        {"NULL", "'ăîșț€\U0001D11E'", "ăîșț€\U0001D11E", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hashType + " " + c.stored + " [" + c.password + "]");
        execAsRole(databases.registry, "UPDATE m_firma SET pw_hash_type = " + c.hashType +
                                           " WHERE nume_firma = " + sqlText(sample::plainCompany) +
                                           ";");
        execAsRole(databases.plainCompany,
                   "UPDATE emitent SET operator_parola = " + c.stored + " WHERE emitent = 'Ion';");
        const std::unique_ptr<TdmCon> dmCon = makeDmCon();
        const std::optional<std::string> error =
            signInFresh(*dmCon, sample::plainCompany, sample::plainUser, c.password);
        if (c.signsIn) {
            EXPECT_EQ(error, std::nullopt);
            EXPECT_EQ(dmCon->glUserPass.toStdString(), c.password); // never the digest
        } else {
            EXPECT_EQ(error, "User, Password eronate");
            EXPECT_EQ(dmCon->glUserPass, QString());
        }
    }
}

// NULL port or database in the registry row: conTez gets port 0 or an empty
// database, and the client's error follows.
TEST_F(SignInTest, RegistryRowWithNulls) {
    const std::string host = pgTestServer()->host;
    const int port = std::stoi(pgTestServer()->port);
    const struct {
        const char* column;
        Target target;
    } cases[] = {
        {"port", {host, 0, databases.plainCompany, SslMode::Prefer}},
        {"db_name", {host, port, "", SslMode::Prefer}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        execAsRole(databases.registry, "DROP TABLE m_firma;\n" + registrySql(databases) +
                                           "UPDATE m_firma SET " + c.column + " = NULL;");
        const std::unique_ptr<TdmCon> dmCon = makeDmCon();
        LoginTable dsLogin;
        dsLogin.open();
        dsLogin.setCompany(q(sample::plainCompany));
        SignIn signIn(*dmCon, dsLogin, loginFile, QStringLiteral("wtarvel"));
        EXPECT_THROW(
            signIn.run(q(sample::plainCompany), q(sample::plainUser), q(sample::plainPassword)),
            DatabaseError);
        EXPECT_EQ(targetOf(dmCon->conTez), c.target);
        EXPECT_EQ(contextOf(*dmCon), companyOnly(sample::plainCompany));
        EXPECT_FALSE(signIn.dsTezMobil.isOpen());
        EXPECT_FALSE(dmCon->dsEmitent.isOpen());
    }
}

// The company's server is one host name or address: a NULL or empty value, a
// list of hosts (each tried in turn, with its own connect time-out) or a path
// the client takes for a local socket folder is refused with a message
// naming the company, before conTez changes.
TEST_F(SignInTest, RegistryRowServerMustBeOneHost) {
    const std::string list = "127.0.0.1,127.0.0.1,127.0.0.1,127.0.0.1,127.0.0.1,127.0.0.1";
    const struct {
        std::string ip; // SQL
        std::string problem;
    } cases[] = {
        {"NULL", "empty"},
        {"''", "empty"},
        {sqlText(list), "\"" + list + "\", a list of hosts"},
        {"'127.0.0.1,'", "\"127.0.0.1,\", a list of hosts"},
        {"','", "\",\", a list of hosts"},
        {"'/var/run/postgresql'", "\"/var/run/postgresql\", a local socket folder"},
        {"'/'", "\"/\", a local socket folder"},
        {"'@wtarvel'", "\"@wtarvel\", a local socket folder"},
        {"'C:\\pg'", "\"C:\\pg\", a local socket folder"},
        {"'c:/pg'", "\"c:/pg\", a local socket folder"},
        {"'\\pg'", "\"\\pg\", a local socket folder"},
        {"'/tmp,127.0.0.1'", "\"/tmp,127.0.0.1\", a list of hosts"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ip);
        execAsRole(databases.registry, "UPDATE m_firma SET ip = " + c.ip + " WHERE nume_firma = " +
                                           sqlText(sample::shaCompany) + ";");
        const std::unique_ptr<TdmCon> dmCon = makeDmCon();
        EXPECT_EQ(signInFresh(*dmCon, sample::shaCompany, sample::shaUser, sample::shaPassword),
                  "The server of company \"" + sample::shaCompany + "\" in the registry is " +
                      c.problem + "; it must be one host name or address");
        EXPECT_EQ(targetOf(dmCon->conTez), untouched);
        EXPECT_EQ(contextOf(*dmCon), companyOnly(sample::shaCompany));
        EXPECT_FALSE(dmCon->dsEmitent.isOpen());
        expectRemembered(sample::shaCompany, sample::shaUser);
    }
}

// With [company] sslmode=verify-full, a registry row naming the TLS server's
// own socket folder would sign in over the socket, without TLS or a
// certificate check: it is refused, while the server's address signs in.
TEST_F(SignInTest, SocketFolderOfTheServerIsRefusedUnderVerifyFull) {
    Settings settings = testServerSettings();
    settings.companySslMode = SslMode::VerifyFull;
    settings.companySslRootCert = q(pgTestServer()->sslRootCert);
    const std::string where = " WHERE nume_firma = " + sqlText(sample::plainCompany) + ";";

    const std::unique_ptr<TdmCon> verified = makeDmCon(settings);
    EXPECT_EQ(
        signInFresh(*verified, sample::plainCompany, sample::plainUser, sample::plainPassword),
        std::nullopt);
    EXPECT_FALSE(verified->conTez.hasConnectedUnverified());

    const std::string socketDir = pgTestServer()->socketDir;
    ASSERT_FALSE(socketDir.empty());
    execAsRole(databases.registry, "UPDATE m_firma SET ip = " + sqlText(socketDir) + where);
    const std::unique_ptr<TdmCon> dmCon = makeDmCon(settings);
    EXPECT_EQ(signInFresh(*dmCon, sample::plainCompany, sample::plainUser, sample::plainPassword),
              "The server of company \"" + sample::plainCompany + "\" in the registry is \"" +
                  socketDir + "\", a local socket folder; it must be one host name or address");
    EXPECT_EQ(targetOf(dmCon->conTez), untouched);
    EXPECT_EQ(dmCon->glUser, QString());
    EXPECT_FALSE(dmCon->conTez.hasConnectedUnverified());
}

// The company profile: its first row's jas_ip, or nothing without rows.
// One module throughout, so that every sign-in after the first refreshes
// the dsEu that the previous one left open.
TEST_F(SignInTest, CompanyProfile) {
    const struct {
        std::string sql;
        std::string jasIp;
        std::string protocol;
    } cases[] = {
        {"", sample::plainJasIp, "https"},
        {"UPDATE eu SET jas_ip = 'http://10.1.1.1:8080/jas';", "http://10.1.1.1:8080/jas", "http"},
        {"UPDATE eu SET jas_ip = 'srv18080';", "srv18080", "http"},
        {"UPDATE eu SET jas_ip = '10.1.1.1:808';", "10.1.1.1:808", "https"},
        {"UPDATE eu SET jas_ip = NULL;", "", "https"},
        {"ALTER TABLE eu ADD COLUMN extra_column integer; UPDATE eu SET jas_ip = 'h:8080';",
         "h:8080", "http"},
        {"DELETE FROM eu;", "", "https"},
    };
    const std::unique_ptr<TdmCon> dmCon = makeDmCon();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        if (!c.sql.empty())
            execAsRole(databases.plainCompany, c.sql);
        EXPECT_EQ(
            signInFresh(*dmCon, sample::plainCompany, sample::plainUser, sample::plainPassword),
            std::nullopt);
        EXPECT_TRUE(dmCon->dsEu.isOpen());
        EXPECT_EQ(dmCon->glJasIP.toStdString(), c.jasIp);
        EXPECT_EQ(dmCon->glJasProtocol.toStdString(), c.protocol);
    }
}

// m_firma against the declared columns: a missing or mistyped column ends
// every sign-in with the field check's message; an extra column is ignored.
TEST_F(SignInTest, RegistryTableShape) {
    const struct {
        const char* alter;
        std::optional<std::string> message;
    } cases[] = {
        {"ALTER TABLE m_firma DROP COLUMN pw_hash_type;",
         "dsTezMobil: Field 'pw_hash_type' not found"},
        {"ALTER TABLE m_firma ALTER COLUMN port TYPE bigint;",
         "dsTezMobil: Type mismatch for field 'port', expecting: Integer actual: LargeInt"},
        {"ALTER TABLE m_firma ADD COLUMN extra_column text DEFAULT 'x';", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alter);
        execAsRole(databases.registry, "DROP TABLE m_firma;\n" + registrySql(databases) + c.alter);
        QFile::remove(loginFile);
        const std::unique_ptr<TdmCon> dmCon = makeDmCon();
        EXPECT_EQ(signInFresh(*dmCon, sample::shaCompany, sample::shaUser, sample::shaPassword),
                  c.message);
        expectRemembered(sample::shaCompany, sample::shaUser);
        EXPECT_EQ(dmCon->glNumeFirma.toStdString(), sample::shaCompany);
        EXPECT_EQ(dmCon->glUser.isEmpty(), c.message.has_value());
        if (c.message) {
            EXPECT_EQ(targetOf(dmCon->conTez), untouched);
        }
    }
}

// The registry is reached with TLS required: a server without TLS refuses
// the look-up with the client's message, after the login was remembered.
TEST_F(SignInTest, RegistryWithoutTlsIsRefused) {
    Settings settings = testServerSettings();
    settings.registryPort = std::stoi(pgTestServer()->portNoTls);
    const std::unique_ptr<TdmCon> dmCon = makeDmCon(settings);
    LoginTable dsLogin;
    dsLogin.open();
    const std::optional<std::string> error =
        signIn(*dmCon, dsLogin, sample::plainCompany, sample::plainUser, sample::plainPassword);
    EXPECT_EQ(error, "connection to server at \"" + pgTestServer()->host + "\", port " +
                         pgTestServer()->portNoTls +
                         " failed: server does not support SSL, but SSL was required");
    EXPECT_EQ(dmCon->conTezMob.sslMode(), SslMode::Require);
    EXPECT_FALSE(dmCon->conTezMob.isOpen());
    EXPECT_EQ(contextOf(*dmCon), companyOnly(sample::plainCompany));
    EXPECT_EQ(targetOf(dmCon->conTez), untouched);
    expectRemembered(sample::plainCompany, sample::plainUser);
}

// The login is saved before anything else: when it cannot be, nothing else
// happens, not even the company name.
TEST_F(SignInTest, UnsavableLoginStopsTheSignIn) {
    const std::unique_ptr<TdmCon> dmCon = makeDmCon();
    LoginTable dsLogin;
    dsLogin.open();
    dsLogin.setCompany(q(sample::plainCompany));
    const QString missingFolderFile = dir.filePath(QStringLiteral("missing/TezVorsk.json"));
    SignIn signIn(*dmCon, dsLogin, missingFolderFile, QStringLiteral("wtarvel"));
    EXPECT_THROW(
        signIn.run(q(sample::plainCompany), q(sample::plainUser), q(sample::plainPassword)),
        LoginTableError);
    EXPECT_EQ(contextOf(*dmCon), Context{});
    EXPECT_FALSE(dmCon->conTezMob.isOpen());
    EXPECT_EQ(targetOf(dmCon->conTez), untouched);
    EXPECT_FALSE(QFile::exists(missingFolderFile));
}

// Every press repeats every step: failures leave the boxes' texts
// remembered and the module ready for the next try.
TEST_F(SignInTest, RetriesAfterFailures) {
    const std::unique_ptr<TdmCon> dmCon = makeDmCon();
    LoginTable dsLogin;
    dsLogin.loadIfExists(loginFile);

    EXPECT_EQ(signIn(*dmCon, dsLogin, sample::plainCompany, sample::ungrantedUser,
                     sample::ungrantedPassword),
              "Aplicatia wtarvel nu este disponibila pentru user-ul Vasile");
    // The grant check that failed stays open, with no row.
    EXPECT_TRUE(dmCon->dsAplicatieMobEmitent.isOpen());
    EXPECT_EQ(dmCon->dsAplicatieMobEmitent.rowCount(), 0);
    EXPECT_EQ(dsLogin.savePoint(), 1);

    EXPECT_EQ(signIn(*dmCon, dsLogin, sample::shaCompany, sample::shaUser, "parola"),
              "User, Password eronate");
    EXPECT_EQ(targetOf(dmCon->conTez), companyTarget(databases.shaCompany));
    EXPECT_EQ(dsLogin.savePoint(), 2);

    EXPECT_EQ(signIn(*dmCon, dsLogin, "Alta Firma", sample::shaUser, "parola"),
              "Companie inexistenta");
    // An unknown company leaves conTez where the last one pointed it.
    EXPECT_EQ(targetOf(dmCon->conTez), companyTarget(databases.shaCompany));
    EXPECT_EQ(dmCon->glNumeFirma, QStringLiteral("Alta Firma"));

    EXPECT_EQ(signIn(*dmCon, dsLogin, sample::shaCompany, sample::shaUser, sample::shaPassword),
              std::nullopt);
    EXPECT_EQ(contextOf(*dmCon), (Context{sample::shaCompany, sample::shaUser, sample::shaPassword,
                                          databases.shaCompany, sample::shaRole,
                                          sample::shaWorkPoint, sample::shaJasIp, "http"}));
    EXPECT_EQ(dsLogin.savePoint(), 4);
    expectRemembered(sample::shaCompany, sample::shaUser);
}

} // namespace
