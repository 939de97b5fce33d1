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
//                    it never has room, and a write never returns.
// A call held for ever first leaves a file named after the function in the
// folder SONVIA_TEST_SOUND_SYSTEM_NOTES names, when it names one.

#define SONVIA_TEST_SOUND_SYSTEM_DEVICE "Stand-in Speakers"

#ifdef __cplusplus
extern "C" {
#endif

// How many calls of this process the stand-in holds now.
int sonvia_test_sound_system_held(void);

#ifdef __cplusplus
}
#endif
