#include "helpers/GuiThreadGuard.h"

#include "helpers/CoreLog.h"
#include "helpers/Utf8Text.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace Sonvia::Helpers {
namespace {

std::atomic<std::thread::id> gGuiThread{std::thread::id()};
std::atomic<bool> gFatal{false};

}  // namespace

void GuiThreadGuard::SetGuiThread(std::thread::id id)
{
    gGuiThread.store(id);
}

void GuiThreadGuard::SetFatal(bool fatal)
{
    gFatal.store(fatal);
}

bool GuiThreadGuard::IsGuiThread()
{
    const std::thread::id gui = gGuiThread.load();
    return gui != std::thread::id() && gui == std::this_thread::get_id();
}

void GuiThreadGuard::Check(const std::wstring& what, const std::wstring& description)
{
    Report(L"WebClient Error: " + what + L" was started on the GUI thread: " + description);
}

void GuiThreadGuard::Report(const std::wstring& message)
{
    if (!IsGuiThread())
        return;
    if (gFatal.load()) {
        std::fprintf(stderr, "%s\n", ToUtf8(message).c_str());
        std::fflush(stderr);
        std::abort();
    }
    CoreLog::LogError(message);
}

}  // namespace Sonvia::Helpers
