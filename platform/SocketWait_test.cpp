#include "platform/SocketWait.h"

#include <gtest/gtest.h>
#include <thread>

#ifndef _WIN32
#include <sys/socket.h>
#include <unistd.h>

using namespace wtarvel;
using std::chrono::milliseconds;

namespace {

// Two connected sockets, closed again at the end.
struct SocketPair {
    int ends[2] = {-1, -1};
    SocketPair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0); }
    ~SocketPair() {
        for (const int end : ends)
            if (end >= 0)
                ::close(end);
    }
    void closeEnd(int which) {
        ::close(ends[which]);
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
    ASSERT_EQ(::write(pair.ends[1], "x", 1), 1);
    ready = platform::waitForSocket(socket, false, milliseconds(600000), interrupt);
    EXPECT_TRUE(ready.readable);
    char byte = 0;
    ASSERT_EQ(::read(socket, &byte, 1), 1);
    EXPECT_FALSE(platform::waitForSocket(socket, false, milliseconds(0), interrupt).readable);

    // The peer gone: readable, the read says so.
    pair.closeEnd(1);
    EXPECT_TRUE(platform::waitForSocket(socket, false, milliseconds(600000), interrupt).readable);
    EXPECT_EQ(::read(socket, &byte, 1), 0);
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

#endif
