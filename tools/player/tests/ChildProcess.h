#pragma once

// A program run for a test, with its standard output and error captured.
#include <string>
#include <sys/types.h>
#include <vector>

class ChildProcess {
public:
    // Starts `program` with the arguments and these environment entries
    // ("NAME=value" sets, "NAME" alone unsets) over the test's own.
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Reads what the program wrote so far, without waiting.
    void Poll();
    // Waits (up to the seconds given) for the program to end; its exit
    // status, or -1 when it did not end (it is killed then).
    int Wait(int seconds);
    void Signal(int signal);

    std::string output;
    std::string errors;

private:
    pid_t mPid = -1;
    int mOutput = -1;
    int mErrors = -1;
};
