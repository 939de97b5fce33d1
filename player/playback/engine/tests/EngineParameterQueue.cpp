/*
 * Writes a uniquely numbered text into one engine parameter and waits until a callback on that
 * parameter reads the same text back, which shows that the updates queued ahead of it have been
 * delivered. The callback and the waiting predicate share one static record, whose text is touched
 * only under its mutex. The callback is registered before the write and removed after the wait,
 * whether or not the text arrived.
 */
#include "EngineParameterQueue.h"

#include "SonviaAPI.h"
#include "IAudioEngine.h"
#include "IParameter.h"
#include "IParameterEditor.h"

#include <atomic>
#include <mutex>
#include <string>

namespace Sonvia::Testing {
namespace {

// A module text the service hears nothing of.
constexpr int kPlaylistInfo = 109;

IParameterEditor& Editor()
{
    return *SNV_GetEngineInstance()->GetParameterEditor();
}

// Walks the whole listing until the id matches and gives null when none does. The downcast is
// unchecked, so it relies on the listed infos being IParameter objects.
IParameter* FindParameter(int id)
{
    IInfoIterator<IParameterInfo*>* listing = Editor().GetParameters(-1);
    for (listing->First(); !listing->IsDone(); listing->Next()) {
        IParameterInfo* info = listing->GetCurrent();
        if (info != nullptr && info->GetParameterID() == id)
            return static_cast<IParameter*>(info);
    }
    return nullptr;
}

// The callback sees the text the drain waits for.
struct QueueMarker {
    std::mutex lock;
    std::wstring seen;
};

// The text is fetched here, not passed in; a null one is stored as empty, which never equals a
// marker.
void OnMarker(int id, int index, void* user)
{
    auto* marker = static_cast<QueueMarker*>(user);
    const wchar_t* text = nullptr;
    Editor().GetParameterString(id, text, index);
    std::lock_guard<std::mutex> guard(marker->lock);
    marker->seen = text != nullptr ? text : L"";
}

}  // namespace

bool DrainEngineParameterQueue(const std::function<bool(const std::function<bool()>&)>& waitUntil)
{
    // The number keeps drains apart: "marker 1" left over from the first call cannot satisfy the
    // second, which waits for "marker 2". The record is static, so the pointer given to the
    // callback stays valid after this function returns.
    static std::atomic<int> serial{0};
    static QueueMarker marker;
    IParameter* parameter = FindParameter(kPlaylistInfo);
    if (parameter == nullptr)
        return false;
    const std::wstring text = L"marker " + std::to_wstring(++serial);
    // Registered before the write, or the change could be delivered with nobody listening.
    Editor().RegisterParameterCallback(kPlaylistInfo, &OnMarker, &marker);
    // Written as its module does, so it goes through the update queue.
    parameter->SetParameterString(text.c_str(), 0, false, true);
    const bool drained = waitUntil([&] {
        std::lock_guard<std::mutex> guard(marker.lock);
        return marker.seen == text;
    });
    Editor().UnregisterParameterCallback(kPlaylistInfo, &OnMarker);
    return drained;
}

}  // namespace Sonvia::Testing
