#include "platform/SocketWait.h"

#include <gtest/gtest.h>
#include <thread>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <sys/socket.h>
#include <unistd.h>
#endif

using namespace wtarvel;
using std::chrono::milliseconds;

namespace {

#ifdef _WIN32
void closeSocket(int socket) {
    ::closesocket(static_cast<SOCKET>(socket));
}

// Windows has no socketpair(): a connection over the loopback address.
struct SocketPair {
    int ends[2] = {-1, -1};
    SocketPair() {
        WSADATA data;
        EXPECT_EQ(::WSAStartup(MAKEWORD(2, 2), &data), 0);
        const SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = sizeof address;
        auto* name = reinterpret_cast<sockaddr*>(&address);
        EXPECT_EQ(::bind(listener, name, length), 0);
        EXPECT_EQ(::listen(listener, 1), 0);
        EXPECT_EQ(::getsockname(listener, name, &length), 0);
        const SOCKET connecting = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        EXPECT_EQ(::connect(connecting, name, length), 0);
        ends[0] = static_cast<int>(::accept(listener, nullptr, nullptr));
        ends[1] = static_cast<int>(connecting);
        ::closesocket(listener);
    }
    ~SocketPair() {
        for (const int end : ends)
            if (end >= 0)
                closeSocket(end);
        ::WSACleanup();
    }
#else
void closeSocket(int socket) {
    ::close(socket);
}

// Two connected sockets, closed again at the end.
struct SocketPair {
    int ends[2] = {-1, -1};
    SocketPair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0); }
    ~SocketPair() {
        for (const int end : ends)
            if (end >= 0)
                closeSocket(end);
    }
#endif
    void closeEnd(int which) {
        closeSocket(ends[which]);
        ends[which] = -1;
    }
};

} // namespace

TEST(SocketWait, TellsWhatTheSocketIsReadyFor) {
    SocketPair pair;
    const int socket = pair.ends[0];
    const platform::SocketWaitInterrupt interrupt;

    // Nothing sent: nothing once the time is up; writable when asked.
    platform::SocketReadiness ready =
        platform::waitForSocket(socket, false, milliseconds(0), interrupt);
    EXPECT_FALSE(ready.readable);
    EXPECT_FALSE(ready.writable);
    EXPECT_FALSE(ready.interrupted);
    ready = platform::waitForSocket(socket, true, milliseconds(0), interrupt);
    EXPECT_FALSE(ready.readable);
    EXPECT_TRUE(ready.writable);

    // Sent: readable, also before the time is up.
    ASSERT_EQ(::send(pair.ends[1], "x", 1, 0), 1);
    ready = platform::waitForSocket(socket, false, milliseconds(600000), interrupt);
    EXPECT_TRUE(ready.readable);
    char byte = 0;
    ASSERT_EQ(::recv(socket, &byte, 1, 0), 1);
    EXPECT_FALSE(platform::waitForSocket(socket, false, milliseconds(0), interrupt).readable);

    // The peer gone: readable, the read says so.
    pair.closeEnd(1);
    EXPECT_TRUE(platform::waitForSocket(socket, false, milliseconds(600000), interrupt).readable);
    EXPECT_EQ(::recv(socket, &byte, 1, 0), 0);
}

// Interrupted from another thread, a wait with a time-out far off ends; so
// does every later one.
TEST(SocketWait, AnInterruptEndsTheWait) {
    SocketPair pair;
    platform::SocketWaitInterrupt interrupt;
    EXPECT_FALSE(interrupt.interrupted());
    platform::SocketReadiness ready;
    std::thread waiting([&] {
        ready = platform::waitForSocket(pair.ends[0], false, milliseconds(600000), interrupt);
    });
    interrupt.interrupt();
    waiting.join();
    EXPECT_TRUE(ready.interrupted);
    EXPECT_FALSE(ready.readable);
    EXPECT_TRUE(interrupt.interrupted());
    interrupt.interrupt();
    EXPECT_TRUE(
        platform::waitForSocket(pair.ends[0], false, milliseconds(600000), interrupt).interrupted);
}
