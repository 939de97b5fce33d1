/*
 * Answers the PortAudio calls of a blocking output stream without any sound hardware. Each Pa_
 * function that depends on the mode asks the environment through Mode, then answers at once,
 * blocks for good in HoldForEver, or blocks in WaitForWord until sonvia_test_sound_system_let_go
 * is called. A stream is a heap record that lives from Pa_OpenStream to Pa_CloseStream;
 * Pa_StartStream sets the time from which Pa_WriteStream paces its blocks. The count of held calls
 * is atomic, while the state of the waiting calls is shared under gWordLock.
 */
#define _GNU_SOURCE
#include "StandInSoundSystem.h"

#include <fcntl.h>
#include <portaudio.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

// Keeps a function visible to the dynamic linker and dlsym even when the library is built with
// hidden visibility.
#define EXPORT __attribute__((visibility("default")))

// Only ever grows, because a held call does not return.
static atomic_int gHeld;

static int Mode(const char* mode)
{
    const char* set = getenv("SONVIA_TEST_SOUND_SYSTEM");
    if (set == NULL || *set == '\0')
        set = "none";
    return strcmp(set, mode) == 0;
}

static void Note(const char* function)
{
    const char* folder = getenv("SONVIA_TEST_SOUND_SYSTEM_NOTES");
    if (folder == NULL || *folder == '\0')
        return;
    char path[4096];
    // snprintf returns the length the whole path needs, so a result of at least the buffer's size
    // means it was cut short, and no file is made.
    if (snprintf(path, sizeof path, "%s/%s", folder, function) >= (int)sizeof path)
        return;
    const int file = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (file >= 0)
        close(file);
}

// As a lock that its holder never gives back.
static void HoldForEver(const char* function)
{
    static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    static pthread_cond_t never = PTHREAD_COND_INITIALIZER;
    // Counted before the note is made, so whoever sees the file finds the count already raised.
    atomic_fetch_add(&gHeld, 1);
    Note(function);
    pthread_mutex_lock(&lock);
    // Waiting releases the lock, so several threads can be held here together. Nothing signals
    // `never`, and the loop puts a thread that wakes spuriously back to sleep.
    for (;;)
        pthread_cond_wait(&never, &lock);
}

EXPORT int sonvia_test_sound_system_held(void)
{
    return atomic_load(&gHeld);
}

// A call that waits for the test's word: the test lets every waiting call
// go at once, and says whether an open is refused.
static pthread_mutex_t gWordLock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t gWordGiven = PTHREAD_COND_INITIALIZER;
static int gWaiting;
// Counts the words given. A call waits for the count to differ from the one it met: arriving at 3,
// it goes on at 4. One word thus frees all the calls then waiting, and a word given before a call
// arrives does not free it.
static unsigned gWords;
static int gRefuse;

static int WaitForWord(void)
{
    pthread_mutex_lock(&gWordLock);
    const unsigned before = gWords;
    ++gWaiting;
    while (gWords == before)
        pthread_cond_wait(&gWordGiven, &gWordLock);
    --gWaiting;
    // Read after waking, so if two words come before this thread runs again, the later answer
    // counts.
    const int refuse = gRefuse;
    pthread_mutex_unlock(&gWordLock);
    return refuse;
}

EXPORT int sonvia_test_sound_system_waiting(void)
{
    pthread_mutex_lock(&gWordLock);
    const int waiting = gWaiting;
    pthread_mutex_unlock(&gWordLock);
    return waiting;
}

EXPORT void sonvia_test_sound_system_let_go(int refuse)
{
    pthread_mutex_lock(&gWordLock);
    gRefuse = refuse;
    ++gWords;
    pthread_cond_broadcast(&gWordGiven);
    pthread_mutex_unlock(&gWordLock);
}

static int HasDevice(void)
{
    return Mode("devices") || Mode("hang-open") || Mode("stall") || Mode("wait-open") || Mode("wait-abort");
}

EXPORT PaError Pa_Initialize(void)
{
    if (Mode("hang-start"))
        HoldForEver("Pa_Initialize");
    return paNoError;
}

EXPORT PaError Pa_Terminate(void)
{
    return paNoError;
}

EXPORT const char* Pa_GetErrorText(PaError error)
{
    switch (error) {
    case paNoError:
        return "Success";
    case paInvalidDevice:
        return "Invalid device";
    case paBadStreamPtr:
        return "Invalid stream pointer";
    case paDeviceUnavailable:
        return "Device unavailable";
    default:
        return "Stand-in sound system error";
    }
}

EXPORT PaDeviceIndex Pa_GetDeviceCount(void)
{
    return HasDevice() ? 1 : 0;
}

EXPORT const PaDeviceInfo* Pa_GetDeviceInfo(PaDeviceIndex device)
{
    // No input channels and two output channels, at a default rate of 44100 Hz. It is static
    // because callers get a pointer to it.
    static const PaDeviceInfo speakers = {2, SONVIA_TEST_SOUND_SYSTEM_DEVICE, 0, 0, 2, 0.01, 0.01, 0.1, 0.1, 44100.0};
    return HasDevice() && device == 0 ? &speakers : NULL;
}

EXPORT PaDeviceIndex Pa_GetDefaultOutputDevice(void)
{
    return HasDevice() ? 0 : paNoDevice;
}

EXPORT const PaHostErrorInfo* Pa_GetLastHostErrorInfo(void)
{
    static const PaHostErrorInfo none = {0, 0, ""};
    return &none;
}

// A stream is its sample rate and the time its next block is due.
struct Stream {
    double sampleRate;
    struct timespec due;
};

EXPORT PaError Pa_OpenStream(PaStream** stream, const PaStreamParameters* input, const PaStreamParameters* output,
                             double sampleRate, unsigned long framesPerBuffer, PaStreamFlags flags,
                             PaStreamCallback* callback, void* user)
{
    (void)framesPerBuffer;
    (void)flags;
    (void)user;
    if (Mode("hang-open"))
        HoldForEver("Pa_OpenStream");
    if (Mode("wait-open") && WaitForWord())
        return paDeviceUnavailable;
    // Only blocking output to device 0 is accepted: an input side or a callback is refused.
    if (!HasDevice() || input != NULL || output == NULL || output->device != 0 || callback != NULL)
        return paInvalidDevice;
    struct Stream* opened = calloc(1, sizeof *opened);
    if (opened == NULL)
        return paInsufficientMemory;
    // Pa_WriteStream divides by the rate, so it must never be zero.
    opened->sampleRate = sampleRate > 0 ? sampleRate : 44100.0;
    *stream = opened;
    return paNoError;
}

EXPORT PaError Pa_StartStream(PaStream* stream)
{
    struct Stream* started = stream;
    if (started == NULL)
        return paBadStreamPtr;
    // The same clock that Pa_WriteStream sleeps on; the two must match.
    clock_gettime(CLOCK_MONOTONIC, &started->due);
    return paNoError;
}

EXPORT PaError Pa_WriteStream(PaStream* stream, const void* buffer, unsigned long frames)
{
    (void)buffer;
    struct Stream* playing = stream;
    if (playing == NULL)
        return paBadStreamPtr;
    if (Mode("stall"))
        HoldForEver("Pa_WriteStream");
    // For example, 441 frames at 44100 Hz last 10,000,000 ns, a hundredth of a second.
    const long long nanoseconds = (long long)(frames * 1e9 / playing->sampleRate);
    // The due time advances from the previous due time and not from now, so small delays don't add
    // up, and a writer that fell behind isn't made to sleep until it has caught up.
    playing->due.tv_sec += (time_t)(nanoseconds / 1000000000LL);
    playing->due.tv_nsec += (long)(nanoseconds % 1000000000LL);
    // One carry is enough: both terms are below a second, so their sum is below two.
    if (playing->due.tv_nsec >= 1000000000L) {
        playing->due.tv_sec += 1;
        playing->due.tv_nsec -= 1000000000L;
    }
    // A signal can end the sleep early. The deadline is absolute, so sleeping again doesn't
    // lengthen the wait.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &playing->due, NULL) != 0) {
    }
    return paNoError;
}

EXPORT signed long Pa_GetStreamWriteAvailable(PaStream* stream)
{
    // PortAudio's error codes are negative, so the caller can tell this from a number of frames.
    if (stream == NULL)
        return paBadStreamPtr;
    // The writes pace themselves; a stalled device never has room.
    return Mode("stall") ? 0 : 1L << 20;
}

EXPORT PaError Pa_AbortStream(PaStream* stream)
{
    if (Mode("wait-abort"))
        WaitForWord();
    return stream != NULL ? paNoError : paBadStreamPtr;
}

EXPORT PaError Pa_CloseStream(PaStream* stream)
{
    if (stream == NULL)
        return paBadStreamPtr;
    free(stream);
    return paNoError;
}
