/*
 * Runs the path building and the show and set calls on files in a temporary folder. The bytes
 * written are compared with documents made by loginDocument from the rows and the save point, so a
 * change in layout fails here as well as a wrong value. Each call loads the file afresh, which
 * makes the file the sole link between one step and the next.
 */
#include "login/JsonStorageError.h"
#include "login/LoginFile.h"
#include "login/LoginTableError.h"
#include "login/LoginTestDocuments.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace wtarvel;
using namespace wtarvel::test;

namespace {

// A failed open is recorded without stopping the test, and readAll() then returns an empty array.
QByteArray readFile(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

TEST(LoginFile, PathInFolder) {
    const QString sep = QDir::separator();
    EXPECT_EQ(LoginFile::pathIn(QString()), QStringLiteral("TezVorsk.json"));
    EXPECT_EQ(LoginFile::pathIn(QStringLiteral("/home/u/.config")),
              QStringLiteral("/home/u/.config") + sep + QStringLiteral("TezVorsk.json"));
    EXPECT_EQ(LoginFile::pathIn(QStringLiteral("/home/u/.config/")),
              QStringLiteral("/home/u/.config/TezVorsk.json"));
    EXPECT_EQ(LoginFile::pathIn(QStringLiteral("roaming") + sep),
              QStringLiteral("roaming") + sep + QStringLiteral("TezVorsk.json"));
}

TEST(LoginFile, SetCreatesUpdatesAndShowReads) {
    QTemporaryDir dir;
    const QString path = dir.filePath(LoginFile::fileName());

    // The username is not given, so it stays null and its member is missing from the row.
    LoginFile::set(path, QStringLiteral("Acme"), std::nullopt);
    EXPECT_EQ(readFile(path), loginDocument(R"({"RowID":0,"Original":{"company":"Acme"}})", 1));
    LoginValues shown = LoginFile::show(path);
    EXPECT_EQ(shown.company, QStringLiteral("Acme"));
    EXPECT_EQ(shown.username, std::nullopt);

    // The second call edits the row just loaded: RowID stays 0, the company is carried over and
    // the save point goes from 1 to 2.
    LoginFile::set(path, std::nullopt, QStringLiteral("ion"));
    EXPECT_EQ(readFile(path), loginDocument(R"({"RowID":0,"RowPriorState":"Unchanged",)"
                                            R"("Original":{"company":"Acme","username":"ion"}})",
                                            2));
    shown = LoginFile::show(path);
    EXPECT_EQ(shown.company, QStringLiteral("Acme"));
    EXPECT_EQ(shown.username, QStringLiteral("ion"));

    // Nothing given, or what the boxes already show: written again as loaded.
    const QByteArray before = readFile(path);
    // Neither call starts an edit, so the save point stays at 2 and the bytes match.
    LoginFile::set(path, std::nullopt, std::nullopt);
    LoginFile::set(path, QStringLiteral("Acme"), QStringLiteral("ion"));
    EXPECT_EQ(readFile(path), before);
}

TEST(LoginFile, SetWithNothingOnAFirstRunWritesTheEmptyTable) {
    QTemporaryDir dir;
    const QString path = dir.filePath(LoginFile::fileName());
    // A null QString inside the optional counts as given, but it equals what a null column shows,
    // so no row is started.
    LoginFile::set(path, std::nullopt, QString());
    EXPECT_EQ(readFile(path), loginDocument("", 0));
    const LoginValues shown = LoginFile::show(path);
    EXPECT_EQ(shown.company, std::nullopt);
    EXPECT_EQ(shown.username, std::nullopt);
}

TEST(LoginFile, ShowReportsTheLoaderError) {
    QTemporaryDir dir;
    const QString path = dir.filePath(LoginFile::fileName());
    EXPECT_THROW(LoginFile::show(path), LoginTableError);
    // Opening for writing creates the file with no bytes, which turns the missing-file error into
    // a format error at position 0.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    try {
        LoginFile::show(path);
        FAIL();
    } catch (const JsonStorageError& e) {
        EXPECT_STREQ(e.what(), "[wTarvel][Storage]-719. Invalid JSON storage format. Position [0]");
    }
    // set does not replace a file it cannot read.
    EXPECT_THROW(LoginFile::set(path, QStringLiteral("x"), std::nullopt), JsonStorageError);
    EXPECT_EQ(readFile(path), QByteArray());
}

} // namespace
