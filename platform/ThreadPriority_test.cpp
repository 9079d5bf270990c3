#include "platform/ThreadPriority.h"

#include <gtest/gtest.h>
#include <thread>

#ifdef __linux__
#include <sys/resource.h>
#include <unistd.h>
#endif

using namespace wtarvel;

#ifdef __linux__

namespace {

int niceOf(pid_t thread) {
    return ::getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
}

} // namespace

TEST(ThreadPriority, LowersTheCallingThreadOnly) {
    const pid_t mainThread = ::gettid();
    const int mainBefore = niceOf(mainThread);
    int before = 0;
    int after = 0;
    std::thread background([&] {
        before = niceOf(::gettid());
        platform::lowerCurrentThreadPriority();
        after = niceOf(::gettid());
    });
    background.join();
    EXPECT_GT(after, before);
    EXPECT_EQ(niceOf(mainThread), mainBefore);
}

#endif
