#include "CPortAudioSession.h"

#include "CQuietAudioLibraries.h"
#include "TextConversions.h"

#include <dlfcn.h>
#include <memory>
#include <portaudio.h>

namespace {

std::mutex gPortAudioMutex;
int gSessions = 0;
std::unique_ptr<CQuietAudioLibraries> gQuiet;

}  // namespace

std::unique_lock<std::mutex> CPortAudioSession::Lock()
{
    return std::unique_lock<std::mutex>(gPortAudioMutex);
}

namespace {

// The audio back-ends PortAudio pulls in set up process-wide state when they
// are loaded that does not survive being unloaded, so they stay for the life
// of the process, even after the engine closes this library again (it loads
// and closes every module library once just to register it).
__attribute__((constructor)) void keepAudioLibrariesLoaded()
{
    for (const char* library : {"libportaudio.so.2", "libjack.so.0", "libasound.so.2"})
        dlopen(library, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace

CPortAudioSession::CPortAudioSession()
{
    auto lock = Lock();
    // Quiet for the whole session: ALSA also talks when a stream opens or underruns.
    if (gSessions++ == 0)
        gQuiet = std::make_unique<CQuietAudioLibraries>();
    mError = Pa_Initialize();
}

CPortAudioSession::~CPortAudioSession()
{
    auto lock = Lock();
    // A failed Pa_Initialize is not counted by PortAudio, so it is not undone.
    if (mError == paNoError)
        Pa_Terminate();
    if (--gSessions == 0)
        gQuiet.reset();
}

std::wstring CPortAudioSession::ErrorText() const
{
    return toWideString(Pa_GetErrorText(mError), -1);
}
