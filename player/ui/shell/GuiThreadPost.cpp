#include "GuiThreadPost.h"

#include <wx/app.h>

#include <mutex>

namespace Sonvia::UI {
namespace {

// Never destroyed: a thread may post while the process ends.
std::mutex& Lock()
{
    static auto* lock = new std::mutex();
    return *lock;
}

bool gClosed = false;

}  // namespace

bool GuiThreadPost::Post(std::function<void()> work)
{
    std::lock_guard<std::mutex> guard(Lock());
    if (gClosed || wxTheApp == nullptr)
        return false;
    wxTheApp->CallAfter(std::move(work));
    return true;
}

void GuiThreadPost::Close()
{
    std::lock_guard<std::mutex> guard(Lock());
    gClosed = true;
}

}  // namespace Sonvia::UI
