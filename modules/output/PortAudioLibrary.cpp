/*
 * Resolves PortAudio at run time into one pointer per listed function. Load does this once, with
 * concurrent callers waiting for the first, and each later call gets the same answer.
 */
#include "PortAudioLibrary.h"

#include <dlfcn.h>
#include <mutex>

namespace pa {

// The leading :: takes the type from the header's function, not from the pointer of the same name
// being defined in pa.
#define SONVIA_PORTAUDIO_DEFINE(name) decltype(&::name) name = nullptr;
SONVIA_PORTAUDIO_FUNCTIONS(SONVIA_PORTAUDIO_DEFINE)
#undef SONVIA_PORTAUDIO_DEFINE

HostMessages hostMessages;

namespace {

template <typename Pointer>
void Find(void* library, const char* name, Pointer& pointer)
{
    pointer = reinterpret_cast<Pointer>(dlsym(library, name));
}

}  // namespace

bool Load()
{
    static std::once_flag once;
    static bool loaded = false;
    std::call_once(once, [] {
        void* library = dlopen("libportaudio.so.2", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        // Returning normally uses up the once flag, so a failed load is not tried again.
        if (library == nullptr)
            return;
        bool complete = true;
#define SONVIA_PORTAUDIO_RESOLVE(name) \
    Find(library, #name, name);        \
    complete = complete && name != nullptr;
        SONVIA_PORTAUDIO_FUNCTIONS(SONVIA_PORTAUDIO_RESOLVE)
#undef SONVIA_PORTAUDIO_RESOLVE
        // Found among the libraries PortAudio itself needs.
        Find(library, "snd_lib_error_set_handler", hostMessages.alsaSetHandler);
        // This symbol is a variable, so the lookup gives its address, not the handler stored in
        // it.
        Find(library, "snd_lib_error", hostMessages.alsaHandler);
        Find(library, "jack_set_error_function", hostMessages.jackSetError);
        Find(library, "jack_set_info_function", hostMessages.jackSetInfo);
        Find(library, "jack_error_callback", hostMessages.jackError);
        Find(library, "jack_info_callback", hostMessages.jackInfo);
        // Only the PortAudio functions count: a missing back-end symbol leaves its pointer null
        // and Load can still return true.
        loaded = complete;
    });
    return loaded;
}

}  // namespace pa
