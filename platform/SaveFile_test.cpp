#include "platform/FileError.h"
#include "platform/SaveFile.h"
#include "platform/SaveFileStream.h"
#include "tests/support/QtFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using wtarvel::platform::FileError;
using wtarvel::platform::SaveFile;

using wtarvel::test::readFile;
using wtarvel::test::writeFile;

namespace {

QByteArray local(const QString& path) {
    return QFile::encodeName(path);
}

struct stat statOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::stat(local(path).constData(), &st), 0) << path.toStdString();
    return st;
}

// What a symbolic link holds; empty when the path is no link.
QByteArray linkText(const QString& path) {
    char buffer[4096];
    const ssize_t size = ::readlink(local(path).constData(), buffer, sizeof buffer);
    return size < 0 ? QByteArray() : QByteArray(buffer, size);
}

unsigned modeOf(const QString& path) {
    return statOf(path).st_mode & 07777;
}

// The message SaveFile::writeAll fails with, or "" when it writes.
std::string saveError(const QString& path, const QByteArray& content) {
    try {
        SaveFile::writeAll(path, content.toStdString());
    } catch (const FileError& e) {
        return e.what();
    }
    return "";
}

std::string message(const char* action, const QString& path, const char* reason) {
    return std::string("Cannot ") + action + " file \"" + path.toStdString() + "\". " + reason;
}

const uid_t Nobody = 65534;

// Runs `body` in a child process without the administrator's rights, as
// user nobody when the tests run as root, and returns what it returned.
std::string runUnprivileged(const std::function<std::string()>& body) {
    int pipe[2];
    if (::pipe(pipe) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child < 0)
        return "no child";
    if (child == 0) {
        ::close(pipe[0]);
        std::string result = "could not become another user";
        if (::geteuid() != 0 || (::setgid(Nobody) == 0 && ::setuid(Nobody) == 0))
            result = body();
        const ssize_t written = ::write(pipe[1], result.data(), result.size());
        ::_exit(written == static_cast<ssize_t>(result.size()) ? 0 : 1);
    }
    ::close(pipe[1]);
    std::string result;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe[0]);
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return result;
}

// The umask of the process while it lives; the tests run one at a time.
class Umask {
  public:
    explicit Umask(mode_t mask) : saved_(::umask(mask)) {}
    ~Umask() { ::umask(saved_); }

  private:
    mode_t saved_;
};

class SaveFileTest : public testing::Test {
  protected:
    QString file(const QString& name) const { return dir_.filePath(name); }
    QString file(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }
    // Everything in the folder, hidden entries too.
    QStringList entries(const QString& folder = QString()) const {
        return QDir(folder.isEmpty() ? dir_.path() : folder)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Name);
    }

    QTemporaryDir dir_;
};

TEST_F(SaveFileTest, NewFileHasThePlainCreateMode) {
    const struct {
        mode_t umask;
        unsigned mode;
    } cases[] = {{022, 0644}, {027, 0640}, {077, 0600}, {002, 0664}, {0, 0666}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.umask);
        const QString path = file(QStringLiteral("new-%1").arg(c.umask, 3, 8, QChar(u'0')));
        {
            const Umask mask(c.umask);
            EXPECT_EQ(saveError(path, "content"), "");
            // The writer leaves the umask as it found it.
            EXPECT_EQ(::umask(c.umask), c.umask);
        }
        EXPECT_EQ(modeOf(path), c.mode);
        EXPECT_EQ(readFile(path), "content");
    }
    EXPECT_EQ(entries().size(), 5);
}

TEST_F(SaveFileTest, ReplacedFileKeepsItsMode) {
    const Umask mask(077); // the replacement must not take the mode from here
    for (const unsigned mode : {0640u, 0600u, 0664u, 0644u, 0755u, 0604u, 0200u, 02775u}) {
        SCOPED_TRACE(mode);
        const QString path = file(QStringLiteral("kept-%1").arg(mode, 4, 8, QChar(u'0')));
        writeFile(path, "old content that is longer");
        ASSERT_EQ(::chmod(local(path).constData(), mode), 0);
        EXPECT_EQ(saveError(path, "new"), "");
        EXPECT_EQ(modeOf(path), mode);
        ASSERT_EQ(::chmod(local(path).constData(), 0600), 0);
        EXPECT_EQ(readFile(path), "new");
    }
    EXPECT_EQ(entries().size(), 8);
}

TEST_F(SaveFileTest, SymbolicLinksStayLinksAndTheirFileIsReplaced) {
    ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("real/sub")));
    ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("links")));
    const QString target = file("real/sub/TezVorsk.json");
    writeFile(target, "old");
    ASSERT_EQ(::chmod(local(target).constData(), 0640), 0);
    const struct {
        const char* link;
        const char* pointsTo; // as the link holds it
    } cases[] = {
        {"links/absolute", nullptr}, // the target's absolute path
        {"links/relative", "../real/sub/TezVorsk.json"},
        {"links/chained", "relative"},
        {"real/sub/beside", "TezVorsk.json"},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        const QByteArray pointsTo = c.pointsTo ? QByteArray(c.pointsTo) : local(target);
        ASSERT_EQ(::symlink(pointsTo.constData(), local(file(c.link)).constData()), 0);
        const QByteArray content =
            "written through " + QByteArray(c.link) + " " + QByteArray::number(++round);
        EXPECT_EQ(saveError(file(c.link), content), "");
        EXPECT_EQ(linkText(file(c.link)), pointsTo);
        EXPECT_EQ(readFile(target), content);
        EXPECT_EQ(modeOf(target), 0640u);
    }
    EXPECT_EQ(entries(file("real/sub")),
              (QStringList{QStringLiteral("TezVorsk.json"), QStringLiteral("beside")}));
    EXPECT_EQ(entries(file("links")),
              (QStringList{QStringLiteral("absolute"), QStringLiteral("chained"),
                           QStringLiteral("relative")}));
}

TEST_F(SaveFileTest, LinkToNowhereCreatesTheFileItNames) {
    ASSERT_EQ(::symlink("made.json", local(file("link")).constData()), 0);
    const Umask mask(022);
    EXPECT_EQ(saveError(file("link"), "made"), "");
    EXPECT_EQ(linkText(file("link")), "made.json");
    EXPECT_EQ(readFile(file("made.json")), "made");
    EXPECT_EQ(modeOf(file("made.json")), 0644u);
}

TEST_F(SaveFileTest, LinkLoopIsRefused) {
    ASSERT_EQ(::symlink("b", local(file("a")).constData()), 0);
    ASSERT_EQ(::symlink("a", local(file("b")).constData()), 0);
    EXPECT_EQ(saveError(file("a"), "x"),
              message("create", file("a"), "Too many levels of symbolic links"));
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

// Without a write permission bit the file is not replaced, whoever runs the
// tool; the administrator's access check would let anything through.
TEST_F(SaveFileTest, ReadOnlyFileIsRefusedAndKept) {
    for (const unsigned mode : {0444u, 0400u, 0555u, 0u}) {
        SCOPED_TRACE(mode);
        const QString path = file(QStringLiteral("read-only-%1").arg(mode, 3, 8, QChar(u'0')));
        writeFile(path, "kept");
        ASSERT_EQ(::chmod(local(path).constData(), mode), 0);
        const struct stat before = statOf(path);
        EXPECT_EQ(saveError(path, "replaced"), message("create", path, "Permission denied"));
        const struct stat after = statOf(path);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        ASSERT_EQ(::chmod(local(path).constData(), 0600), 0);
        EXPECT_EQ(readFile(path), "kept");
    }
    EXPECT_EQ(entries().size(), 4);
}

// Another user's file in a folder anyone may write: renaming would replace
// it, but an open for writing would be refused, so the save is too. The
// check needs a second account, so it runs when the tests run as root.
TEST_F(SaveFileTest, FileOfAnotherUserIsRefusedAndKept) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    ASSERT_EQ(::chmod(local(dir_.path()).constData(), 0777), 0);
    const QString path = file("root.json");
    writeFile(path, "root's");
    ASSERT_EQ(::chmod(local(path).constData(), 0644), 0);

    const std::string result = runUnprivileged([&] { return saveError(path, "nobody's"); });
    EXPECT_EQ(result, message("create", path, "Permission denied"));
    EXPECT_EQ(readFile(path), "root's");
    EXPECT_EQ(statOf(path).st_uid, 0u);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("root.json")});
}

// A folder we may not write takes no new file, but a file in it that we may
// write is written in place, as a plain open would write it; what we may not
// write stays refused. As root the save runs as another user, since the
// administrator may write any folder.
TEST_F(SaveFileTest, WritableFileInReadOnlyFolderIsWrittenInPlace) {
    ASSERT_EQ(::chmod(local(dir_.path()).constData(), 0755), 0);
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("locked")));
    const struct {
        const char* name;
        unsigned mode; // 0: no such file
        const char* reason;
    } cases[] = {
        {"locked/writable.json", 0640, nullptr},
        {"locked/read-only.json", 0440, "Permission denied"},
        {"locked/new.json", 0, "Permission denied"},
    };
    for (const auto& c : cases) {
        if (c.mode == 0)
            continue;
        writeFile(file(c.name), "old content that is longer");
        ASSERT_EQ(::chmod(local(file(c.name)).constData(), c.mode), 0);
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(local(file(c.name)).constData(), Nobody, Nobody), 0);
        }
    }
    const QStringList before = entries(file("locked"));
    ASSERT_EQ(::chmod(local(file("locked")).constData(), 0555), 0);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file(c.name);
        const ino_t inode = c.mode ? statOf(path).st_ino : 0;
        const std::string result = runUnprivileged([&] { return saveError(path, "new"); });
        EXPECT_EQ(result, c.reason ? message("create", path, c.reason) : "");
        if (c.mode == 0) {
            EXPECT_FALSE(QFile::exists(path));
            continue;
        }
        const struct stat after = statOf(path);
        EXPECT_EQ(after.st_ino, inode);
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        EXPECT_EQ(readFile(path), c.reason ? "old content that is longer" : "new");
    }
    EXPECT_EQ(entries(file("locked")), before);
    ASSERT_EQ(::chmod(local(file("locked")).constData(), 0755), 0);
}

TEST_F(SaveFileTest, ReplacedFileKeepsItsOwnerWhereAllowed) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another user";
    const QString path = file("users.json");
    writeFile(path, "old");
    ASSERT_EQ(::chown(local(path).constData(), Nobody, Nobody), 0);
    EXPECT_EQ(saveError(path, "new"), "");
    const struct stat after = statOf(path);
    EXPECT_EQ(after.st_uid, 65534u);
    EXPECT_EQ(after.st_gid, 65534u);
    EXPECT_EQ(readFile(path), "new");
}

// Devices, pipes and folders are not replaced by a regular file; an open
// would have written into a device or a pipe, so they are refused outright,
// and a folder with the reason an open would give.
TEST_F(SaveFileTest, WhatIsNotARegularFileIsRefusedAndUntouched) {
    ASSERT_EQ(::mkfifo(local(file("fifo")).constData(), 0644), 0);
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("folder")));
    ASSERT_EQ(::symlink("/dev/null", local(file("to-null")).constData()), 0);
    const struct stat nullBefore = statOf(QStringLiteral("/dev/null"));

    const struct {
        QString path;
        mode_t type;
        const char* reason;
    } cases[] = {
        {file("fifo"), S_IFIFO, "Not a regular file"},
        {file("folder"), S_IFDIR, "Is a directory"},
        {QStringLiteral("/dev/null"), S_IFCHR, "Not a regular file"},
        {file("to-null"), S_IFCHR, "Not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const struct stat before = statOf(c.path);
        EXPECT_EQ(saveError(c.path, "content"), message("create", c.path, c.reason));
        const struct stat after = statOf(c.path);
        EXPECT_EQ(after.st_mode & S_IFMT, c.type);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_rdev, before.st_rdev);
    }
    EXPECT_EQ(statOf(QStringLiteral("/dev/null")).st_rdev, nullBefore.st_rdev);
    EXPECT_TRUE(entries(QStringLiteral("/dev")).filter(QStringLiteral("null.")).isEmpty());
    EXPECT_TRUE(entries(file("folder")).isEmpty());
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("fifo"), QStringLiteral("folder"),
                                      QStringLiteral("to-null")}));
}

// A name as long as the system allows, 255 bytes, is saved new and
// replaced: the temporary file's name does not grow with the target's. One
// byte more is refused with the system's reason.
TEST_F(SaveFileTest, NamesUpToTheLongestAreSaved) {
    std::vector<QString> names;
    for (qsizetype length = 249; length <= 256; ++length)
        names.push_back(QString(length, u'n'));
    names.push_back(QString(127, u'ă') + u'n'); // 255 bytes in UTF-8
    QStringList saved;
    for (const QString& name : names) {
        const QString path = file(name);
        const qsizetype bytes = local(name).size();
        SCOPED_TRACE(bytes);
        for (const char* content : {"new", "replaced"}) {
            if (bytes > 255) {
                EXPECT_EQ(saveError(path, content), message("create", path, "File name too long"));
                continue;
            }
            EXPECT_EQ(saveError(path, content), "");
            EXPECT_EQ(readFile(path), content);
        }
        if (bytes <= 255)
            saved << name;
    }
    saved.sort();
    EXPECT_EQ(entries(), saved);
}

#ifdef __linux__
bool makesUnnamedFiles(const QString& folder) {
    const int handle = ::open(local(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (handle < 0)
        return false;
    ::close(handle);
    return true;
}

// A writer killed before commit() leaves nothing beside the target, which
// keeps its content: the file being written has no name yet.
TEST_F(SaveFileTest, KilledWriterLeavesNothingBehind) {
    if (!makesUnnamedFiles(dir_.path()))
        GTEST_SKIP() << "the file system makes no files without a name";
    const QString path = file("killed.json");
    for (const bool exists : {true, false}) {
        SCOPED_TRACE(exists);
        if (exists)
            writeFile(path, "old");
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            try {
                SaveFile saving(path);
                saving.write("new", 3);
                if (::write(ready[1], "w", 1) == 1)
                    for (;;)
                        ::pause();
            } catch (...) {
            }
            ::_exit(1);
        }
        ::close(ready[1]);
        char written = 0;
        EXPECT_EQ(::read(ready[0], &written, 1), 1);
        ::close(ready[0]);
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        if (exists) {
            EXPECT_EQ(readFile(path), "old");
        }
        EXPECT_EQ(entries(), exists ? QStringList{QStringLiteral("killed.json")} : QStringList{});
        QFile::remove(path);
    }
}
#endif

TEST_F(SaveFileTest, MissingFolderAndEmptyNameAreRefused) {
    const QString missing = file("no/such/file.json");
    EXPECT_EQ(saveError(missing, "x"), message("create", missing, "No such file or directory"));
    writeFile(file("plain"), "");
    const QString underFile = file("plain/file.json");
    EXPECT_EQ(saveError(underFile, "x"), message("create", underFile, "Not a directory"));
    EXPECT_EQ(saveError(QString(), "x"), message("create", QString(), "No such file or directory"));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("plain")});
}

// The file-size limit makes a write fail half-way, as a full disk would.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }

  private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

TEST_F(SaveFileTest, FailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
    const QString path = file("kept.json");
    const QByteArray old(3000, 'o');
    for (const bool exists : {true, false}) {
        SCOPED_TRACE(exists);
        if (exists)
            writeFile(path, old);
        {
            const FileSizeLimit limit(4096);
            EXPECT_EQ(saveError(path, QByteArray(10000, 'n')),
                      message("write to", path, "File too large"));
        }
        if (exists)
            EXPECT_EQ(readFile(path), old);
        else
            EXPECT_FALSE(QFile::exists(path));
        EXPECT_EQ(entries(), exists ? QStringList{QStringLiteral("kept.json")} : QStringList{});
        QFile::remove(path);
    }
}

TEST_F(SaveFileTest, AbandonedFileLeavesNoTemporary) {
    const QString path = file("kept.json");
    writeFile(path, "old");
    {
        SaveFile saving(path);
        saving.write("new", 3);
    }
    EXPECT_EQ(readFile(path), "old");
    EXPECT_EQ(entries(), QStringList{QStringLiteral("kept.json")});

    // An error thrown between writes unwinds through the same path.
    try {
        SaveFile saving(path);
        saving.write("new", 3);
        throw std::runtime_error("stopped");
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "stopped");
    }
    EXPECT_EQ(readFile(path), "old");
    EXPECT_EQ(entries(), QStringList{QStringLiteral("kept.json")});
}

TEST_F(SaveFileTest, WritesInPiecesAndClosesOnCommit) {
    const QString path = file("pieces.json");
    SaveFile saving(path);
    EXPECT_TRUE(saving.isOpen());
    saving.write("one ", 4);
    saving.write("", 0);
    saving.write("two", 3);
    EXPECT_FALSE(QFile::exists(path));
    saving.commit();
    EXPECT_FALSE(saving.isOpen());
    EXPECT_EQ(readFile(path), "one two");
    EXPECT_EQ(entries(), QStringList{QStringLiteral("pieces.json")});
    try {
        saving.write("more", 4);
        FAIL() << "wrote after commit";
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), message("write to", path, "The file is closed"));
    }
    EXPECT_EQ(readFile(path), "one two");
}

} // namespace

#endif

// What the export's stream wrote can be written over, still in its buffer or
// already in the file, and what follows goes on at the end.
TEST_F(SaveFileTest, TheStreamRewritesWhatItWrote) {
    const QString path = file("rewritten.bin");
    const std::string head(3 << 20, 'a'); // more than the stream buffers
    {
        wtarvel::platform::SaveFileStream stream(path);
        ASSERT_TRUE(stream.canRewrite());
        stream.write(head.data(), head.size());
        stream.write("tail", 4);
        stream.rewrite(static_cast<std::int64_t>(head.size()) + 1, "A", 1);
        stream.rewrite(10, "XY", 2);
        EXPECT_THROW(stream.rewrite(static_cast<std::int64_t>(head.size()) + 3, "zz", 2),
                     std::runtime_error);
        stream.write("!", 1);
        stream.commit();
    }
    std::string expected = head + "tAil!";
    expected.replace(10, 2, "XY");
    EXPECT_EQ(readFile(path).toStdString(), expected);
}
