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

// The audio back-ends PortAudio pulls in keep process-wide state that does not
// survive being unloaded, so once used they stay for the life of the process,
// even after the engine has closed this library.
void keepAudioLibrariesLoaded()
{
    static const bool kept = [] {
        for (const char* library : {"libportaudio.so.2", "libjack.so.0", "libasound.so.2"})
            dlopen(library, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return true;
    }();
    (void)kept;
}

}  // namespace

CPortAudioSession::CPortAudioSession()
{
    auto lock = Lock();
    keepAudioLibrariesLoaded();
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
