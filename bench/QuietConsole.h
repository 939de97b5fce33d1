#pragma once

#include <cstdio>

// The engine writes its console log lines to standard output; while this
// object lives they go to /dev/null and the figures go to Display(), a copy
// of the original standard output.
class QuietConsole {
public:
    QuietConsole();
    ~QuietConsole();
    QuietConsole(const QuietConsole&) = delete;
    QuietConsole& operator=(const QuietConsole&) = delete;

    std::FILE* Display() const { return mDisplay != nullptr ? mDisplay : stdout; }

private:
    int mSavedOutput = -1;
    std::FILE* mDisplay = nullptr;
};
