#include "platform/FileContent.h"
#include "platform/FileError.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>

using wtarvel::platform::FileError;
using wtarvel::platform::readFileContent;

namespace {

void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(content), content.size());
}

std::string readError(const QString& path, std::int64_t limit) {
    try {
        readFileContent(path, limit);
    } catch (const FileError& e) {
        return e.what();
    }
    return "";
}

std::string message(const char* action, const QString& path, const std::string& reason) {
    return std::string("Cannot ") + action + " file \"" + path.toStdString() + "\". " + reason;
}

TEST(FileContent, ReadsRegularFilesUpToTheLimit) {
    QTemporaryDir dir;
    const QByteArray binary("\xEF\xBB\xBF{\0\r\n\xFF}", 8);
    const struct {
        QByteArray content;
        std::int64_t limit;
    } cases[] = {
        {QByteArray(), 0},
        {QByteArray(), 100},
        {binary, 8},
        {binary, 4 << 20},
        {QByteArray(200000, 'x'), 200000}, // several reads, exactly at the limit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        const QString path = dir.filePath(QStringLiteral("file"));
        writeFile(path, c.content);
        EXPECT_EQ(readFileContent(path, c.limit), c.content);
    }
}

TEST(FileContent, LargerThanTheLimitIsRefusedNamingTheLimit) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big"));
    const struct {
        qsizetype size;
        std::int64_t limit;
        const char* shown;
    } cases[] = {
        {(4 << 20) + 1, 4 << 20, "4 MiB"},
        {3000, 2048, "2 KiB"},
        {1001, 1000, "1000 bytes"},
        {1, 0, "0 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        writeFile(path, QByteArray(c.size, 'x'));
        EXPECT_EQ(readError(path, c.limit),
                  message("read", path, std::string("The file is larger than ") + c.shown));
    }
}

// A pipe nobody writes to would hold a blocking open for ever, and an
// endless device would fill the memory: neither is read.
TEST(FileContent, WhatIsNotARegularFileIsRefusedAtOnce) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& path :
         {fifo, dir.path(), QStringLiteral("/dev/zero"), QStringLiteral("/dev/null")}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(readError(path, 4 << 20), message("open", path, "Not a regular file"));
    }
}

TEST(FileContent, MissingFileGivesTheSystemsReason) {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.json"));
    EXPECT_EQ(readError(missing, 100), message("open", missing, "No such file or directory"));
    EXPECT_EQ(readError(QString(), 100), message("open", QString(), "No such file or directory"));
}

} // namespace

#endif
