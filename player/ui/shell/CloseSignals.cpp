/*
 * Turns a signal into a later call: the handler stores its number and writes a byte to a pipe, and
 * a timer polls the number, empties the pipe and runs the callback. Install readies pipe and timer
 * before the handlers; Remove undoes them in reverse.
 */
#include "CloseSignals.h"

#include <wx/timer.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace Sonvia::UI {
namespace {

volatile std::sig_atomic_t gPending = 0;
// Holds a byte while a signal is pending.
int gPipe[2] = {-1, -1};

void OnSignal(int signal)
{
    // The signal is blocked while its own handler runs, so the raised one takes effect as this
    // returns.
    if (gPending != 0) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    gPending = signal;
    const int saved = errno;
    const char byte = 1;
    if (gPipe[1] >= 0 && write(gPipe[1], &byte, 1) < 0) {
        // Full: it is readable already.
    }
    errno = saved;
}

void Drain()
{
    char bytes[16];
    while (gPipe[0] >= 0 && read(gPipe[0], bytes, sizeof bytes) > 0) {
    }
}

class SignalTimer : public wxTimer {
public:
    explicit SignalTimer(std::function<void()> onSignal) : mOnSignal(std::move(onSignal)) {}

    void Notify() override
    {
        if (gPending == 0)
            return;
        // Emptied before the flag is cleared: the other way round, a signal landing between the
        // two would lose its byte while still pending.
        Drain();
        gPending = 0;
        if (mOnSignal)
            mOnSignal();
    }

private:
    std::function<void()> mOnSignal;
};

std::unique_ptr<SignalTimer> gTimer;

}  // namespace

void CloseSignals::Install(std::function<void()> onSignal)
{
    Remove();
    gPending = 0;
    // Non-blocking, so Drain stops at an empty pipe instead of hanging the GUI thread.
    if (pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        gPipe[0] = gPipe[1] = -1;
    gTimer = std::make_unique<SignalTimer>(std::move(onSignal));
    gTimer->Start(100);
    struct sigaction action {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

void CloseSignals::Remove()
{
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    gTimer.reset();
    for (int& end : gPipe) {
        if (end >= 0)
            close(end);
        end = -1;
    }
}

int CloseSignals::PendingDescriptor()
{
    return gPipe[0];
}

}  // namespace Sonvia::UI
