#pragma once

#include <string>
#include <vector>

// A program run to its end: what it printed and what it cost.
struct ChildRun {
    int status = -1;         // exit status, -1 when it did not exit normally
    double wallSeconds = 0.0;
    double userSeconds = 0.0;
    double systemSeconds = 0.0;
    std::string output;      // its standard output
};

// Runs program with the arguments and these extra environment entries
// ("NAME=value"); standard error goes to /dev/null. Throws
// std::runtime_error when it cannot be started.
ChildRun RunChild(const std::string& program, const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment);

// CLOCK_MONOTONIC in nanoseconds, as a child can compare with its own.
long long MonotonicNanoseconds();
