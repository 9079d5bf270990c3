#pragma once

// Measuring a piece of work in a child process of its own, so that its peak
// resident memory is its own and nothing one measurement leaves behind
// disturbs the next.

#include <functional>
#include <string>
#include <vector>

namespace wtarvel::bench {

struct Measurement {
    double seconds = 0;    // wall clock
    double cpuSeconds = 0; // user and system time, less disturbed by other load
    long peakKiB = 0;      // peak resident size of the child
    long inputKiB = 0;     // resident size once `prepare` was done
    long afterKiB = 0;     // resident size once `work` was done
    // What the work measured of itself (reportFigure), 0 unless reported.
    double figures[2] = {};
};

// Reports a figure of the work running in a child (index 0 or 1), which
// inChild() returns in Measurement::figures.
void reportFigure(int index, double value);

// User and system time of this process so far.
double cpuSeconds();
// The resident size of this process now.
long residentKiB();

// Runs `prepare` (not timed), then times `work`, in a child process; exits
// the program when the child fails.
Measurement inChild(const std::function<void()>& prepare, const std::function<void()>& work);

// Runs a program to its end and measures it as a whole (its input and
// after sizes are 0); exits the program when it fails.
Measurement ofCommand(const std::vector<std::string>& arguments);

double median(std::vector<double> values);

// The measurements of one competitor, run by run.
struct Series {
    std::vector<double> seconds;
    std::vector<double> cpuSeconds;
    std::vector<double> peakMiB;
    std::vector<double> aboveInputMiB;
    std::vector<double> inputMiB; // resident after `prepare`
    std::vector<double> afterMiB; // resident after the work
    std::vector<double> figures[2];

    void add(const Measurement& m);
};

} // namespace wtarvel::bench
