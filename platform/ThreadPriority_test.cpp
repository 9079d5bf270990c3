#include "platform/ThreadPriority.h"

#include <gtest/gtest.h>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__linux__)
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

#ifdef _WIN32

TEST(ThreadPriority, LowersTheCallingThreadOnly) {
    const int mainBefore = ::GetThreadPriority(::GetCurrentThread());
    int before = 0;
    int after = 0;
    std::thread background([&] {
        before = ::GetThreadPriority(::GetCurrentThread());
        platform::lowerCurrentThreadPriority();
        after = ::GetThreadPriority(::GetCurrentThread());
    });
    background.join();
    EXPECT_EQ(before, THREAD_PRIORITY_NORMAL);
    EXPECT_EQ(after, THREAD_PRIORITY_BELOW_NORMAL);
    EXPECT_EQ(::GetThreadPriority(::GetCurrentThread()), mainBefore);
}

#endif
