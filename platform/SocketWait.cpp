#include "platform/SocketWait.h"

#include <algorithm>

#if defined(_WIN32)
#include <winsock2.h>
#else
#include <cerrno>
#include <poll.h>
#endif

namespace wtarvel::platform {

SocketReadiness waitForSocket(int socket, bool forWriting,
                              std::chrono::milliseconds timeout) noexcept {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + timeout;
#if defined(_WIN32)
    WSAPOLLFD entry{};
    entry.fd = static_cast<SOCKET>(socket);
#else
    pollfd entry{};
    entry.fd = socket;
#endif
    entry.events = static_cast<short>(POLLIN | (forWriting ? POLLOUT : 0));
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
        const int wait =
            static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
        entry.revents = 0;
#if defined(_WIN32)
        const int ready = ::WSAPoll(&entry, 1, wait);
        const bool interrupted = false;
#else
        const int ready = ::poll(&entry, 1, wait);
        const bool interrupted = ready < 0 && errno == EINTR;
#endif
        SocketReadiness readiness;
        if (interrupted) {
            if (wait > 0)
                continue;
            return readiness;
        }
        if (ready < 0) { // a socket that cannot be waited for: its read fails
            readiness.readable = true;
            return readiness;
        }
        readiness.readable = (entry.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
        readiness.writable = (entry.revents & POLLOUT) != 0;
        return readiness;
    }
}

} // namespace wtarvel::platform
