#pragma once

// A server process of the test servers stopped for a while (SIGSTOP): it
// says nothing and ends nothing, while its machine still answers TCP, as a
// server that hangs or a proxy that no longer passes anything on. Linux and
// the like only.

#include "tests/support/PgQuery.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>

namespace wtarvel::test {

// Stops a process until it goes out of scope or resume() is called, then
// continues it (SIGCONT): no server is left stopped, also when a test fails.
// Stopping needs the right to signal the servers: root, which scripts/test
// runs the servers for as another user, or that user.
class StoppedServerProcess {
  public:
    explicit StoppedServerProcess(pid_t pid) : pid_(pid) {
        stopped_ = ::kill(pid_, SIGSTOP) == 0;
        error_ = stopped_ ? 0 : errno;
    }
    ~StoppedServerProcess() { resume(); }
    StoppedServerProcess(const StoppedServerProcess&) = delete;
    StoppedServerProcess& operator=(const StoppedServerProcess&) = delete;

    bool stopped() const { return stopped_; }
    // The reason it could not be stopped: EPERM without the right to.
    int error() const { return error_; }
    void resume() {
        if (stopped_)
            ::kill(pid_, SIGCONT);
        stopped_ = false;
    }

  private:
    pid_t pid_;
    bool stopped_ = false;
    int error_ = 0;
};

// Why a test that stops server processes is skipped without the right to.
inline std::string notAllowedToStop(pid_t pid) {
    return "not allowed to stop server process " + std::to_string(pid) +
           ": run the tests as root (scripts/test does) or as the servers' user";
}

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
              pid_ = backendWaitingForLock(database);
              if (pid_ != 0)
                  process_.emplace(pid_);
              PQclear(PQexec(lockHolder, "ROLLBACK"));
          }) {}
    ~LockWaiterStopper() { join(); }
    LockWaiterStopper(const LockWaiterStopper&) = delete;
    LockWaiterStopper& operator=(const LockWaiterStopper&) = delete;

    // Once the thread has done its work: the process stopped, 0 for none.
    pid_t pid() {
        join();
        return pid_;
    }
    bool stopped() {
        join();
        return process_ && process_->stopped();
    }
    int error() {
        join();
        return process_ ? process_->error() : ESRCH;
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

    pid_t pid_ = 0;
    std::optional<StoppedServerProcess> process_;
    std::thread thread_;
};

} // namespace wtarvel::test

// Skips the test where the stopper was not allowed to stop the process, and
// fails it when it found none to stop.
#define WTARVEL_REQUIRE_STOPPED(stopper)                                                           \
    do {                                                                                           \
        if (!(stopper).stopped()) {                                                                \
            if ((stopper).error() == EPERM)                                                        \
                GTEST_SKIP() << ::wtarvel::test::notAllowedToStop((stopper).pid());                \
            FAIL() << "no server process stopped: " << std::strerror((stopper).error());           \
        }                                                                                          \
    } while (0)

// Declares a StoppedServerProcess `name` that stops `pid`; skips the test
// where the servers cannot be signalled, and fails it for any other reason.
#define WTARVEL_STOP_SERVER_PROCESS(name, pid)                                                     \
    ::wtarvel::test::StoppedServerProcess name(pid);                                               \
    if (!name.stopped()) {                                                                         \
        if (name.error() == EPERM)                                                                 \
            GTEST_SKIP() << ::wtarvel::test::notAllowedToStop(pid);                                \
        FAIL() << "cannot stop server process " << (pid) << ": " << std::strerror(name.error());   \
    }
