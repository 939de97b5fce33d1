#pragma once

// PortAudio and the audio back-ends it brings (ALSA, JACK) are loaded only
// when the output module first needs a device other than "Null": listing
// the devices or opening one. The functions are called as pa::Pa_OpenStream
// and so on once Load has returned true.
#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <portaudio.h>

#define SONVIA_PORTAUDIO_FUNCTIONS(F) \
    F(Pa_Initialize)                  \
    F(Pa_Terminate)                   \
    F(Pa_GetErrorText)                \
    F(Pa_GetDeviceCount)              \
    F(Pa_GetDeviceInfo)               \
    F(Pa_GetDefaultOutputDevice)      \
    F(Pa_GetLastHostErrorInfo)        \
    F(Pa_OpenStream)                  \
    F(Pa_StartStream)                 \
    F(Pa_WriteStream)                 \
    F(Pa_GetStreamWriteAvailable)     \
    F(Pa_AbortStream)                 \
    F(Pa_CloseStream)

namespace pa {

#define SONVIA_PORTAUDIO_DECLARE(name) extern decltype(&::name) name;
SONVIA_PORTAUDIO_FUNCTIONS(SONVIA_PORTAUDIO_DECLARE)
#undef SONVIA_PORTAUDIO_DECLARE

// What the back-ends offer for their console messages; each null when the
// back-end is not there.
struct HostMessages {
    decltype(&::snd_lib_error_set_handler) alsaSetHandler = nullptr;
    snd_lib_error_handler_t* alsaHandler = nullptr;  // the variable holding ALSA's current handler
    decltype(&::jack_set_error_function) jackSetError = nullptr;
    decltype(&::jack_set_info_function) jackSetInfo = nullptr;
    void (**jackError)(const char*) = nullptr;  // the variables holding JACK's current functions
    void (**jackInfo)(const char*) = nullptr;
};
extern HostMessages hostMessages;

// Loads the library once for the process (it stays loaded: the back-ends
// keep process-wide state that does not survive being unloaded). False when
// it or one of its functions is missing.
bool Load();

}  // namespace pa
