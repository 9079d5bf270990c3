#pragma once

// A server process of the test servers stopped for a while (SIGSTOP): it
// says nothing and ends nothing, while its machine still answers TCP, as a
// server that hangs or a proxy that no longer passes anything on. Linux and
// the like only.

#include "tests/support/PgQuery.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>

namespace wtarvel::test {

// Whether this process may signal the test servers' processes: as root,
// which scripts/test runs the servers for as another user, or as that user.
inline bool maySignalServerProcesses() {
    const PgConnPtr connection =
        pgConnect(pgTestServer()->port, pgTestServer()->admin, "postgres", "require");
    return ::kill(static_cast<pid_t>(PQbackendPID(connection.get())), 0) == 0;
}

// Stops a process until it goes out of scope or resume() is called, then
// continues it (SIGCONT): no server is left stopped, also when a test fails.
class StoppedServerProcess {
  public:
    explicit StoppedServerProcess(pid_t pid) : pid_(pid), stopped_(::kill(pid_, SIGSTOP) == 0) {}
    ~StoppedServerProcess() { resume(); }
    StoppedServerProcess(const StoppedServerProcess&) = delete;
    StoppedServerProcess& operator=(const StoppedServerProcess&) = delete;

    bool stopped() const { return stopped_; }
    void resume() {
        if (stopped_)
            ::kill(pid_, SIGCONT);
        stopped_ = false;
    }

  private:
    pid_t pid_;
    bool stopped_;
};

// The process of a database's backend that waits for a lock, once there is
// exactly one; 0 when none came within 30 seconds.
inline pid_t backendWaitingForLock(const std::string& database) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        const PgRows rows = pgAdminQuery(database, "SELECT pid FROM pg_stat_activity "
                                                   "WHERE datname = current_database() "
                                                   "AND wait_event_type = 'Lock'");
        if (rows.size() == 1)
            return static_cast<pid_t>(std::stol(rows[0][0].value()));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

// Stops, from a thread of its own, the one backend of a database that waits
// for a lock, then ends the transaction of the connection that holds the
// lock: the statement that waited stalls on a stopped server process
// instead. The process is continued when the stopper goes.
class LockWaiterStopper {
  public:
    LockWaiterStopper(const std::string& database, PGconn* lockHolder)
        : thread_([this, database, lockHolder] {
              if (const pid_t pid = backendWaitingForLock(database))
                  process_.emplace(pid);
              PQclear(PQexec(lockHolder, "ROLLBACK"));
          }) {}
    ~LockWaiterStopper() { join(); }
    LockWaiterStopper(const LockWaiterStopper&) = delete;
    LockWaiterStopper& operator=(const LockWaiterStopper&) = delete;

    // Once the thread has done its work.
    bool stopped() {
        join();
        return process_ && process_->stopped();
    }
    void resume() {
        join();
        process_.reset();
    }

  private:
    void join() {
        if (thread_.joinable())
            thread_.join();
    }

    std::optional<StoppedServerProcess> process_;
    std::thread thread_;
};

} // namespace wtarvel::test

// Skips the test where the test servers' processes cannot be stopped.
#define WTARVEL_REQUIRE_SERVER_SIGNALS()                                                           \
    do {                                                                                           \
        if (!::wtarvel::test::maySignalServerProcesses())                                          \
            GTEST_SKIP() << "not allowed to stop the test servers' processes: run the tests as "   \
                            "root (scripts/test does) or as the servers' user";                    \
    } while (0)
