#include "login/LoginTestDocuments.h"
#include "tests/support/CliProcess.h"
#include "tests/support/QtFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

using namespace wtarvel::test;

namespace {

const char* const usage =
    "usage: wtarvel-cli login-file show FILE | login-file set FILE [--company TEXT] "
    "[--username TEXT]\n";

// Each step types into the boxes (nothing for an option left out) and saves;
// show then prints the current row.
TEST(LoginFileCommand, SetThenShow) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("TezVorsk.json"));
    const struct {
        QStringList options;
        const char* shown;
        long long savePoint;
    } steps[] = {
        {{"--company", "Acme SRL"}, "company=Acme SRL\nusername=\n", 1},
        {{"--username", "ana"}, "company=Acme SRL\nusername=ana\n", 2},
        {{}, "company=Acme SRL\nusername=ana\n", 2},
        {{"--username", "ana"}, "company=Acme SRL\nusername=ana\n", 2},
        {{"--company", "Firmă \"Ș\" \\ / --x", "--username", "--ion"},
         "company=Firmă \"Ș\" \\ / --x\nusername=--ion\n",
         3},
        {{"--company", ""}, "company=\nusername=--ion\n", 4},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.shown);
        const CliResult set = runCli(QStringList{"login-file", "set", path} + step.options);
        EXPECT_EQ(set.exitCode, 0);
        EXPECT_EQ(set.out, "");
        EXPECT_EQ(set.err, "");
        const CliResult shown = runCli({"login-file", "show", path});
        EXPECT_EQ(shown.exitCode, 0);
        EXPECT_EQ(shown.out, step.shown);
        EXPECT_EQ(shown.err, "");
        EXPECT_TRUE(
            readFile(path).contains("\"SavePoint\":" + QByteArray::number(step.savePoint) + ","));
    }
}

// The file the first set writes, byte for byte as the Login button would.
TEST(LoginFileCommand, SetWritesTheDialogsDocument) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("TezVorsk.json"));
    EXPECT_EQ(
        runCli({"login-file", "set", path, "--company", "Acme", "--username", "a/b"}).exitCode, 0);
    EXPECT_EQ(readFile(path),
              loginDocument(R"({"RowID":0,"Original":{"company":"Acme","username":"a\/b"}})", 1));

    // Nothing typed into an empty table: no row at all.
    const QString empty = dir.filePath(QStringLiteral("empty.json"));
    EXPECT_EQ(runCli({"login-file", "set", empty}).exitCode, 0);
    EXPECT_EQ(readFile(empty), loginDocument("", 0));
    EXPECT_EQ(runCli({"login-file", "show", empty}).out, "company=\nusername=\n");
}

// Errors as the error box shows them: the loader's or the file system's
// message, with the closing period.
TEST(LoginFileCommand, Errors) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString emptyFile = dir.filePath(QStringLiteral("empty.json"));
    writeFile(emptyFile, "");
    const QString bomOnly = dir.filePath(QStringLiteral("bom.json"));
    writeFile(bomOnly, "\xEF\xBB\xBF");
    const QString missing = dir.filePath(QStringLiteral("missing.json"));
    const QString inMissingFolder = dir.filePath(QStringLiteral("no/TezVorsk.json"));
    const struct {
        QStringList arguments;
        std::string err;
    } cases[] = {
        {{"login-file", "show", emptyFile},
         "[wTarvel][Storage]-719. Invalid JSON storage format. Position [0].\n"},
        {{"login-file", "show", bomOnly},
         "[wTarvel][Storage]-719. Invalid JSON storage format. Position [3].\n"},
        {{"login-file", "show", missing},
         "Cannot open file \"" + missing.toStdString() + "\". No such file or directory.\n"},
        {{"login-file", "set", emptyFile, "--company", "x"},
         "[wTarvel][Storage]-719. Invalid JSON storage format. Position [0].\n"},
        {{"login-file", "set", inMissingFolder, "--company", "x"},
         "Cannot create file \"" + inMissingFolder.toStdString() +
             "\". No such file or directory.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const CliResult result = runCli(c.arguments);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
    }
    // A failed load leaves the file as it was.
    EXPECT_EQ(readFile(emptyFile), QByteArray());
    EXPECT_FALSE(QFile::exists(inMissingFolder));
}

#ifndef _WIN32
// A pipe nobody writes to in place of the file: show and set say so at once
// instead of waiting for a writer, and the pipe stays a pipe.
TEST(LoginFileCommand, PipeIsRefusedWithoutWaiting) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("TezVorsk.json"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QStringList& arguments :
         {QStringList{"login-file", "show", fifo}, QStringList{"login-file", "set", fifo}}) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        QProcess process;
        process.start(QStringLiteral(WTARVEL_CLI), arguments);
        process.closeWriteChannel();
        if (!process.waitForFinished(20000)) {
            process.kill();
            process.waitForFinished();
            FAIL() << "still waiting on the pipe";
        }
        EXPECT_EQ(process.exitCode(), 1);
        EXPECT_EQ(process.readAllStandardError().toStdString(),
                  "Cannot open file \"" + fifo.toStdString() + "\". Not a regular file.\n");
    }
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

// A result that cannot be written to standard output is an error: exit 1
// with the system's reason on stderr.
TEST(LoginFileCommand, ResultThatCannotBeWritten) {
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("TezVorsk.json"));
    ASSERT_EQ(runCli({"login-file", "set", path, "--company", "Acme"}).exitCode, 0);
    const struct {
        const char* what;
        std::function<void(QProcess&)> setUp;
        std::string err;
    } cases[] = {
        {"a full disk", outputTo(QStringLiteral("/dev/full")),
         "Cannot write to standard output: No space left on device.\n"},
        {"no standard output", withoutStream(1),
         "Cannot write to standard output: Bad file descriptor.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CliResult result = runCli({"login-file", "show", path}, {}, {}, c.setUp);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, c.err);
    }
}
#endif

TEST(LoginFileCommand, WrongUsage) {
    const struct {
        QStringList arguments;
        const char* message;
    } cases[] = {
        {{"login-file"}, "expected show or set"},
        {{"login-file", "list", "f"}, "unknown action list, expected show or set"},
        {{"login-file", "show"}, "expected 1 argument(s), got 0"},
        {{"login-file", "show", "a", "b"}, "expected 1 argument(s), got 2"},
        {{"login-file", "show", "a", "--company", "x"}, "unknown option --company"},
        {{"login-file", "set", "--company", "x"}, "expected 1 argument(s), got 0"},
        {{"login-file", "set", "f", "--user", "x"}, "unknown option --user"},
        {{"login-file", "set", "f", "--company"}, "option --company needs a value"},
        {{"login-file", "set", "f", "--company", "a", "--company", "b"},
         "option --company may be given only once"},
        {{"login-file", "set", "f", "--username", "a", "--company", "b", "--username", "a"},
         "option --username may be given only once"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const CliResult result = runCli(c.arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, std::string("wtarvel-cli login-file: ") + c.message + "\n" + usage);
    }
}

} // namespace
