#pragma once

#include <atomic>
#include <chrono>

namespace wtarvel::platform {

// What a socket is ready for after a wait.
struct SocketReadiness {
    // Something arrived, or the peer closed or the socket failed: the next
    // read tells which.
    bool readable = false;
    bool writable = false;
    bool interrupted = false;
};

class SocketWaitInterrupt;

// Waits at most `timeout` until the socket (a descriptor, a SOCKET on
// Windows) can be read or, when asked for, written, or the wait is
// interrupted. None is set when the time passed first. A signal that
// interrupts the wait does not end it early.
SocketReadiness waitForSocket(int socket, bool forWriting, std::chrono::milliseconds timeout,
                              const SocketWaitInterrupt& interrupt) noexcept;

// Ends a thread's waitForSocket() from any other thread, at once, and every
// later wait too. Where the system cannot give it what it needs to wake a
// wait (no descriptors left), an interrupted wait ends at its time-out.
class SocketWaitInterrupt {
  public:
    SocketWaitInterrupt() noexcept;
    ~SocketWaitInterrupt();
    SocketWaitInterrupt(const SocketWaitInterrupt&) = delete;
    SocketWaitInterrupt& operator=(const SocketWaitInterrupt&) = delete;

    void interrupt() noexcept;
    bool interrupted() const noexcept { return interrupted_; }

  private:
    friend SocketReadiness waitForSocket(int, bool, std::chrono::milliseconds,
                                         const SocketWaitInterrupt&) noexcept;
    std::atomic<bool> interrupted_ = false;
    // A pipe whose read end becomes readable when interrupted (POSIX).
    int wake_[2] = {-1, -1};
};

} // namespace wtarvel::platform
