/*
 * Replaces the message handlers of ALSA and JACK with empty ones and puts the earlier handlers
 * back on destruction. Each handler is saved before it is replaced, and one whose pointers in
 * pa::hostMessages are null is left alone.
 */
#include "CQuietAudioLibraries.h"

#include "PortAudioLibrary.h"

namespace {

void ignoreAlsa(const char*, int, const char*, int, const char*, ...) {}
void ignoreJack(const char*) {}

}  // namespace

CQuietAudioLibraries::CQuietAudioLibraries()
{
    const pa::HostMessages& host = pa::hostMessages;
    if (host.alsaSetHandler != nullptr && host.alsaHandler != nullptr) {
        mAlsaHandler = reinterpret_cast<void*>(*host.alsaHandler);
        host.alsaSetHandler(&ignoreAlsa);
    }
    if (host.jackSetError != nullptr && host.jackError != nullptr) {
        mJackError = *host.jackError;
        host.jackSetError(&ignoreJack);
    }
    if (host.jackSetInfo != nullptr && host.jackInfo != nullptr) {
        mJackInfo = *host.jackInfo;
        host.jackSetInfo(&ignoreJack);
    }
}

CQuietAudioLibraries::~CQuietAudioLibraries()
{
    const pa::HostMessages& host = pa::hostMessages;
    // ALSA takes a null handler as a request for its default, so the saved value needs no check,
    // unlike JACK's below.
    if (host.alsaSetHandler != nullptr && host.alsaHandler != nullptr)
        host.alsaSetHandler(reinterpret_cast<snd_lib_error_handler_t>(mAlsaHandler));
    if (host.jackSetError != nullptr && mJackError != nullptr)
        host.jackSetError(mJackError);
    if (host.jackSetInfo != nullptr && mJackInfo != nullptr)
        host.jackSetInfo(mJackInfo);
}
