#include "CPortAudioSession.h"

#include "CQuietAudioLibraries.h"
#include "CSoundSystemThread.h"
#include "PortAudioLibrary.h"
#include "TextConversions.h"

#include <memory>

namespace {

// Touched on the sound system's thread only.
int gSessions = 0;
CQuietAudioLibraries* gQuiet = nullptr;

struct Start {
    bool loaded = false;
    PaError error = paNoError;
};

}  // namespace

CPortAudioSession::CPortAudioSession()
{
    auto start = std::make_shared<Start>();
    mAnswered = CSoundSystemThread::Run([start] {
        start->loaded = pa::Load();
        if (!start->loaded)
            return;
        // Quiet for the whole session: ALSA also talks when a stream opens or underruns.
        if (gSessions++ == 0)
            gQuiet = new CQuietAudioLibraries;
        start->error = pa::Pa_Initialize();
    });
    if (!mAnswered)
        return;
    mLoaded = start->loaded;
    mError = start->error;
}

CPortAudioSession::~CPortAudioSession()
{
    if (!mAnswered || !mLoaded)
        return;
    const PaError error = mError;
    // Not answering: the sessions stay as they are, and nothing is ended.
    CSoundSystemThread::Run([error] {
        // A failed Pa_Initialize is not counted by PortAudio, so it is not undone.
        if (error == paNoError)
            pa::Pa_Terminate();
        if (--gSessions == 0) {
            delete gQuiet;
            gQuiet = nullptr;
        }
    });
}

std::wstring CPortAudioSession::ErrorText() const
{
    if (!mAnswered)
        return CSoundSystemThread::NotAnsweringText();
    if (!mLoaded)
        return L"the PortAudio library (libportaudio.so.2) could not be loaded";
    return toWideString(pa::Pa_GetErrorText(mError), -1);
}
