#include "platform/PasswordFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace wtarvel::platform;

namespace {

QString makeFile(const QTemporaryDir& dir, const QString& name, QFile::Permissions permissions) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("127.0.0.1:5432:*:tez:secret\n");
    file.close();
    EXPECT_TRUE(QFile::setPermissions(path, permissions));
    return path;
}

} // namespace

TEST(PasswordFile, StateByModeAndKind) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto owner = QFile::ReadOwner | QFile::WriteOwner;
    struct Case {
        const char* name;
        QFile::Permissions permissions;
        PasswordFileState expected;
    } cases[] = {
        {"mode0600", owner, PasswordFileState::Usable},
        {"mode0400", QFile::ReadOwner, PasswordFileState::Usable},
        {"mode0644", owner | QFile::ReadGroup | QFile::ReadOther,
         PasswordFileState::GroupOrWorldAccess},
        {"mode0640", owner | QFile::ReadGroup, PasswordFileState::GroupOrWorldAccess},
        {"mode0604", owner | QFile::ReadOther, PasswordFileState::GroupOrWorldAccess},
        {"mode0620", owner | QFile::WriteGroup, PasswordFileState::GroupOrWorldAccess},
    };
    for (const Case& c : cases) {
        const QString path = makeFile(dir, QString::fromLatin1(c.name), c.permissions);
        EXPECT_EQ(passwordFileState(path), c.expected) << c.name;
    }
    EXPECT_EQ(passwordFileState(dir.filePath(QStringLiteral("absent"))),
              PasswordFileState::Missing);
    EXPECT_EQ(passwordFileState(QString()), PasswordFileState::Missing);
    EXPECT_EQ(passwordFileState(dir.path()), PasswordFileState::NotRegularFile);
}

TEST(PasswordFile, SymbolicLinkIsJudgedByItsTarget) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString good =
        makeFile(dir, QStringLiteral("good"), QFile::ReadOwner | QFile::WriteOwner);
    const QString open = makeFile(dir, QStringLiteral("open"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    ASSERT_TRUE(QFile::link(good, dir.filePath(QStringLiteral("toGood"))));
    ASSERT_TRUE(QFile::link(open, dir.filePath(QStringLiteral("toOpen"))));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nowhere")),
                            dir.filePath(QStringLiteral("dangling"))));
    EXPECT_EQ(passwordFileState(dir.filePath(QStringLiteral("toGood"))), PasswordFileState::Usable);
    EXPECT_EQ(passwordFileState(dir.filePath(QStringLiteral("toOpen"))),
              PasswordFileState::GroupOrWorldAccess);
    EXPECT_EQ(passwordFileState(dir.filePath(QStringLiteral("dangling"))),
              PasswordFileState::Missing);
}

TEST(PasswordFile, DefaultIsPgpassInTheHomeFolder) {
    const QByteArray old = qgetenv("HOME");
    qputenv("HOME", "/home/ana");
    const QString path = defaultPasswordFilePath();
    qputenv("HOME", old);
    EXPECT_EQ(path.toStdString(), "/home/ana/.pgpass");
}
