#pragma once

// The engine echoes its warnings and errors on standard output; they are in
// its log file as well. While this object lives, standard output goes
// nowhere and the player writes to Display(), the original standard output,
// so the user sees the player's own lines only.
#include <cstdio>

class QuietEngineConsole {
public:
    QuietEngineConsole();
    ~QuietEngineConsole();
    QuietEngineConsole(const QuietEngineConsole&) = delete;
    QuietEngineConsole& operator=(const QuietEngineConsole&) = delete;

    std::FILE* Display() const { return mDisplay != nullptr ? mDisplay : stdout; }

private:
    int mSavedOutput = -1;
    std::FILE* mDisplay = nullptr;
};
