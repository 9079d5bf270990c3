// The idle release of a connection from an event loop, against the test
// server.
#include "data/Connection.h"
#include "data/IdleReleaseTimer.h"
#include "tests/support/DataTestSupport.h"
#include "tests/support/PgQuery.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <chrono>
#include <gtest/gtest.h>

using namespace wtarvel;
using namespace wtarvel::test;

// Started while the connection is closed, the timer looks again after the
// idle release time; a connection used meanwhile is released once idle for
// that long, never before, and its session ends on the server.
TEST(IdleReleaseTimer, ReleasesAnIdleConnectionFromTheEventLoop) {
    WTARVEL_REQUIRE_PG_SERVER();
    int argc = 1;
    char name[] = "data_test";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    Connection connection(QStringLiteral("conTez"));
    pointAtTestDatabase(connection, "postgres");
    connection.setSslMode(SslMode::Require);
    connection.setDisconnectedMode(true);
    connection.setIdleReleaseSeconds(1);
    const IdleReleaseTimer timer(connection);

    const std::string pid =
        connection.execute(QStringLiteral("select pg_backend_pid()"), {}).text(0, 0).toStdString();
    const auto used = std::chrono::steady_clock::now();
    QDeadlineTimer deadline(std::chrono::seconds(10));
    while (connection.isOpen() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    EXPECT_FALSE(connection.isOpen());
    EXPECT_GE(std::chrono::steady_clock::now() - used, std::chrono::seconds(1));
    const auto sessions = [&] {
        return pgAdminQuery("postgres",
                            "select count(*) from pg_stat_activity where pid = " + pid)[0][0]
            .value();
    };
    while (sessions() != "0" && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(sessions(), "0");
}
