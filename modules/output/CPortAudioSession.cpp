#include "CPortAudioSession.h"

#include "CQuietAudioLibraries.h"
#include "PortAudioLibrary.h"
#include "TextConversions.h"

#include <memory>

namespace {

std::mutex gPortAudioMutex;
int gSessions = 0;
std::unique_ptr<CQuietAudioLibraries> gQuiet;

}  // namespace

std::unique_lock<std::mutex> CPortAudioSession::Lock()
{
    return std::unique_lock<std::mutex>(gPortAudioMutex);
}

CPortAudioSession::CPortAudioSession()
{
    auto lock = Lock();
    mLoaded = pa::Load();
    if (!mLoaded)
        return;
    // Quiet for the whole session: ALSA also talks when a stream opens or underruns.
    if (gSessions++ == 0)
        gQuiet = std::make_unique<CQuietAudioLibraries>();
    mError = pa::Pa_Initialize();
}

CPortAudioSession::~CPortAudioSession()
{
    if (!mLoaded)
        return;
    auto lock = Lock();
    // A failed Pa_Initialize is not counted by PortAudio, so it is not undone.
    if (mError == paNoError)
        pa::Pa_Terminate();
    if (--gSessions == 0)
        gQuiet.reset();
}

std::wstring CPortAudioSession::ErrorText() const
{
    if (!mLoaded)
        return L"the PortAudio library (libportaudio.so.2) could not be loaded";
    return toWideString(pa::Pa_GetErrorText(mError), -1);
}
