#include "CloseSignals.h"

#include <wx/timer.h>

#include <csignal>
#include <memory>

namespace Sonvia::UI {
namespace {

volatile std::sig_atomic_t gPending = 0;

void OnSignal(int signal)
{
    if (gPending != 0) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    gPending = signal;
}

class SignalTimer : public wxTimer {
public:
    explicit SignalTimer(std::function<void()> onSignal) : mOnSignal(std::move(onSignal)) {}

    void Notify() override
    {
        if (gPending == 0)
            return;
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
}

}  // namespace Sonvia::UI
