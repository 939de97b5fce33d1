#include "CQuietAudioLibraries.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>

namespace {

void ignoreAlsa(const char*, int, const char*, int, const char*, ...) {}
void ignoreJack(const char*) {}

}  // namespace

CQuietAudioLibraries::CQuietAudioLibraries()
    : mAlsaHandler(reinterpret_cast<void*>(snd_lib_error)), mJackError(jack_error_callback),
      mJackInfo(jack_info_callback)
{
    snd_lib_error_set_handler(&ignoreAlsa);
    jack_set_error_function(&ignoreJack);
    jack_set_info_function(&ignoreJack);
}

CQuietAudioLibraries::~CQuietAudioLibraries()
{
    snd_lib_error_set_handler(reinterpret_cast<snd_lib_error_handler_t>(mAlsaHandler));
    jack_set_error_function(mJackError);
    jack_set_info_function(mJackInfo);
}
