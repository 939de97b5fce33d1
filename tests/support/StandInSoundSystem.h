#pragma once

// A stand-in for the sound system: a library named libportaudio.so.2 that
// the tests' processes find before the machine's (LD_LIBRARY_PATH), so no
// test starts the real sound libraries (ALSA, JACK and the store JACK keeps
// in /dev/shm for every client of the user) unless it is about them.
// SONVIA_TEST_SOUND_SYSTEM, read at each call, says how it behaves:
//   unset or "none"  it starts and has no devices (a machine without sound cards);
//   "devices"        one stereo device, "Stand-in Speakers", the default, that
//                    takes blocks at the real-time pace;
//   "hang-start"     Pa_Initialize never returns (a back-end that never answers);
//   "hang-open"      it starts and lists its device, and opening it never returns;
//   "stall"          its device opens and then takes no sound (its server hung):
//                    it never has room, and a write never returns;
//   "wait-open"      as "devices", and opening its device waits for the test's
//                    word (sonvia_test_sound_system_let_go), which may refuse it;
//   "wait-abort"     as "devices", and aborting a stream waits for the test's word.
// A call held for ever first leaves a file named after the function in the
// folder SONVIA_TEST_SOUND_SYSTEM_NOTES names, when it names one.

#define SONVIA_TEST_SOUND_SYSTEM_DEVICE "Stand-in Speakers"

#include <dlfcn.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// How many calls of this process the stand-in holds now.
int sonvia_test_sound_system_held(void);
// How many calls wait for the test's word now.
int sonvia_test_sound_system_waiting(void);
// Lets every call that waits go on; an open is then refused when refuse is
// not 0 ("Device unavailable").
void sonvia_test_sound_system_let_go(int refuse);

// The same from a test that does not link the stand-in: through the one the
// process has loaded (the output module loads it when first asked for a
// device); -1, or nothing done, before it is loaded.
static inline void* sonvia_test_sound_system_function(const char* name)
{
    void* library = dlopen("libportaudio.so.2", RTLD_NOW | RTLD_NOLOAD);
    if (library == NULL)
        return NULL;
    void* function = dlsym(library, name);
    dlclose(library);
    return function;
}

static inline int sonvia_test_sound_system_waiting_now(void)
{
    void* function = sonvia_test_sound_system_function("sonvia_test_sound_system_waiting");
    return function != NULL ? ((int (*)(void))function)() : -1;
}

static inline void sonvia_test_sound_system_let_go_now(int refuse)
{
    void* function = sonvia_test_sound_system_function("sonvia_test_sound_system_let_go");
    if (function != NULL)
        ((void (*)(int))function)(refuse);
}

#ifdef __cplusplus
}
#endif
