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
