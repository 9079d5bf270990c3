// wtarvel-cli sign-in against the real registry database "tez_mob": these
// tests hold the "tez_mob" resource lock, so no two of them run at once.
#include "data/TdmCon.h"
#include "login/LoginFile.h"
#include "tests/support/CliProcess.h"
#include "tests/support/SignInTestDatabases.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace wtarvel;
using namespace wtarvel::test;

namespace {

const char* const usage =
    "usage: wtarvel-cli sign-in --company TEXT --user TEXT [--login-file FILE] [--app-name NAME]\n";

class SignInCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WTARVEL_REQUIRE_PG_SERVER();
        ASSERT_TRUE(home.isValid());
        databases = createSignInTestDatabases(TdmCon::registryDatabase().toStdString(),
                                              testDatabaseName("wt_cli_sha"),
                                              testDatabaseName("wt_cli_plain"));
        config = home.filePath(QStringLiteral("test.ini"));
        writeFile(config, settingsIni(pgTestServer()->port));
        loginFile = home.filePath(QStringLiteral("login.json"));
    }

    // The program never sees the user's own settings or remembered login:
    // its roaming application-data folder is this test's.
    std::map<QString, QString> environment() const {
        return {
            {QStringLiteral("XDG_CONFIG_HOME"), home.path()},
            {QStringLiteral("WTARVEL_SYSTEM_CONFIG"), home.filePath(QStringLiteral("machine"))}};
    }

    CliResult signIn(const std::string& company, const std::string& user,
                     const QByteArray& passwordInput, const QStringList& more = {}) {
        return runCli(QStringList{"--config", config, "sign-in", "--company", q(company), "--user",
                                  q(user), "--login-file", loginFile} +
                          more,
                      passwordInput, environment());
    }

    void expectRemembered(const QString& path, const std::string& company,
                          const std::string& user) const {
        const LoginValues remembered = LoginFile::show(path);
        EXPECT_EQ(remembered.company.value_or(QString()), q(company));
        EXPECT_EQ(remembered.username.value_or(QString()), q(user));
    }

    std::string shaOutput() const {
        return "glNumeFirma=" + sample::shaCompany + "\nglUser=" + sample::shaUser +
               "\nglDataBase=" + databases.shaCompany + "\nglUserRol=" + sample::shaRole +
               "\nglEuPL=" + sample::shaWorkPoint + "\nglJasIP=" + sample::shaJasIp +
               "\nglJasProtocol=http\n";
    }

    std::string plainOutput(const std::string& company = sample::plainCompany,
                            const std::string& user = sample::plainUser,
                            const std::string& role = sample::plainRole,
                            const std::string& workPoint = sample::plainWorkPoint) const {
        return "glNumeFirma=" + company + "\nglUser=" + user +
               "\nglDataBase=" + databases.plainCompany + "\nglUserRol=" + role +
               "\nglEuPL=" + workPoint + "\nglJasIP=" + sample::plainJasIp +
               "\nglJasProtocol=https\n";
    }

    QTemporaryDir home;
    SignInTestDatabases databases;
    QString config;
    QString loginFile;
};

// The password is all of standard input less one trailing line break.
TEST_F(SignInCommandTest, SignsInAndPrintsTheContextStrings) {
    const QByteArray sha = QByteArray::fromStdString(sample::shaPassword);
    const QByteArray plain = QByteArray::fromStdString(sample::plainPassword);
    const QByteArray quoted = QByteArray::fromStdString(sample::quotedPassword);
    const struct {
        const char* what;
        std::string company, user;
        QByteArray input;
        QStringList more;
        std::string out;
    } cases[] = {
        {"line feed", sample::shaCompany, sample::shaUser, sha + "\n", {}, shaOutput()},
        {"carriage return and line feed",
         sample::shaCompany,
         sample::shaUser,
         sha + "\r\n",
         {},
         shaOutput()},
        {"no line break", sample::shaCompany, sample::shaUser, sha, {}, shaOutput()},
        {"plain password, application name in another case",
         sample::plainCompany,
         sample::plainUser,
         plain + "\n",
         {"--app-name", "WTARVEL"},
         plainOutput()},
        {"quotes and SQL everywhere",
         sample::quotedCompany,
         sample::quotedUser,
         quoted,
         {},
         plainOutput(sample::quotedCompany, sample::quotedUser, sample::quotedRole, "Punct 'A'")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(loginFile);
        const CliResult result = signIn(c.company, c.user, c.input, c.more);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "");
        expectRemembered(loginFile, c.company, c.user);
    }
}

// Failures print the error box's text on stderr and nothing on stdout; the
// typed names are remembered all the same.
TEST_F(SignInCommandTest, FailuresPrintTheErrorBoxText) {
    const QByteArray plain = QByteArray::fromStdString(sample::plainPassword);
    const struct {
        const char* what;
        std::string company, user;
        QByteArray input;
        QStringList more;
        std::string err;
    } cases[] = {
        {"unknown company",
         "Firma Necunoscuta",
         sample::plainUser,
         plain,
         {},
         "Companie inexistenta.\n"},
        {"trailing space in the company",
         sample::plainCompany + " ",
         sample::plainUser,
         plain,
         {},
         "Companie inexistenta.\n"},
        {"wrong password",
         sample::plainCompany,
         sample::plainUser,
         "Secret\n",
         {},
         "User, Password eronate.\n"},
        {"only one line break is removed",
         sample::plainCompany,
         sample::plainUser,
         plain + "\n\n",
         {},
         "User, Password eronate.\n"},
        {"a lone carriage return stays",
         sample::plainCompany,
         sample::plainUser,
         plain + "\r",
         {},
         "User, Password eronate.\n"},
        {"application not enabled",
         sample::plainCompany,
         sample::plainUser,
         plain,
         {"--app-name", "Inactiva"},
         "Aplicatia Inactiva nu este disponibila.\n"},
        {"application not granted",
         sample::plainCompany,
         sample::ungrantedUser,
         QByteArray::fromStdString(sample::ungrantedPassword),
         {},
         "Aplicatia wtarvel nu este disponibila pentru user-ul Vasile.\n"},
        {"a message ending in a quotation mark gets no period",
         sample::plainCompany,
         sample::quoteEndingUser,
         QByteArray::fromStdString(sample::quoteEndingPassword),
         {},
         "Aplicatia wtarvel nu este disponibila pentru user-ul Ana\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(loginFile);
        const CliResult result = signIn(c.company, c.user, c.input, c.more);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
        expectRemembered(loginFile, c.company, c.user);
    }
}

#ifndef _WIN32
// No password at all, from an empty or a closed standard input, is said to
// be so, as is a standard input that cannot be read; the sign-in stops
// there: nothing is remembered.
TEST_F(SignInCommandTest, NoPasswordRead) {
    const std::string none = "No password was given on standard input.\n";
    const struct {
        const char* what;
        std::function<void(QProcess&)> setUp;
        std::string err;
    } cases[] = {
        {"empty standard input", {}, none},
        {"no standard input", withoutStream(0), none},
        {"a folder as standard input",
         [](QProcess& process) { process.setStandardInputFile(QStringLiteral("/")); },
         "Cannot read the password from standard input: Is a directory.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CliResult result =
            runCli({"--config", config, "sign-in", "--company", q(sample::plainCompany), "--user",
                    q(sample::plainUser), "--login-file", loginFile},
                   {}, environment(), c.setUp);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
        EXPECT_FALSE(QFile::exists(loginFile));
    }
}
#endif

// Without --config and --login-file: the settings and the remembered login
// under the roaming application-data folder.
TEST_F(SignInCommandTest, DefaultPlaces) {
    QDir(home.path()).mkpath(QStringLiteral("wtarvel"));
    writeFile(home.filePath(QStringLiteral("wtarvel/wtarvel.ini")),
              settingsIni(pgTestServer()->port));
    const CliResult result =
        runCli({"sign-in", "--company", q(sample::shaCompany), "--user", q(sample::shaUser)},
               QByteArray::fromStdString(sample::shaPassword + "\n"), environment());
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, shaOutput());
    EXPECT_EQ(result.err, "");
    expectRemembered(home.filePath(QStringLiteral("TezVorsk.json")), sample::shaCompany,
                     sample::shaUser);
}

// Without a user's file the machine's settings alone are used.
TEST_F(SignInCommandTest, MachineSettingsAlone) {
    QDir(home.path()).mkpath(QStringLiteral("machine/wtarvel"));
    writeFile(home.filePath(QStringLiteral("machine/wtarvel/wtarvel.ini")),
              settingsIni(pgTestServer()->port));
    const CliResult result =
        runCli({"sign-in", "--company", q(sample::shaCompany), "--user", q(sample::shaUser),
                "--login-file", loginFile},
               QByteArray::fromStdString(sample::shaPassword + "\n"), environment());
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, shaOutput());
    EXPECT_EQ(result.err, "");
}

// --config stands anywhere on the command line, the last one counting; the
// value of another option is never taken for it.
TEST_F(SignInCommandTest, ConfigAnywhere) {
    const QString missing = home.filePath(QStringLiteral("missing.ini"));
    const QStringList company = {"--company", q(sample::shaCompany)};
    const QStringList user = {"--user", q(sample::shaUser), "--login-file", loginFile};
    const struct {
        const char* what;
        QStringList arguments;
        int exitCode;
        std::string out, err;
    } cases[] = {
        {"after the subcommand", QStringList{"sign-in", "--config", config} + company + user, 0,
         shaOutput(), ""},
        {"among its options",
         QStringList{"sign-in"} + company + QStringList{"--config", config} + user, 0, shaOutput(),
         ""},
        {"at the end", QStringList{"sign-in"} + company + user + QStringList{"--config", config}, 0,
         shaOutput(), ""},
        {"the last one counts",
         QStringList{"--config", missing, "sign-in"} + company + user +
             QStringList{"--config", config},
         0, shaOutput(), ""},
        {"the value of another option",
         QStringList{"--config", config, "sign-in", "--company", "--config"} + user, 1, "",
         "Companie inexistenta.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CliResult result =
            runCli(c.arguments, QByteArray::fromStdString(sample::shaPassword), environment());
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
    }
}

// Settings that cannot be used, and a registry server without TLS.
TEST_F(SignInCommandTest, UnreachableRegistry) {
    const QString noTls = home.filePath(QStringLiteral("notls.ini"));
    writeFile(noTls, settingsIni(pgTestServer()->portNoTls));
    const QString missing = home.filePath(QStringLiteral("missing.ini"));
    const struct {
        QStringList config;
        std::string err;
    } cases[] = {
        {{"--config", noTls},
         "connection to server at \"" + pgTestServer()->host + "\", port " +
             pgTestServer()->portNoTls +
             " failed: server does not support SSL, but SSL was required.\n"},
        {{"--config", missing},
         "Settings file \"" + missing.toStdString() + "\" does not exist.\n"},
        // No --config and neither the user's nor the machine's file.
        {{},
         "Settings files \"" + home.filePath(QStringLiteral("wtarvel/wtarvel.ini")).toStdString() +
             "\" and \"" +
             home.filePath(QStringLiteral("machine/wtarvel/wtarvel.ini")).toStdString() +
             "\" do not exist.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        const CliResult result =
            runCli(c.config + QStringList{"sign-in", "--company", q(sample::plainCompany), "--user",
                                          q(sample::plainUser), "--login-file", loginFile},
                   "secret\n", environment());
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
    }
}

// A connection made under a TLS mode that checks no certificate (the
// defaults, require and prefer) is warned about on stderr, naming its
// section, also when the sign-in then fails; the exit status stays. A
// connection that verifies its server against an authority that did not
// sign the server's certificate is refused.
TEST_F(SignInCommandTest, WarnsAboutServersNotVerified) {
    const std::string host = pgTestServer()->host;
    const std::string port = pgTestServer()->port;
    const std::string settingsStart = "[registry]\nhost=" + host + "\nport=" + port +
                                      "\n[service]\npassfile=" + pgTestServer()->passFile + "\n";
    const std::string verifiedBy = "sslmode=verify-full\nsslrootcert=";
    const std::string ours = verifiedBy + pgTestServer()->sslRootCert + "\n";
    const std::string other = verifiedBy + pgTestServer()->otherSslRootCert + "\n";
    const auto warning = [](const std::string& section) {
        return "the server's certificate was not verified: set sslmode=verify-full and "
               "sslrootcert in section [" +
               section + "] of the settings file\n";
    };
    const std::string refused = "connection to server at \"" + host + "\", port " + port +
                                " failed: SSL error: certificate verify failed.\n";
    const struct {
        const char* what;
        std::string settings;
        std::string password;
        int exitCode;
        std::string out, err;
    } cases[] = {
        {"the defaults", settingsStart, sample::shaPassword, 0, shaOutput(),
         warning("registry") + warning("company")},
        {"the defaults, explicitly",
         settingsStart + "[registry]\nsslmode=require\n[company]\nsslmode=prefer\n",
         sample::shaPassword, 0, shaOutput(), warning("registry") + warning("company")},
        {"the registry verified", settingsStart + "[registry]\n" + ours, sample::shaPassword, 0,
         shaOutput(), warning("company")},
        {"the company verified, its root certificate alone does not verify the registry",
         settingsStart + "[company]\n" + ours +
             "[registry]\nsslrootcert=" + pgTestServer()->sslRootCert + "\n",
         sample::shaPassword, 0, shaOutput(), warning("registry")},
        {"a wrong password", settingsStart, "wrong", 1, "",
         warning("registry") + warning("company") + "User, Password eronate.\n"},
        {"the company of an unknown authority",
         settingsStart + "[registry]\n" + ours + "[company]\n" + other, sample::shaPassword, 1, "",
         refused},
        {"the registry of an unknown authority: nothing connected",
         settingsStart + "[registry]\n" + other, sample::shaPassword, 1, "", refused},
    };
    const QString file = home.filePath(QStringLiteral("tls.ini"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(file, c.settings);
        const CliResult result =
            runCli({"--config", file, "sign-in", "--company", q(sample::shaCompany), "--user",
                    q(sample::shaUser), "--login-file", loginFile},
                   QByteArray::fromStdString(c.password), environment());
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
    }
}

// A remembered-login file that cannot be read is reported as the dialog
// reports it; the sign-in goes on and its save replaces the file.
TEST_F(SignInCommandTest, UnreadableRememberedLogin) {
    writeFile(loginFile, "{}");
    const CliResult result =
        signIn(sample::plainCompany, sample::plainUser, "secret\n", {"--app-name", "wTarvel"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, plainOutput());
    EXPECT_EQ(result.err, "[wTarvel][Storage]-712. Cannot read [Manager] object.\n");
    expectRemembered(loginFile, sample::plainCompany, sample::plainUser);
}

TEST_F(SignInCommandTest, WrongUsage) {
    const struct {
        QStringList arguments;
        const char* message;
    } cases[] = {
        {{"sign-in"}, "option --company is required"},
        {{"sign-in", "--company", "x"}, "option --user is required"},
        {{"sign-in", "--user", "x"}, "option --company is required"},
        {{"sign-in", "--company", "x", "--user", "y", "extra"}, "expected 0 argument(s), got 1"},
        {{"sign-in", "--company", "x", "--user", "y", "--password", "z"},
         "unknown option --password"},
        {{"sign-in", "--company", "x", "--user"}, "option --user needs a value"},
        {{"sign-in", "--company", "x", "--user", "y", "--config"}, "option --config needs a value"},
        {{"sign-in", "--company", "x", "--user", "y", "--company", "z"},
         "option --company may be given only once"},
        {{"sign-in", "--company", "x", "--user", "y", "--login-file", "a", "--login-file", "a"},
         "option --login-file may be given only once"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const CliResult result = runCli(c.arguments, "secret\n", environment());
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, std::string("wtarvel-cli sign-in: ") + c.message + "\n" + usage);
    }
    EXPECT_FALSE(QFile::exists(loginFile));

    // Without a subcommand: --config alone, and --config taking the
    // subcommand's name for its file.
    const struct {
        QStringList arguments;
        std::string err;
    } general[] = {
        {{"--config"}, "wtarvel-cli: option --config needs a value\n"},
        {{"--config", "sign-in", "--company", "x", "--user", "y"},
         "wtarvel-cli: unknown command --company\n"},
    };
    for (const auto& c : general) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const CliResult result = runCli(c.arguments, {}, environment());
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(
            result.err.starts_with(c.err + "usage: wtarvel-cli [--config FILE] COMMAND ARGS...\n"))
            << result.err;
    }
}

} // namespace
