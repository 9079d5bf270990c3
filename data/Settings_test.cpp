#include "data/DataError.h"
#include "data/Settings.h"
#include "tests/support/ScopedEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <string>

using namespace wtarvel;
using wtarvel::test::ScopedEnv;

namespace {

QString writeFile(const QTemporaryDir& dir, const QByteArray& content) {
    const QString path = dir.filePath(QStringLiteral("wtarvel.ini"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    return path;
}

// The file is the settings example of the design notes, as written there.
const QByteArray designExample = R"([registry]
host=db.example.org     ; required
port=5432               ; optional, default 5432
sslmode=require         ; optional, default require (libpq verifies the CA when a root certificate is installed)
[company]
sslmode=prefer          ; optional, default prefer
[service]
passfile=/path/to/pgpass ; optional; default: libpq's own (PGPASSFILE or ~/.pgpass)
)";

} // namespace

TEST(Settings, RefusesBadFilesNamingFileAndKey) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* content;
        const char* problem; // after: Settings file "<path>":
    } cases[] = {
        {"", R"(key "host" in section [registry] is missing)"},
        {"[registry]\nport=5432\n", R"(key "host" in section [registry] is missing)"},
        {"[company]\nhost=db\n", R"(key "host" in section [registry] is missing)"},
        {"[registry]\nhost=\n", R"(key "host" in section [registry] is empty)"},
        {"[registry]\nhost=   ; nothing\n", R"(key "host" in section [registry] is empty)"},
        {"[registry]\nhost=db\nport=abc\n",
         R"(key "port" in section [registry] is "abc", not a port number from 1 to 65535)"},
        {"[registry]\nhost=db\nport=0\n",
         R"(key "port" in section [registry] is "0", not a port number from 1 to 65535)"},
        {"[registry]\nhost=db\nport=65536\n",
         R"(key "port" in section [registry] is "65536", not a port number from 1 to 65535)"},
        {"[registry]\nhost=db\nport=54 32\n",
         R"(key "port" in section [registry] is "54 32", not a port number from 1 to 65535)"},
        {"[registry]\nhost=db\nport=\n",
         R"(key "port" in section [registry] is "", not a port number from 1 to 65535)"},
        {"[registry]\nhost=db\nsslmode=requir\n",
         R"(key "sslmode" in section [registry] is "requir", not one of disable, allow, prefer, require, verify-ca, verify-full)"},
        {"[registry]\nhost=db\n[company]\nsslmode=tls\n",
         R"(key "sslmode" in section [company] is "tls", not one of disable, allow, prefer, require, verify-ca, verify-full)"},
        // 0 would be no bound at all.
        {"[registry]\nhost=db\n[company]\nlock_timeout_s=0\n",
         R"(key "lock_timeout_s" in section [company] is "0", not a whole number of seconds from 1 to 86400)"},
        {"[registry]\nhost=db\n[company]\nlock_timeout_s=-5\n",
         R"(key "lock_timeout_s" in section [company] is "-5", not a whole number of seconds from 1 to 86400)"},
        {"[registry]\nhost=db\n[company]\nlock_timeout_s=86401\n",
         R"(key "lock_timeout_s" in section [company] is "86401", not a whole number of seconds from 1 to 86400)"},
        {"[registry]\nhost=db\n[company]\nlock_timeout_s=1.5\n",
         R"(key "lock_timeout_s" in section [company] is "1.5", not a whole number of seconds from 1 to 86400)"},
        {"[registry]\nhost=db\n[company]\nlock_timeout_s=10s\n",
         R"(key "lock_timeout_s" in section [company] is "10s", not a whole number of seconds from 1 to 86400)"},
        {"[registry]\nhost=db\n[company]\nlock_timeout_s=\n",
         R"(key "lock_timeout_s" in section [company] is "", not a whole number of seconds from 1 to 86400)"},
        {"[registry]\nhost db\n", R"(line 2: expected "[section]" or "key=value")"},
        {"[registry]\n=db\n", R"(line 2: expected "[section]" or "key=value")"},
        {"[registry\nhost=db\n", R"(line 1: section header without "]")"},
    };
    for (const Case& c : cases) {
        const QString path = writeFile(dir, c.content);
        const std::string expected = "Settings file \"" + path.toStdString() + "\": " + c.problem;
        try {
            Settings::load(path);
            ADD_FAILURE() << "loaded: " << c.content;
        } catch (const SettingsError& e) {
            EXPECT_EQ(e.what(), expected) << c.content;
        }
    }
}

TEST(Settings, MissingFileOrFolderIsNamed) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("absent.ini"));
    try {
        Settings::load(path);
        FAIL() << "loaded a missing file";
    } catch (const SettingsError& e) {
        EXPECT_EQ(e.what(), "Settings file \"" + path.toStdString() + "\" does not exist");
    }
    try {
        Settings::load(dir.path());
        FAIL() << "loaded a folder";
    } catch (const SettingsError& e) {
        EXPECT_EQ(e.what(), "Settings file \"" + dir.path().toStdString() + "\" is not a file");
    }
}

TEST(Settings, DesignExampleWithInlineComments) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Settings settings = Settings::load(writeFile(dir, designExample));
    EXPECT_EQ(settings.registryHost, u"db.example.org");
    EXPECT_EQ(settings.registryPort, 5432);
    EXPECT_EQ(settings.registrySslMode, SslMode::Require);
    EXPECT_EQ(settings.companySslMode, SslMode::Prefer);
    EXPECT_EQ(settings.lockTimeoutSeconds, 10);
    EXPECT_EQ(settings.passFile, u"/path/to/pgpass");
    EXPECT_EQ(settings.filePaths, QStringList{dir.filePath(QStringLiteral("wtarvel.ini"))});
}

TEST(Settings, DefaultsAndSpellings) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        QByteArray content;
        const char* host;
        int port;
        SslMode registry;
        SslMode company;
        int lockTimeout;
        QString passFile; // relative: to the folder of the settings file
    } cases[] = {
        {"[registry]\nhost=db\n", "db", 5432, SslMode::Require, SslMode::Prefer, 10, QString()},
        // names ignore case; comment lines; later keys win; empty passfile is no passfile
        {"; wTarvel\n# settings\n[Registry]\nHOST=first\nHost=db.example.org\nPORT=6543\n"
         "SslMode=Verify-Full\n[COMPANY]\nsslmode=require\nLock_Timeout_S=3 ; seconds\n"
         "[service]\npassfile=\n[other]\nx=y\n",
         "db.example.org", 6543, SslMode::VerifyFull, SslMode::Require, 3, QString()},
        // byte-order mark, CRLF line ends, blanks around names and values
        {"\xEF\xBB\xBF[registry]\r\n  host =  db  \r\n\tport\t=\t5433\t\r\n[company]\r\n"
         "lock_timeout_s = 86400\r\n",
         "db", 5433, SslMode::Require, SslMode::Prefer, 86400, QString()},
        // a ';' or '#' not after a blank belongs to the value
        {"[registry]\nhost=db#1\n[service]\npassfile=/etc/a;b#c ;comment\n", "db#1", 5432,
         SslMode::Require, SslMode::Prefer, 10, QStringLiteral("/etc/a;b#c")},
        {"[registry]\nhost=db\n[service]\npassfile=keys/pgpass\n[company]\nlock_timeout_s=1\n",
         "db", 5432, SslMode::Require, SslMode::Prefer, 1, QStringLiteral("keys/pgpass")},
        {"[registry]\nhost=db\n[service]\npassfile=../pgpass\n", "db", 5432, SslMode::Require,
         SslMode::Prefer, 10, QStringLiteral("../pgpass")},
    };
    for (const Case& c : cases) {
        const Settings settings = Settings::load(writeFile(dir, c.content));
        EXPECT_EQ(settings.registryHost.toStdString(), c.host) << c.content.constData();
        EXPECT_EQ(settings.registryPort, c.port) << c.content.constData();
        EXPECT_EQ(settings.registrySslMode, c.registry) << c.content.constData();
        EXPECT_EQ(settings.companySslMode, c.company) << c.content.constData();
        EXPECT_EQ(settings.lockTimeoutSeconds, c.lockTimeout) << c.content.constData();
        const QString expectedPassFile =
            c.passFile.isEmpty() || c.passFile.startsWith(u'/')
                ? c.passFile
                : QDir::cleanPath(QDir(dir.path()).filePath(c.passFile));
        EXPECT_EQ(settings.passFile, expectedPassFile) << c.content.constData();
    }
}

TEST(Settings, DefaultFileIsUnderRoamingAppData) {
    const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/srv/conf");
    const QString path = Settings::defaultFilePath();
    if (wasSet)
        qputenv("XDG_CONFIG_HOME", old);
    else
        qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(path, u"/srv/conf/wtarvel/wtarvel.ini");
}

namespace {

void writeTo(const QString& path, const QByteArray& content) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// The user's and the machine's files as given; a null text leaves that file
// absent.
void writeLayers(const QString& user, const QByteArray& userText, const QString& system,
                 const QByteArray& systemText) {
    QFile::remove(user);
    QFile::remove(system);
    if (!userText.isNull())
        writeTo(user, userText);
    if (!systemText.isNull())
        writeTo(system, systemText);
}

} // namespace

// The user's file over the machine's, key by key; either alone is enough.
TEST(Settings, UserFileWinsKeyByKeyOverTheSystemFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString user = dir.filePath(QStringLiteral("user/wtarvel.ini"));
    const QString system = dir.filePath(QStringLiteral("system/wtarvel.ini"));
    const QByteArray absent; // no file at all
    struct Case {
        const char* name;
        QByteArray user;
        QByteArray system;
        const char* host;
        int port;
        int lockTimeout;
        QString passFile;
        QStringList read;
    } cases[] = {
        {"system only", absent, "[registry]\nhost=sys\nport=6000\n", "sys", 6000, 10, {}, {system}},
        {"user only",
         "[registry]\nhost=usr\n[company]\nlock_timeout_s=4\n",
         absent,
         "usr",
         5432,
         4,
         {},
         {user}},
        // host in both: the user's; port only in the system file; the lock
        // time-out only in the user's
        {"both", "[registry]\nhost=usr\n[company]\nlock_timeout_s=4\n",
         "[registry]\nhost=sys\nport=6000\n[service]\npassfile=pgpass\n", "usr", 6000, 4,
         dir.filePath(QStringLiteral("system/pgpass")), QStringList{user, system}},
        // a relative password file is taken from the folder of its own file
        {"both, password file in the user's", "[service]\npassfile=keys/pgpass\n",
         "[registry]\nhost=sys\n[service]\npassfile=/srv/pgpass\n", "sys", 5432, 10,
         dir.filePath(QStringLiteral("user/keys/pgpass")), QStringList{user, system}},
        // names ignore case in either file, so they meet key by key
        {"both, spelt apart",
         "[REGISTRY]\nPort=7000\n",
         "[registry]\nhost=sys\nport=6000\n",
         "sys",
         7000,
         10,
         {},
         QStringList{user, system}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeLayers(user, c.user, system, c.system);
        const Settings settings = Settings::loadLayered(user, system);
        EXPECT_EQ(settings.registryHost.toStdString(), c.host);
        EXPECT_EQ(settings.registryPort, c.port);
        EXPECT_EQ(settings.lockTimeoutSeconds, c.lockTimeout);
        EXPECT_EQ(settings.passFile, c.passFile);
        EXPECT_EQ(settings.filePaths, c.read);
    }
}

// Errors name the file a bad value comes from, every file read for a
// missing key, and both places when neither file exists.
TEST(Settings, LayeredErrorsNameTheirFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString user = dir.filePath(QStringLiteral("user/wtarvel.ini"));
    const QString system = dir.filePath(QStringLiteral("system/wtarvel.ini"));
    const std::string u = user.toStdString();
    const std::string s = system.toStdString();
    const QByteArray absent;
    struct Case {
        QByteArray user;
        QByteArray system;
        std::string error;
    } cases[] = {
        {absent, absent, "Settings files \"" + u + "\" and \"" + s + "\" do not exist"},
        {"[registry]\nport=1\n", "[company]\nsslmode=prefer\n",
         "Settings files \"" + u + "\" and \"" + s +
             "\": key \"host\" in section [registry] is missing"},
        {absent, "[registry]\nport=1\n",
         "Settings file \"" + s + "\": key \"host\" in section [registry] is missing"},
        {"[registry]\nport=1\n", absent,
         "Settings file \"" + u + "\": key \"host\" in section [registry] is missing"},
        {"[registry]\nport=x\n", "[registry]\nhost=db\n",
         "Settings file \"" + u +
             "\": key \"port\" in section [registry] is \"x\", not a port number from 1 to 65535"},
        {"[registry]\nhost=db\n", "[company]\nlock_timeout_s=0\n",
         "Settings file \"" + s +
             "\": key \"lock_timeout_s\" in section [company] is \"0\", not a whole number of "
             "seconds from 1 to 86400"},
        // the user's value hides the machine's bad one
        {"[registry]\nhost=db\nport=5433\n", "[registry]\nport=x\n", ""},
        {"[registry]\nhost=db\n", "[registry\n",
         "Settings file \"" + s + "\": line 1: section header without \"]\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        writeLayers(user, c.user, system, c.system);
        try {
            Settings::loadLayered(user, system);
            EXPECT_EQ(c.error, "");
        } catch (const SettingsError& e) {
            EXPECT_EQ(e.what(), c.error);
        }
    }
}

// "~/" in a password file's path is the user's home folder, in any file.
TEST(Settings, PassFileUnderTheHomeFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ScopedEnv home("HOME", "/home/ana");
    const QString user = dir.filePath(QStringLiteral("user/wtarvel.ini"));
    const QString system = dir.filePath(QStringLiteral("system/wtarvel.ini"));
    writeTo(system, "[registry]\nhost=db\n[service]\npassfile=~/.wtarvel/pgpass\n");
    const QString fromSystem = Settings::loadLayered(user, system).passFile;
    writeTo(user, "[service]\npassfile=~/keys/../pgpass\n");
    const QString fromUser = Settings::loadLayered(user, system).passFile;
    writeTo(user, "[registry]\nhost=db\n[service]\npassfile=~not-home\n");
    const QString notHome = Settings::load(user).passFile;
    EXPECT_EQ(fromSystem, u"/home/ana/.wtarvel/pgpass");
    EXPECT_EQ(fromUser, u"/home/ana/pgpass");
    EXPECT_EQ(notHome, dir.filePath(QStringLiteral("user/~not-home")));
}

// The root certificates of both connections are paths resolved as the
// password file's: "~/" in the home folder, a relative path from the folder of
// the file that holds it (the user's or the machine's), empty is none.
TEST(Settings, SslRootCertsAreResolvedAsThePasswordFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ScopedEnv home("HOME", "/home/ana");
    const QString user = dir.filePath(QStringLiteral("user/wtarvel.ini"));
    const QString system = dir.filePath(QStringLiteral("system/wtarvel.ini"));
    const QByteArray absent;
    const struct {
        const char* what;
        QByteArray user;
        QByteArray system;
        QString registry;
        QString company;
    } cases[] = {
        {"neither set", absent, "[registry]\nhost=db\n", {}, {}},
        {"absolute and under the home folder", absent,
         "[registry]\nhost=db\nsslrootcert=/etc/ssl/ca.crt\n[company]\nSSLROOTCERT=~/ca.crt\n",
         QStringLiteral("/etc/ssl/ca.crt"), QStringLiteral("/home/ana/ca.crt")},
        {"relative, each from its own file", "[company]\nsslrootcert=certs/../company.crt\n",
         "[registry]\nhost=db\nsslrootcert=registry.crt\n[company]\nsslrootcert=/x.crt\n",
         dir.filePath(QStringLiteral("system/registry.crt")),
         dir.filePath(QStringLiteral("user/company.crt"))},
        {"empty in the user's file is none",
         "[registry]\nsslrootcert=\n",
         "[registry]\nhost=db\nsslrootcert=registry.crt\n",
         {},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeLayers(user, c.user, system, c.system);
        const Settings settings = Settings::loadLayered(user, system);
        EXPECT_EQ(settings.registrySslRootCert, c.registry);
        EXPECT_EQ(settings.companySslRootCert, c.company);
    }
}

TEST(Settings, SystemFileIsUnderTheSystemSettingsFolder) {
    const bool wasSet = qEnvironmentVariableIsSet("WTARVEL_SYSTEM_CONFIG");
    const QByteArray old = qgetenv("WTARVEL_SYSTEM_CONFIG");
    qunsetenv("WTARVEL_SYSTEM_CONFIG");
    const QString real = Settings::systemFilePath();
    qputenv("WTARVEL_SYSTEM_CONFIG", "/srv/machine");
    const QString overridden = Settings::systemFilePath();
    if (wasSet)
        qputenv("WTARVEL_SYSTEM_CONFIG", old);
    else
        qunsetenv("WTARVEL_SYSTEM_CONFIG");
    EXPECT_EQ(real, u"/etc/wtarvel/wtarvel.ini");
    EXPECT_EQ(overridden, u"/srv/machine/wtarvel/wtarvel.ini");
}

// company/statement_timeout_s: whole seconds from 1 to 86400, as the lock
// time-out; company/idle_release_s from 0 (released after every statement).
TEST(Settings, CompanySeconds) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        std::string key;
        int Settings::*seconds;
        int fallback;
        int least;
    } keys[] = {
        {"statement_timeout_s", &Settings::statementTimeoutSeconds, 120, 1},
        {"idle_release_s", &Settings::idleReleaseSeconds, 60, 0},
    };
    for (const auto& k : keys) {
        const std::string least = std::to_string(k.least);
        const std::string upper = QByteArray::fromStdString(k.key).toUpper().toStdString();
        const struct {
            std::string company;        // the [company] section's lines
            std::optional<int> seconds; // taken; nullopt: refused
            std::string refused;        // the value named when refused
        } cases[] = {
            {"", k.fallback, ""},
            {k.key + "=" + least + "\n", k.least, ""},
            {upper + " = 86400 ; a day\n", 86400, ""},
            {k.key + "=5\n" + k.key + "=30\n", 30, ""},
            {k.key + "=" + std::to_string(k.least - 1) + "\n", std::nullopt,
             std::to_string(k.least - 1)},
            {k.key + "=-5\n", std::nullopt, "-5"},
            {k.key + "=86401\n", std::nullopt, "86401"},
            {k.key + "=2.5\n", std::nullopt, "2.5"},
            {k.key + "=2min\n", std::nullopt, "2min"},
            {k.key + "=\n", std::nullopt, ""},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.company);
            const QString path = writeFile(dir, QByteArray("[registry]\nhost=db\n[company]\n") +
                                                    QByteArray::fromStdString(c.company));
            if (c.seconds) {
                EXPECT_EQ(Settings::load(path).*k.seconds, *c.seconds);
                continue;
            }
            try {
                Settings::load(path);
                ADD_FAILURE() << "loaded";
            } catch (const SettingsError& e) {
                EXPECT_EQ(e.what(),
                          "Settings file \"" + QDir::toNativeSeparators(path).toStdString() +
                              "\": key \"" + k.key + "\" in section [company] is \"" + c.refused +
                              "\", not a whole number of seconds from " + least + " to 86400");
            }
        }
    }
}
