#pragma once

#include <chrono>

namespace wtarvel::platform {

// What a socket is ready for after a wait.
struct SocketReadiness {
    // Something arrived, or the peer closed or the socket failed: the next
    // read tells which.
    bool readable = false;
    bool writable = false;
};

// Waits at most `timeout` until the socket (a descriptor, a SOCKET on
// Windows) can be read or, when asked for, written. Neither is set when the
// time passed first. A signal that interrupts the wait does not end it early.
SocketReadiness waitForSocket(int socket, bool forWriting,
                              std::chrono::milliseconds timeout) noexcept;

} // namespace wtarvel::platform
