#include "platform/SystemWorkbookEnvironment.h"
#include "platform/UserName.h"

#include <gtest/gtest.h>

using namespace wtarvel;
using namespace wtarvel::platform;

TEST(SystemWorkbookEnvironment, NamesAndClockOfThisMachine) {
    const SystemWorkbookEnvironment environment;
    EXPECT_EQ(environment.userDisplayName(), currentUserDisplayName().toStdU16String());
    EXPECT_EQ(environment.userLogonName(), currentUserName().toStdU16String());
    EXPECT_FALSE(environment.userLogonName().empty());

    const auto before =
        std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now());
    const UtcTime now = environment.currentUtcTime();
    const auto after = std::chrono::system_clock::now();
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
}
