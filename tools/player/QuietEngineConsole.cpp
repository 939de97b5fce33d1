/*
 * Points descriptor 1 at /dev/null and keeps a copy of the original for the destructor to restore;
 * if a step fails, standard output stays as it was.
 */
#include "QuietEngineConsole.h"

#include <fcntl.h>
#include <unistd.h>

QuietEngineConsole::QuietEngineConsole()
{
    // Text already buffered must leave before the swap, or it would be lost.
    std::fflush(stdout);
    const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nowhere < 0)
        return;
    mSavedOutput = dup(STDOUT_FILENO);
    const int displayCopy = mSavedOutput >= 0 ? dup(mSavedOutput) : -1;
    if (displayCopy >= 0)
        mDisplay = fdopen(displayCopy, "w");
    if (mDisplay == nullptr || dup2(nowhere, STDOUT_FILENO) < 0) {
        if (mDisplay != nullptr)
            std::fclose(mDisplay);
        else if (displayCopy >= 0)
            close(displayCopy);
        mDisplay = nullptr;
        if (mSavedOutput >= 0)
            close(mSavedOutput);
        mSavedOutput = -1;
    }
    close(nowhere);
}

QuietEngineConsole::~QuietEngineConsole()
{
    if (mDisplay != nullptr)
        std::fclose(mDisplay);
    if (mSavedOutput >= 0) {
        // Text buffered meanwhile goes to /dev/null, not to the restored output.
        std::fflush(stdout);
        dup2(mSavedOutput, STDOUT_FILENO);
        close(mSavedOutput);
    }
}
