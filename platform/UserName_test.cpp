#include "platform/UserName.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace wtarvel::platform;

TEST(UserName, MatchesTheAccountTheProcessRunsAs) {
    QProcess id;
    id.start(QStringLiteral("id"), {QStringLiteral("-un")});
    ASSERT_TRUE(id.waitForFinished(30000));
    const QString expected = QString::fromLocal8Bit(id.readAllStandardOutput()).trimmed();
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(currentUserName(), expected);
}

#ifndef _WIN32
#include <unistd.h>

// The full name is the first field of the account entry's comment, as the
// system's own account tools show it.
TEST(UserName, DisplayNameIsTheAccountsFullName) {
    QProcess getent;
    getent.start(QStringLiteral("getent"), {QStringLiteral("passwd"), QString::number(geteuid())});
    ASSERT_TRUE(getent.waitForFinished(30000));
    const QString entry = QString::fromLocal8Bit(getent.readAllStandardOutput()).trimmed();
    if (getent.exitCode() != 0) {
        EXPECT_EQ(currentUserDisplayName(), QString()); // no account entry at all
        return;
    }
    const QStringList fields = entry.split(QLatin1Char(':'));
    ASSERT_EQ(fields.size(), 7) << entry.toStdString();
    EXPECT_EQ(currentUserDisplayName(), fields[4].section(QLatin1Char(','), 0, 0).trimmed());
}
#endif
