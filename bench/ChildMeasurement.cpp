#include "bench/ChildMeasurement.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace wtarvel::bench {

namespace {

double reportedFigures[2] = {};

} // namespace

void reportFigure(int index, double value) {
    reportedFigures[index] = value;
}

double cpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return 0;
}

Measurement inChild(const std::function<void()>& prepare, const std::function<void()>& work) {
    using Clock = std::chrono::steady_clock;
    int channel[2];
    if (::pipe(channel) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("fork");
        std::exit(1);
    }
    if (child == 0) {
        ::close(channel[0]);
        Measurement m;
        try {
            prepare();
            m.inputKiB = residentKiB();
            const double cpuStart = cpuSeconds();
            const Clock::time_point start = Clock::now();
            work();
            m.seconds = std::chrono::duration<double>(Clock::now() - start).count();
            m.cpuSeconds = cpuSeconds() - cpuStart;
            m.afterKiB = residentKiB();
            std::copy(std::begin(reportedFigures), std::end(reportedFigures), m.figures);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "failed: %s\n", e.what());
            std::_Exit(1);
        }
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        m.peakKiB = usage.ru_maxrss;
        if (::write(channel[1], &m, sizeof m) != static_cast<ssize_t>(sizeof m))
            std::_Exit(1);
        std::_Exit(0);
    }
    ::close(channel[1]);
    Measurement m;
    const ssize_t got = ::read(channel[0], &m, sizeof m);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (got != static_cast<ssize_t>(sizeof m) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "a measurement failed\n");
        std::exit(1);
    }
    return m;
}

Measurement ofCommand(const std::vector<std::string>& arguments) {
    using Clock = std::chrono::steady_clock;
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::fflush(nullptr);
    const Clock::time_point start = Clock::now();
    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("fork");
        std::exit(1);
    }
    if (child == 0) {
        ::execv(argv[0], argv.data());
        std::perror(argv[0]);
        std::_Exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    Measurement m;
    m.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    m.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    m.peakKiB = usage.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", arguments.front().c_str());
        std::exit(1);
    }
    return m;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    if (n == 0)
        return 0;
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void Series::add(const Measurement& m) {
    seconds.push_back(m.seconds);
    cpuSeconds.push_back(m.cpuSeconds);
    peakMiB.push_back(m.peakKiB / 1024.0);
    aboveInputMiB.push_back((m.peakKiB - m.inputKiB) / 1024.0);
    inputMiB.push_back(m.inputKiB / 1024.0);
    afterMiB.push_back(m.afterKiB / 1024.0);
    for (int i = 0; i < 2; ++i)
        figures[i].push_back(m.figures[i]);
}

} // namespace wtarvel::bench
