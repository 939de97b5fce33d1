/*
 * Shows the play time and decoder status on one line that is rewritten in place, and lets a caller
 * wait for playback to end or for streams to connect. Open registers static callbacks with this
 * object as their context; they update its state under mMutex, then redraw the line or wake the
 * waiters through mChanged. Close first marks the object closed, which makes late callbacks do
 * nothing, and then unregisters them. The object must outlive that registration.
 */
#include "PlayProgress.h"

#include "SonviaAPI.h"

#include "IParameterEditor.h"
#include "TextConversions.h"

#include <algorithm>
#include <chrono>

namespace {

// The streaming decoder's parameters: the address once connected (empty
// when the connection failed), and its connection and buffering status.
constexpr int kAsyncLoadResult = 10;
constexpr int kStatusInfo = 11;

std::string Clock(long tenths)
{
    char text[32];
    // 754 tenths give "1:15.4". Minutes are not carried into hours.
    std::snprintf(text, sizeof text, "%ld:%02ld.%ld", tenths / 600, tenths / 10 % 60, tenths % 10);
    return text;
}

IParameterEditor* Editor()
{
    IAudioEngine* engine = SNV_GetEngineInstance();
    return engine != nullptr ? engine->GetParameterEditor() : nullptr;
}

// An empty result stands for a missing engine, a failed query and an empty value alike. Newlines
// become spaces because the display is a single line.
std::string Text(int id, int index)
{
    IParameterEditor* editor = Editor();
    const wchar_t* text = nullptr;
    if (editor == nullptr || editor->GetParameterString(id, text, index) != 0 || text == nullptr)
        return "";
    std::string line = Utf16ToUtf8(text, -1);
    std::replace(line.begin(), line.end(), '\n', ' ');
    return line;
}

}  // namespace

void PlayProgress::Open()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Set before the callbacks are registered, since they ignore whatever arrives while this
        // is false.
        mOpen = true;
    }
    SNV_SetAudioTimeCallback(OnPlayTime, this);
    SNV_RegisterLoadFileCallback(OnLoadFile, this);
    SNV_SetRuntimeErrorCallback(OnRuntimeError, this);
    if (IParameterEditor* editor = Editor()) {
        editor->RegisterParameterCallback(kAsyncLoadResult, OnLoadResult, this);
        editor->RegisterParameterCallback(kStatusInfo, OnStatus, this);
    }
}

void PlayProgress::Close()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (!mOpen)
            return;
        // Callbacks that get the lock from here on return without touching the display. The lock
        // is released before unregistering, so a callback waiting for it can finish while the
        // engine removes it.
        mOpen = false;
        if (mLineOpen)
            std::fputc('\n', mDisplay);
        mLineOpen = false;
        std::fflush(mDisplay);
    }
    SNV_RemoveAudioTimeCallback(OnPlayTime);
    SNV_RemoveLoadFileCallback(OnLoadFile);
    SNV_RemoveRuntimeErrorCallback(OnRuntimeError);
    if (IParameterEditor* editor = Editor()) {
        editor->UnregisterParameterCallback(kAsyncLoadResult, OnLoadResult);
        editor->UnregisterParameterCallback(kStatusInfo, OnStatus);
    }
}

void PlayProgress::OnPlayTime(int, int, void* self)
{
    auto* progress = static_cast<PlayProgress*>(self);
    int now = 0;
    int total = 0;
    SNV_GetCurrentPlayTime(&now);
    SNV_GetTotalPlayTime(&total);
    // Milliseconds to tenths of a second: 12345 becomes 123, shown as "0:12.3". The line is
    // redrawn only when this value changes.
    const long tenths = now / 100;
    std::lock_guard<std::mutex> lock(progress->mMutex);
    // Rendering to a file runs far faster than the display needs.
    if (!progress->mOpen || tenths == progress->mShownTenths)
        return;
    progress->mShownTenths = tenths;
    progress->mTime = Clock(tenths) + " / " + (total > 0 ? Clock(total / 100) : std::string("?"));
    progress->ShowLine();
}

void PlayProgress::OnLoadFile(int, int, void* self)
{
    static_cast<PlayProgress*>(self)->Signal(false);
}

void PlayProgress::OnRuntimeError(int, int, void* self)
{
    static_cast<PlayProgress*>(self)->Signal(true);
}

void PlayProgress::OnLoadResult(int, int index, void* self)
{
    auto* progress = static_cast<PlayProgress*>(self);
    // Text calls into the engine, so it runs before the lock is taken.
    const bool connected = !Text(kAsyncLoadResult, index).empty();
    {
        std::lock_guard<std::mutex> lock(progress->mMutex);
        if (!progress->mOpen)
            return;
        // Keyed by the index the engine passes, which WaitForStreams looks up as the source. No
        // entry means that no result has come yet.
        progress->mStreamsConnected[index] = connected;
    }
    progress->mChanged.notify_all();
}

void PlayProgress::OnStatus(int, int, void* self)
{
    auto* progress = static_cast<PlayProgress*>(self);
    const std::string status = Text(kStatusInfo, 0);
    std::lock_guard<std::mutex> lock(progress->mMutex);
    if (!progress->mOpen || status == progress->mStatus)
        return;
    progress->mStatus = status;
    progress->ShowLine();
}

// The caller must hold mMutex.
void PlayProgress::ShowLine()
{
    std::string line = mTime;
    if (!mStatus.empty())
        line += (line.empty() ? "" : "  ") + mStatus;
    const size_t length = line.size();
    // What a longer line before left behind is blanked out.
    if (length < mLineLength)
        line.append(mLineLength - length, ' ');
    // The length without the padding: after a line of 20 characters, one of 15 gets 5 blanks and
    // 15 is stored.
    mLineLength = length;
    std::fprintf(mDisplay, "\r%s ", line.c_str());
    std::fflush(mDisplay);
    mLineOpen = true;
}

void PlayProgress::Signal(bool failed)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (!mOpen)
            return;
        mEnded = true;
        // A failure sticks: a normal end signalled afterwards does not clear it.
        mFailed = mFailed || failed;
    }
    mChanged.notify_all();
}

// Ended here means that every source has connected, which holds at once for an empty list. One
// failed source is enough to return Failed, even while others are still pending.
PlayProgress::Outcome PlayProgress::WaitForStreams(const std::vector<int>& sources,
                                                   const std::function<bool()>& interrupted)
{
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        bool waiting = false;
        for (const int source : sources) {
            const auto found = mStreamsConnected.find(source);
            if (found == mStreamsConnected.end())
                waiting = true;
            else if (!found->second)
                return Outcome::Failed;
        }
        if (!waiting)
            return Outcome::Ended;
        // Called with mMutex held, so `interrupted` must not call anything that takes this lock.
        if (interrupted())
            return Outcome::Interrupted;
        // The time limit makes sure `interrupted` is asked about every 50 ms even when no callback
        // arrives.
        mChanged.wait_for(lock, std::chrono::milliseconds(50));
    }
}

PlayProgress::Outcome PlayProgress::Wait(const std::function<bool()>& interrupted)
{
    std::unique_lock<std::mutex> lock(mMutex);
    // An end already signalled wins over an interruption, since `interrupted` is not asked then.
    while (!mEnded) {
        if (interrupted())
            return Outcome::Interrupted;
        mChanged.wait_for(lock, std::chrono::milliseconds(50));
    }
    return mFailed ? Outcome::Failed : Outcome::Ended;
}
