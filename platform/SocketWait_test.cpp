#include "platform/SocketWait.h"

#include <gtest/gtest.h>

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

    // Nothing sent: not readable once the time is up; writable when asked.
    platform::SocketReadiness ready = platform::waitForSocket(socket, false, milliseconds(0));
    EXPECT_FALSE(ready.readable);
    EXPECT_FALSE(ready.writable);
    ready = platform::waitForSocket(socket, true, milliseconds(0));
    EXPECT_FALSE(ready.readable);
    EXPECT_TRUE(ready.writable);

    // Sent: readable, also before the time is up.
    ASSERT_EQ(::write(pair.ends[1], "x", 1), 1);
    ready = platform::waitForSocket(socket, false, milliseconds(60000));
    EXPECT_TRUE(ready.readable);
    char byte = 0;
    ASSERT_EQ(::read(socket, &byte, 1), 1);
    EXPECT_FALSE(platform::waitForSocket(socket, false, milliseconds(0)).readable);

    // The peer gone: readable, the read says so.
    pair.closeEnd(1);
    EXPECT_TRUE(platform::waitForSocket(socket, false, milliseconds(60000)).readable);
    EXPECT_EQ(::read(socket, &byte, 1), 0);
}

#endif
