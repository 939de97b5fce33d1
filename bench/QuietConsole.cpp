/*
 * Points the standard output descriptor at /dev/null for the object's life. One duplicate is kept
 * to restore it, and a second is wrapped as the stream behind Display().
 */
#include "QuietConsole.h"

#include <fcntl.h>
#include <unistd.h>

QuietConsole::QuietConsole()
{
    // Text still in stdout's buffer would otherwise be written to /dev/null later.
    std::fflush(stdout);
    const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nowhere < 0)
        return;
    mSavedOutput = dup(STDOUT_FILENO);
    const int displayCopy = mSavedOutput >= 0 ? fcntl(mSavedOutput, F_DUPFD_CLOEXEC, 0) : -1;
    if (displayCopy >= 0)
        mDisplay = fdopen(displayCopy, "w");
    if (mDisplay == nullptr || dup2(nowhere, STDOUT_FILENO) < 0) {
        if (mDisplay != nullptr)
            std::fclose(mDisplay);
        else if (displayCopy >= 0)
            close(displayCopy);
        // With no stream here, Display() falls back to stdout.
        mDisplay = nullptr;
    }
    close(nowhere);
}

QuietConsole::~QuietConsole()
{
    if (mDisplay != nullptr)
        std::fclose(mDisplay);
    if (mSavedOutput >= 0) {
        // Buffered log text must leave before the descriptor is restored, or it would reach the
        // real output.
        std::fflush(stdout);
        dup2(mSavedOutput, STDOUT_FILENO);
        close(mSavedOutput);
    }
}
