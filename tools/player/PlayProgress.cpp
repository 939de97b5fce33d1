#include "PlayProgress.h"

#include "SonviaAPI.h"

#include <chrono>
#include <string>

namespace {

std::string Clock(long tenths)
{
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld.%ld", tenths / 600, tenths / 10 % 60, tenths % 10);
    return text;
}

}  // namespace

void PlayProgress::Open()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mOpen = true;
    }
    SNV_SetAudioTimeCallback(OnPlayTime, this);
    SNV_RegisterLoadFileCallback(OnLoadFile, this);
    SNV_SetRuntimeErrorCallback(OnRuntimeError, this);
}

void PlayProgress::Close()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (!mOpen)
            return;
        mOpen = false;
        if (mLineOpen)
            std::fputc('\n', mDisplay);
        mLineOpen = false;
        std::fflush(mDisplay);
    }
    SNV_RemoveAudioTimeCallback(OnPlayTime);
    SNV_RemoveLoadFileCallback(OnLoadFile);
    SNV_RemoveRuntimeErrorCallback(OnRuntimeError);
}

void PlayProgress::OnPlayTime(int, int, void* self)
{
    static_cast<PlayProgress*>(self)->Show();
}

void PlayProgress::OnLoadFile(int, int, void* self)
{
    static_cast<PlayProgress*>(self)->Signal(false);
}

void PlayProgress::OnRuntimeError(int, int, void* self)
{
    static_cast<PlayProgress*>(self)->Signal(true);
}

void PlayProgress::Show()
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mOpen)
        return;
    int now = 0;
    int total = 0;
    SNV_GetCurrentPlayTime(&now);
    SNV_GetTotalPlayTime(&total);
    const long tenths = now / 100;
    // Rendering to a file runs far faster than the display needs.
    if (tenths == mShownTenths)
        return;
    mShownTenths = tenths;
    const std::string length = total > 0 ? Clock(total / 100) : std::string("?");
    std::fprintf(mDisplay, "\r%s / %s ", Clock(tenths).c_str(), length.c_str());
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
        mFailed = mFailed || failed;
    }
    mChanged.notify_all();
}

PlayProgress::Outcome PlayProgress::Wait(const std::function<bool()>& interrupted)
{
    std::unique_lock<std::mutex> lock(mMutex);
    while (!mEnded) {
        if (interrupted())
            return Outcome::Interrupted;
        mChanged.wait_for(lock, std::chrono::milliseconds(50));
    }
    return mFailed ? Outcome::Failed : Outcome::Ended;
}
