/*
 * Drives LoginTable the way the dialog does, loading, typing and saving, and compares the file
 * byte for byte with documents built by loginDocument from the rows and the save point. The first
 * tests follow the row through insert, edit, unchanged save and the counter limits. The later ones
 * cover what the boxes are told, failed loads, and saves that must leave the old file alone.
 * Pipes, links, modes and the file-size limit are real ones from the operating system, so those
 * tests are built only where the platform has them. A second LoginTable often reads the file back,
 * to show that the result does not depend on the first one's memory.
 */
#include "login/JsonStorageError.h"
#include "login/LoginTable.h"
#include "login/LoginTableError.h"
#include "login/LoginTestDocuments.h"
#include "tests/support/QtFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace wtarvel;
using namespace wtarvel::test;

namespace {

// Each test gets a fixture of its own, and so a new empty folder, which QTemporaryDir removes with
// its contents at the end.
class LoginTableTest : public testing::Test {
  protected:
    QString path() const { return dir_.filePath(QStringLiteral("TezVorsk.json")); }
    // Hidden entries are listed too, so a temporary file with a leading dot would show up in the
    // comparisons.
    QStringList folderEntries() const {
        return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir dir_;
};

// The row as it stands after a first insert. It has no RowPriorState or RowState member, as the
// writer puts neither out for a Detached prior state and an Unchanged state.
const std::string Typed = R"({"RowID":0,"Original":{"company":"Acme SRL","username":"ion"}})";

// The rows of the lifecycle: what the file holds after each press of Login.

TEST_F(LoginTableTest, NoFileNothingTypedWritesNoRowAndNoSavePoint) {
    LoginTable table;
    // False tells that no file was read; the table is opened all the same, ready for typing.
    EXPECT_FALSE(table.loadIfExists(path()));
    EXPECT_TRUE(table.isOpen());
    EXPECT_EQ(table.company(), std::nullopt);
    table.SaveToFile(path());
    EXPECT_EQ(readFile(path()), loginDocument("", 0));

    // Loading it shows two empty boxes.
    LoginTable again;
    EXPECT_TRUE(again.loadIfExists(path()));
    EXPECT_EQ(again.rowCount(), 0);
    EXPECT_EQ(again.company(), std::nullopt);
    EXPECT_EQ(again.username(), std::nullopt);
}

TEST_F(LoginTableTest, NoFileTextTypedInsertsRowZeroAndCommitsIt) {
    LoginTable table;
    table.loadIfExists(path());
    // Keystroke by keystroke, as the bound box reports its text.
    for (const char* text : {"A", "Ac", "Acme", "Acme SRL"})
        table.setCompany(QString::fromLatin1(text));
    // Five calls in all make one pending insert: the first switches to Insert and the others just
    // change the buffer, so the save point below is 1 and not 5.
    table.setUsername(QStringLiteral("ion"));
    EXPECT_TRUE(table.isEditing());
    // The new row is still in the buffer and joins the table when it is posted.
    EXPECT_EQ(table.rowCount(), 0);
    EXPECT_EQ(table.company(), QStringLiteral("Acme SRL"));

    table.SaveToFile(path());
    EXPECT_EQ(readFile(path()), loginDocument(Typed, 1));
    EXPECT_FALSE(table.isEditing());
    EXPECT_EQ(table.rowCount(), 1);
    EXPECT_EQ(table.savePoint(), 1);
    // Posting adds one journal entry and the commit right after removes it, which leaves the save
    // point as its only trace in the journal.
    EXPECT_TRUE(table.tableSet().journal.changes.empty());
}

TEST_F(LoginTableTest, LoadedRowEditedBecomesModifiedWithPriorStateUnchanged) {
    writeFile(path(), loginDocument(Typed, 1));
    LoginTable table;
    EXPECT_TRUE(table.loadIfExists(path()));
    EXPECT_EQ(table.company(), QStringLiteral("Acme SRL"));
    EXPECT_EQ(table.username(), QStringLiteral("ion"));

    // The row goes from Unchanged to Modified and back to Unchanged within the save. What remains
    // in the file is the prior state and a save point raised from 1 to 2.
    table.setUsername(QStringLiteral("maria"));
    table.SaveToFile(path());
    EXPECT_EQ(readFile(path()),
              loginDocument(R"({"RowID":0,"RowPriorState":"Unchanged",)"
                            R"("Original":{"company":"Acme SRL","username":"maria"}})",
                            2));
}

TEST_F(LoginTableTest, LoadedAndUnchangedIsWrittenAgainUnchanged) {
    // Members this tool never changes ride along too.
    QByteArray stored = loginDocument(R"({"RowID":7,"RowPriorState":"Unchanged",)"
                                      R"("Original":{"company":"c","username":""}})",
                                      41);
    stored.replace(R"("MinimumCapacity":50)", R"("Locale":1048,"MinimumCapacity":50)");
    writeFile(path(), stored);
    LoginTable table;
    table.loadIfExists(path());
    table.setCompany(QStringLiteral("c")); // what the box already shows
    // The stored username is an empty text and a null QString compares equal to it, so no edit
    // begins and the save point stays at 41.
    table.setUsername(QString());
    EXPECT_FALSE(table.isEditing());
    table.SaveToFile(path());
    EXPECT_EQ(readFile(path()), stored);
}

TEST_F(LoginTableTest, OnlyCompanyTypedLeavesUsernameNull) {
    LoginTable table;
    table.loadIfExists(path());
    // An insert starts with every column null, so the box left alone gives a missing member rather
    // than an empty text.
    table.setCompany(QStringLiteral("Acme"));
    table.SaveToFile(path());
    EXPECT_EQ(readFile(path()), loginDocument(R"({"RowID":0,"Original":{"company":"Acme"}})", 1));

    LoginTable again;
    again.loadIfExists(path());
    EXPECT_EQ(again.company(), QStringLiteral("Acme"));
    EXPECT_EQ(again.username(), std::nullopt);
}

TEST_F(LoginTableTest, ClearedBoxIsAnEmptyTextNotNull) {
    writeFile(path(), loginDocument(Typed, 1));
    LoginTable table;
    table.loadIfExists(path());
    // The row holds "ion", so the empty text is a real change. It is stored as a value, and the
    // member is written as "" instead of being left out.
    table.setUsername(QString());
    table.SaveToFile(path());
    EXPECT_EQ(readFile(path()), loginDocument(R"({"RowID":0,"RowPriorState":"Unchanged",)"
                                              R"("Original":{"company":"Acme SRL","username":""}})",
                                              2));
}

TEST_F(LoginTableTest, SavePointGrowsByOneForEveryPressWithChanges) {
    LoginTable table;
    table.loadIfExists(path());
    // A null pointer stands for a press with nothing typed. The second "b" equals what the box
    // shows, so it adds nothing either, and five presses give the counts 1, 1, 2, 2, 3.
    const std::vector<std::pair<const char*, std::int64_t>> presses{
        {"a", 1}, {nullptr, 1}, {"b", 2}, {"b", 2}, {"c", 3}};
    for (const auto& [typed, savePoint] : presses) {
        if (typed)
            table.setCompany(QString::fromLatin1(typed));
        table.SaveToFile(path());
        EXPECT_EQ(table.savePoint(), savePoint) << (typed ? typed : "(nothing)");
        // And a later showing of the dialog starts from the file.
        LoginTable shown;
        shown.loadIfExists(path());
        EXPECT_EQ(shown.savePoint(), savePoint);
    }
    // Typing and then typing back is an edit nonetheless.
    table.setCompany(QStringLiteral("cd"));
    // This call is compared with the pending "cd", not with the stored "c". The edit therefore
    // stays pending and the counter goes from 3 to 4, although the row ends up with the same text.
    table.setCompany(QStringLiteral("c"));
    table.SaveToFile(path());
    EXPECT_EQ(table.savePoint(), 4);
}

// A file may carry the largest 64-bit values: the change counter stops
// there, and a new row takes the lowest free id when one past the largest
// does not fit, rather than either wrapping round.
TEST_F(LoginTableTest, CountersAtTheLargestValueDoNotWrap) {
    const std::string max = "9223372036854775807";
    // An edit needs no new id, so the first case tests the counter alone. With just the largest id
    // taken, the new row gets 0; with 0 taken as well, it gets 1. In the last case one past the
    // largest id still fits, so the row takes the largest value itself, and the counter reaches
    // its limit in the same save.
    const struct {
        const char* what;
        std::string rows;
        std::string savePoint;
        std::string written; // rows after typing "new" into the company box
        std::string writtenSavePoint;
    } cases[] = {
        {"edited row at the largest id, counter at the largest",
         R"({"RowID":)" + max + R"(,"Original":{"company":"a"}})", max,
         R"({"RowID":)" + max + R"(,"RowPriorState":"Unchanged","Original":{"company":"new"}})",
         max},
        {"deleted row at the largest id",
         R"({"RowID":)" + max + R"(,"RowState":"Deleted","Original":{"company":"a"}})", "5",
         R"({"RowID":)" + max +
             R"(,"RowState":"Deleted","Original":{"company":"a"}},)"
             R"({"RowID":0,"Original":{"company":"new"}})",
         "6"},
        {"ids 0 and the largest taken",
         R"({"RowID":0,"RowState":"Deleted"},{"RowID":)" + max + R"(,"RowState":"Deleted"})", "5",
         R"({"RowID":0,"RowState":"Deleted"},{"RowID":)" + max +
             R"(,"RowState":"Deleted"},{"RowID":1,"Original":{"company":"new"}})",
         "6"},
        {"one less than the largest", R"({"RowID":9223372036854775806,"RowState":"Deleted"})",
         "9223372036854775806",
         R"({"RowID":9223372036854775806,"RowState":"Deleted"},{"RowID":)" + max +
             R"(,"Original":{"company":"new"}})",
         max},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The largest value fits a long long exactly, so std::stoll converts it without throwing.
        writeFile(path(), loginDocument(c.rows, std::stoll(c.savePoint)));
        LoginTable table;
        table.loadIfExists(path());
        table.setCompany(QStringLiteral("new"));
        table.SaveToFile(path());
        EXPECT_EQ(readFile(path()), loginDocument(c.written, std::stoll(c.writtenSavePoint)));
        // Saving again after another change stays at the limit too.
        table.setCompany(QStringLiteral("newer"));
        table.SaveToFile(path());
        LoginTable again;
        again.loadIfExists(path());
        EXPECT_EQ(again.company(), QStringLiteral("newer"));
        // The second save raises the counter from 6 to 7 in the two middle cases and leaves it at
        // the limit in the others, so the check allows both equal and greater.
        EXPECT_GE(again.savePoint(), std::stoll(c.writtenSavePoint));
    }
}

TEST_F(LoginTableTest, SavingWritesWithoutChangingTheTable) {
    LoginTable table;
    table.open();
    table.setCompany(QStringLiteral("x"));
    table.SaveToFile(path());
    const TableSet after = table.tableSet();
    // Nothing is pending after the first save, so this one posts nothing. The comparison covers
    // the whole set, save point included.
    table.SaveToFile(path());
    EXPECT_EQ(table.tableSet(), after);
    EXPECT_EQ(table.document(), readFile(path()));
}

TEST_F(LoginTableTest, HardTextsSurviveSaveAndLoad) {
    // The text mixes characters JSON must escape with one outside the basic plane, stored as a
    // surrogate pair, and ends in a high surrogate with no partner. Strict UTF-8 has no form for
    // that last unit, so a plain conversion to UTF-8 would lose it.
    const QString company =
        QStringLiteral("\"Ţesătoria\" \\ S/A\tnr.\n1 \U0001F600 ") + QChar(0xDBFF);
    const QString username = QStringLiteral("ȘțĂ€\u0001/");
    LoginTable table;
    table.loadIfExists(path());
    table.setCompany(company);
    table.setUsername(username);
    table.SaveToFile(path());

    LoginTable again;
    again.loadIfExists(path());
    EXPECT_EQ(again.company(), company);
    EXPECT_EQ(again.username(), username);
    // In the file the slash has a backslash before it, the C++ literal doubling that backslash.
    // The comparisons above would pass without the escape, so the raw bytes are searched.
    EXPECT_NE(readFile(path()).indexOf("S\\/A"), -1);
}

TEST_F(LoginTableTest, TypedTextIsCutAtTwoHundredUnits) {
    LoginTable table;
    table.open();
    table.setCompany(QString(250, QChar(u'x')));
    // The cut takes effect while typing, before any save, so 250 characters show as 200 at once.
    EXPECT_EQ(table.company(), QString(200, QChar(u'x')));
}

TEST_F(LoginTableTest, LoadAndOpenTellTheBoxes) {
    writeFile(path(), loginDocument(Typed, 1));
    LoginTable table;
    int told = 0;
    // Reading the value inside the slot checks that the row and the column indices are already in
    // place when the signal goes out.
    QObject::connect(&table, &LoginTable::rowChanged, [&] {
        ++told;
        EXPECT_EQ(table.company(), QStringLiteral("Acme SRL"));
    });
    table.loadIfExists(path());
    // LoadFromFile() emits once through open(), and the second open() in loadIfExists() returns
    // early because the table is open.
    EXPECT_EQ(told, 1);
    table.setCompany(QStringLiteral("Acme SRL")); // typing does not echo back
    table.setUsername(QStringLiteral("other"));
    EXPECT_EQ(told, 1);
}

TEST_F(LoginTableTest, FailedLoadLeavesTableClosedAndFileUntouched) {
    const QByteArray broken = loginDocument(Typed, 1).left(200);
    writeFile(path(), broken);
    LoginTable table;
    table.open();
    // Text typed before a failed load is lost with it: company() below is null and not "pending".
    table.setCompany(QStringLiteral("pending"));
    int told = 0;
    QObject::connect(&table, &LoginTable::rowChanged, [&] { ++told; });

    EXPECT_THROW(table.LoadFromFile(path()), JsonStorageError);
    EXPECT_FALSE(table.isOpen());
    // The reader throws before open() is reached, so the one signal comes from the failure path of
    // the load.
    EXPECT_EQ(told, 1);
    EXPECT_EQ(table.company(), std::nullopt);
    EXPECT_THROW(table.setCompany(QStringLiteral("x")), LoginTableError);
    EXPECT_EQ(readFile(path()), broken);
    // The next showing fails the same way; the dialog may go on empty.
    EXPECT_THROW(table.loadIfExists(path()), JsonStorageError);
    // Works after the failure because the table was put back to its empty definition, which has
    // both bound columns.
    table.open();
    EXPECT_EQ(table.rowCount(), 0);
    EXPECT_EQ(table.document(), loginDocument("", 0));
}

TEST_F(LoginTableTest, LoadErrorsCarryTheirMessages) {
    // A byte-order mark alone fails at 3, since its three bytes count in the position. The
    // documents with a renamed column are well-formed and get past the reader; they fail in
    // open(), where the columns are bound.
    const std::vector<std::pair<QByteArray, std::string>> cases{
        {"", "[wTarvel][Storage]-719. Invalid JSON storage format. Position [0]"},
        {"\xEF\xBB\xBF", "[wTarvel][Storage]-719. Invalid JSON storage format. Position [3]"},
        {loginDocument(Typed, 1).replace("\"username\"", "\"user\""),
         "dsLogin: Field 'username' not found"},
        {loginDocument(Typed, 1).replace("\"company\"", "\"firma\""),
         "dsLogin: Field 'company' not found"},
    };
    for (const auto& [content, message] : cases) {
        writeFile(path(), content);
        LoginTable table;
        try {
            table.LoadFromFile(path());
            ADD_FAILURE() << "loaded: " << message;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
        EXPECT_FALSE(table.isOpen());
    }
}

TEST_F(LoginTableTest, ColumnsBindWithoutAsciiCase) {
    // The replacement reaches the column definition and the member in the row alike, so the two
    // still agree and only the binding has to ignore case.
    writeFile(path(), loginDocument(Typed, 1).replace("company", "COMPANY"));
    LoginTable table;
    table.loadIfExists(path());
    EXPECT_EQ(table.company(), QStringLiteral("Acme SRL"));
}

TEST_F(LoginTableTest, DeletedRowsAreHiddenAndTypingStartsANewRow) {
    writeFile(path(),
              loginDocument(R"({"RowID":4,"RowState":"Deleted","Original":{"company":"old"}})", 5));
    LoginTable table;
    table.loadIfExists(path());
    EXPECT_EQ(table.rowCount(), 0);
    EXPECT_EQ(table.company(), std::nullopt);
    table.setCompany(QStringLiteral("new"));
    // Deleted rows still take part in the choice of an id: one past 4 is 5. The hidden row is
    // written back as it was and the save point goes from 5 to 6.
    table.SaveToFile(path());
    EXPECT_EQ(readFile(path()),
              loginDocument(R"({"RowID":4,"RowState":"Deleted","Original":{"company":"old"}},)"
                            R"({"RowID":5,"Original":{"company":"new"}})",
                            6));
}

TEST_F(LoginTableTest, MissingFileCannotBeLoaded) {
    LoginTable table;
    try {
        // Called directly because loadIfExists() would skip a missing file without an error.
        table.LoadFromFile(path());
        FAIL();
    } catch (const LoginTableError& e) {
        // rfind with position 0 matches at the start alone, so the check leaves out the reason,
        // whose wording comes from the system.
        EXPECT_EQ(
            std::string(e.what()).rfind("Cannot open file \"" + path().toStdString() + "\". ", 0),
            0u)
            << e.what();
    }
}

#ifndef _WIN32
// A login file is small: a pipe, a device or a file past the size limit is
// refused before it is read, naming the file, and nothing is changed.
TEST_F(LoginTableTest, LoadRefusesPipesDevicesAndHugeFiles) {
    // A plain blocking open of a pipe with no writer would wait without end, so a loader that
    // tried it would hang here instead of failing.
    const QString fifo = dir_.filePath(QStringLiteral("fifo.json"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = dir_.filePath(QStringLiteral("folder.json"));
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("folder.json")));
    // A valid document padded to one byte more than is read.
    QByteArray huge = loginDocument(Typed, 1);
    // The padding brings the file to 4194305 bytes. Spaces after the document are allowed in JSON,
    // so size is the sole reason to refuse it, and the same file loads at 4194304.
    huge.append(QByteArray(LoginTable::MaxFileSize + 1 - huge.size(), ' '));
    const QString big = dir_.filePath(QStringLiteral("big.json"));
    writeFile(big, huge);

    // The action is the verb in the message: the first three are turned down at opening, the
    // oversized file at reading.
    const struct {
        QString path;
        const char* action;
        const char* reason;
    } cases[] = {
        {fifo, "open", "Not a regular file"},
        {QStringLiteral("/dev/zero"), "open", "Not a regular file"},
        {folder, "open", "Not a regular file"},
        {big, "read", "The file is larger than 4 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        LoginTable table;
        try {
            table.loadIfExists(c.path);
            ADD_FAILURE() << "loaded";
        } catch (const LoginTableError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Cannot ") + c.action + " file \"" +
                                                 c.path.toStdString() + "\". " + c.reason);
        }
        EXPECT_FALSE(table.isOpen());
    }
    EXPECT_EQ(readFile(big), huge);

    // One byte less is the largest file read.
    huge.chop(1);
    writeFile(big, huge);
    LoginTable table;
    EXPECT_TRUE(table.loadIfExists(big));
    EXPECT_EQ(table.company(), QStringLiteral("Acme SRL"));
}
#endif

// Saving replaces the old file only when the new one is complete.

TEST_F(LoginTableTest, SaveLeavesNoTemporaryFileBehind) {
    writeFile(path(), loginDocument(Typed, 1));
    LoginTable table;
    table.loadIfExists(path());
    table.setCompany(QStringLiteral("B"));
    table.SaveToFile(path());
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("TezVorsk.json")});
}

TEST_F(LoginTableTest, SaveIntoAMissingFolderFailsWithTheCreateMessage) {
    const QString missing = dir_.filePath(QStringLiteral("no/such/TezVorsk.json"));
    LoginTable table;
    table.open();
    try {
        table.SaveToFile(missing);
        FAIL();
    } catch (const LoginTableError& e) {
        const std::string prefix = "Cannot create file \"" + missing.toStdString() + "\". ";
        EXPECT_EQ(std::string(e.what()).rfind(prefix, 0), 0u) << e.what();
        EXPECT_GT(std::string(e.what()).size(), prefix.size()) << "a reason follows";
    }
    // The missing folders are not created on the way, not even the first of them.
    EXPECT_TRUE(folderEntries().isEmpty());
}

TEST_F(LoginTableTest, FailedReplaceKeepsWhatIsInTheWay) {
    // A folder where the file should be: the new file cannot take its place.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("TezVorsk.json")));
    LoginTable table;
    table.open();
    table.setCompany(QStringLiteral("x"));
    EXPECT_THROW(table.SaveToFile(path()), LoginTableError);
    // The folder is still there, and the listing below shows that no half-finished file was left
    // next to it.
    EXPECT_TRUE(QFileInfo(path()).isDir());
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("TezVorsk.json")});
}

#ifndef _WIN32
// The file is replaced as a plain write into it would leave it: a link
// stays a link to the file it names, and the file keeps its mode.
TEST_F(LoginTableTest, SaveThroughALinkKeepsTheLinkAndTheMode) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("real")));
    const QString real = dir_.filePath(QStringLiteral("real/TezVorsk.json"));
    writeFile(real, loginDocument(Typed, 1));
    // A new file under the common umask 022 would get 0644, so a mode that was not carried over
    // would show.
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0640), 0);
    // The target is relative and is resolved from the folder of the link, not from the working
    // directory of the test.
    ASSERT_EQ(::symlink("real/TezVorsk.json", QFile::encodeName(path()).constData()), 0);

    LoginTable table;
    table.loadIfExists(path());
    table.setCompany(QStringLiteral("B"));
    table.SaveToFile(path());

    EXPECT_EQ(QFileInfo(path()).symLinkTarget(), QFileInfo(real).absoluteFilePath());
    EXPECT_EQ(readFile(real), table.document());
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &status), 0);
    // The mask drops the file-type bits, which st_mode holds together with the permissions.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    // Looks in the folder of the target, since folderEntries() lists the folder of the link and
    // would miss a leftover there.
    EXPECT_EQ(QDir(dir_.filePath(QStringLiteral("real"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("TezVorsk.json")});
}

TEST_F(LoginTableTest, SaveRefusesWhatIsNotARegularFileOrIsReadOnly) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
    const QString readOnly = dir_.filePath(QStringLiteral("read-only.json"));
    writeFile(readOnly, loginDocument(Typed, 1));
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0444), 0);
    const struct {
        QString path;
        const char* reason;
    } cases[] = {
        {path(), "Not a regular file"},
        {QStringLiteral("/dev/null"), "Not a regular file"},
        {readOnly, "Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        LoginTable table;
        table.open();
        table.setCompany(QStringLiteral("x"));
        try {
            table.SaveToFile(c.path);
            ADD_FAILURE() << "saved";
        } catch (const LoginTableError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Cannot create file \"" + c.path.toStdString() + "\". " + c.reason);
        }
    }
    // A pipe exists but is no regular file; had the save put a file in its place, isFile() would
    // be true.
    EXPECT_TRUE(QFileInfo(path()).exists() && !QFileInfo(path()).isFile());
    EXPECT_TRUE(QFileInfo(QStringLiteral("/dev/null")).exists() &&
                !QFileInfo(QStringLiteral("/dev/null")).isFile());
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0600), 0);
    EXPECT_EQ(readFile(readOnly), loginDocument(Typed, 1));
    // QDir::System is needed for the pipe to be listed at all. Names are sorted without regard to
    // case by default, so "read-only.json" comes before "TezVorsk.json".
    EXPECT_EQ(QDir(dir_.path())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("read-only.json"), QStringLiteral("TezVorsk.json")}));
}
#endif

#ifdef RLIMIT_FSIZE
// The file-size limit makes the write fail half-way, as a full disk would.
class FileSizeLimit {
  public:
    // By default SIGXFSZ ends the process when a write crosses the limit. It is ignored before the
    // limit is set, so that the write returns an error instead.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        // Only the soft limit is lowered. The hard one stays, which lets an ordinary process raise
        // the soft limit again later.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Puts the limit back before the signal handler. It also runs when FAIL() returns from the
    // test early, so later tests do not inherit the limit.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }

  private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

TEST_F(LoginTableTest, SaveFailingHalfWayKeepsTheOldFileByteForByte) {
    const QByteArray old = loginDocument(Typed, 1);
    writeFile(path(), old);
    LoginTable table;
    table.loadIfExists(path());
    table.setCompany(QString(200, QChar(u'ș'))); // 400 bytes more than the old file
    {
        // The old document would fit with 100 bytes to spare, while each of the 200 letters takes
        // two bytes in UTF-8 and carries the new one past the limit. The block ends the limit
        // before the retry below.
        FileSizeLimit limit(static_cast<rlim_t>(old.size() + 100));
        try {
            table.SaveToFile(path());
            FAIL() << "the save went through";
        } catch (const LoginTableError& e) {
            const std::string prefix = "Cannot create file \"" + path().toStdString() + "\". ";
            EXPECT_EQ(std::string(e.what()).rfind(prefix, 0), 0u) << e.what();
        }
    }
    EXPECT_EQ(readFile(path()), old);
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("TezVorsk.json")});

    // Once there is room again the same save goes through.
    table.SaveToFile(path());
    LoginTable again;
    again.loadIfExists(path());
    EXPECT_EQ(again.company(), QString(200, QChar(u'ș')));
}
#endif

} // namespace
