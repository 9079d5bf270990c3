#include "platform/SocketWait.h"

#include <algorithm>
#include <optional>

#if defined(_WIN32)
#include <winsock2.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#endif

namespace wtarvel::platform {

namespace {

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds leftUntil(Clock::time_point end) {
    return std::max(std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()),
                    std::chrono::milliseconds(0));
}

} // namespace

#if defined(_WIN32)

// WSAPoll waits for sockets only: an interrupt is looked for a few times a
// second.
SocketWaitInterrupt::SocketWaitInterrupt() noexcept = default;
SocketWaitInterrupt::~SocketWaitInterrupt() = default;

void SocketWaitInterrupt::interrupt() noexcept {
    interrupted_ = true;
}

namespace {

// One wait of the system's: nullopt when it ended early with nothing to
// tell.
std::optional<SocketReadiness> waitOnce(int socket, bool forWriting, std::chrono::milliseconds left,
                                        int) {
    constexpr std::chrono::milliseconds slice(100);
    WSAPOLLFD entry{};
    entry.fd = static_cast<SOCKET>(socket);
    entry.events = static_cast<short>(POLLRDNORM | (forWriting ? POLLWRNORM : 0));
    SocketReadiness readiness;
    const int ready = ::WSAPoll(&entry, 1, static_cast<INT>(std::min(left, slice).count()));
    if (ready < 0) { // a socket that cannot be waited for: its read fails
        readiness.readable = true;
        return readiness;
    }
    if (ready == 0 && left > slice)
        return std::nullopt;
    readiness.readable = (entry.revents & (POLLRDNORM | POLLHUP | POLLERR | POLLNVAL)) != 0;
    readiness.writable = (entry.revents & POLLWRNORM) != 0;
    return readiness;
}

} // namespace

#else

SocketWaitInterrupt::SocketWaitInterrupt() noexcept {
    if (::pipe(wake_) != 0) {
        wake_[0] = wake_[1] = -1;
        return;
    }
    for (const int end : wake_)
        ::fcntl(end, F_SETFD, FD_CLOEXEC);
    ::fcntl(wake_[1], F_SETFL, O_NONBLOCK);
}

SocketWaitInterrupt::~SocketWaitInterrupt() {
    for (const int end : wake_)
        if (end >= 0)
            ::close(end);
}

void SocketWaitInterrupt::interrupt() noexcept {
    if (interrupted_.exchange(true) || wake_[1] < 0)
        return;
    // Never read: the read end stays readable for every later wait.
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_[1], &byte, 1);
}

namespace {

// wakeDescriptor: the interrupt's pipe, readable once interrupted; ignored
// when negative.
std::optional<SocketReadiness> waitOnce(int socket, bool forWriting, std::chrono::milliseconds left,
                                        int wakeDescriptor) {
    pollfd entries[2] = {};
    entries[0].fd = socket;
    entries[0].events = static_cast<short>(POLLIN | (forWriting ? POLLOUT : 0));
    entries[1].fd = wakeDescriptor;
    entries[1].events = POLLIN;
    SocketReadiness readiness;
    const int ready = ::poll(entries, 2, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR)
        return std::nullopt;
    if (ready < 0) { // a socket that cannot be waited for: its read fails
        readiness.readable = true;
        return readiness;
    }
    readiness.interrupted = entries[1].revents != 0;
    readiness.readable = (entries[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
    readiness.writable = (entries[0].revents & POLLOUT) != 0;
    return readiness;
}

} // namespace

#endif

SocketReadiness waitForSocket(int socket, bool forWriting, std::chrono::milliseconds timeout,
                              const SocketWaitInterrupt& interrupt) noexcept {
    const Clock::time_point end = Clock::now() + timeout;
    for (;;) {
        if (interrupt.interrupted()) {
            SocketReadiness readiness;
            readiness.interrupted = true;
            return readiness;
        }
        const std::chrono::milliseconds left = leftUntil(end);
        if (const std::optional<SocketReadiness> ready =
                waitOnce(socket, forWriting, left, interrupt.wake_[0]))
            return *ready;
        if (left.count() == 0)
            return {};
    }
}

} // namespace wtarvel::platform
