#include "platform/KnownFolders.h"
#include "tests/support/ScopedEnv.h"

#include <QByteArray>
#include <QDir>
#include <gtest/gtest.h>
#include <optional>

using namespace wtarvel::platform;
using wtarvel::test::ScopedEnv;

namespace {

struct FolderCase {
    const char* xdg; // nullptr: unset
    const char* home;
    const char* expected;
};

} // namespace

TEST(KnownFolders, RoamingAppDataFollowsXdgConfigHome) {
    const FolderCase cases[] = {
        {"/srv/conf", "/home/ana", "/srv/conf"},
        {"/srv/conf/", "/home/ana", "/srv/conf"},
        {nullptr, "/home/ana", "/home/ana/.config"},
        {"", "/home/ana", "/home/ana/.config"},
        {"relative/conf", "/home/ana", "/home/ana/.config"}, // relative values are ignored
    };
    for (const FolderCase& c : cases) {
        ScopedEnv xdg("XDG_CONFIG_HOME",
                      c.xdg ? std::optional<QByteArray>(c.xdg) : std::optional<QByteArray>());
        ScopedEnv home("HOME", QByteArray(c.home));
        EXPECT_EQ(roamingAppDataFolder().toStdString(), c.expected) << (c.xdg ? c.xdg : "(unset)");
    }
}

TEST(KnownFolders, CommonAppDataFollowsXdgDataHome) {
    const FolderCase cases[] = {
        {"/srv/data", "/home/ana", "/srv/data"},
        {nullptr, "/home/ana", "/home/ana/.local/share"},
        {"data", "/home/ana", "/home/ana/.local/share"},
    };
    for (const FolderCase& c : cases) {
        ScopedEnv xdg("XDG_DATA_HOME",
                      c.xdg ? std::optional<QByteArray>(c.xdg) : std::optional<QByteArray>());
        ScopedEnv home("HOME", QByteArray(c.home));
        EXPECT_EQ(commonAppDataFolder().toStdString(), c.expected) << (c.xdg ? c.xdg : "(unset)");
    }
}

TEST(KnownFolders, SystemConfigIsEtcUnlessOverridden) {
    const struct {
        const char* variable; // nullptr: unset
        const char* expected;
    } cases[] = {
        {nullptr, "/etc"},
        {"", "/etc"},
        {"relative/etc", "/etc"}, // relative values are ignored
        {"/tmp/machine", "/tmp/machine"},
        {"/tmp/machine/", "/tmp/machine"},
    };
    for (const auto& c : cases) {
        ScopedEnv variable("WTARVEL_SYSTEM_CONFIG", c.variable
                                                        ? std::optional<QByteArray>(c.variable)
                                                        : std::optional<QByteArray>());
        EXPECT_EQ(systemConfigFolder().toStdString(), c.expected)
            << (c.variable ? c.variable : "(unset)");
    }
}

TEST(KnownFolders, HomeFallsBackToTheAccountEntryWithoutHome) {
    ScopedEnv home("HOME", std::nullopt);
    ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
    // Every account this runs under has a passwd entry with an absolute home.
    const QString folder = homeFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(folder.startsWith(u'/')) << folder.toStdString();
    EXPECT_EQ(roamingAppDataFolder(), QDir::cleanPath(folder + QStringLiteral("/.config")));
}
