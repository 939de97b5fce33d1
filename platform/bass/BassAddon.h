/*
 * The interface between the decoding library and its add-on libraries
 * (libbassflac.so, libbass_aac.so). An add-on exports one C function,
 * SONVIA_BASS_ADDON_ENTRY, returning a static table of decoder functions.
 * The library hands every decoder a byte source to read from; the add-on
 * never opens files itself and never calls back into the library.
 */
#ifndef SONVIA_BASS_ADDON_H
#define SONVIA_BASS_ADDON_H

#include <stdint.h>

#include "bass.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SONVIA_BASS_ADDON_MAGIC   0x53424144u /* "SBAD" */
#define SONVIA_BASS_ADDON_VERSION 1u
#define SONVIA_BASS_ADDON_ENTRY   "SonviaBassAddonEntry"

/* Bytes to decode from. Offsets are relative to the start of the data. */
typedef struct SonviaBassIO {
    void *context;
    /* Up to size bytes; the count read, 0 at the end, -1 on an error. */
    int64_t (*read)(void *context, void *buffer, int64_t size);
    /* To an absolute offset; 0 on success, -1 when the source cannot seek there. */
    int (*seek)(void *context, int64_t offset);
    int64_t (*tell)(void *context);
    /* Total size in bytes, -1 when unknown. */
    int64_t (*size)(void *context);
} SonviaBassIO;

typedef struct SonviaBassFormat {
    uint32_t sampleRate;
    uint32_t channels;
    uint32_t ctype;        /* BASS_CTYPE_* */
    uint32_t originalBits; /* bits per sample of the source, 0 for lossy codecs */
    int64_t lengthFrames;  /* exact length in frames, -1 when unknown */
} SonviaBassFormat;

typedef struct SonviaBassAddon {
    uint32_t magic;   /* SONVIA_BASS_ADDON_MAGIC */
    uint32_t version; /* SONVIA_BASS_ADDON_VERSION */
    const char *name; /* one add-on of a name is loaded at a time */
    /* Opens a decoder on io, which stays valid until close. Returns BASS_OK,
     * BASS_ERROR_FILEFORM when the data is none of the add-on's formats, or
     * another BASS error code. */
    int (*open)(const SonviaBassIO *io, void **decoder, SonviaBassFormat *format);
    /* Interleaved float frames at the format's rate and channel count: the
     * count written (at most frames), 0 at the end, negative on a failure. */
    int64_t (*read)(void *decoder, float *out, int64_t frames);
    /* The next read starts exactly at frame. Returns BASS_OK or an error code. */
    int (*seek)(void *decoder, int64_t frame);
    void (*close)(void *decoder);
} SonviaBassAddon;

typedef const SonviaBassAddon *(*SonviaBassAddonEntryFunction)(void);

#ifdef __cplusplus
}
#endif

#endif /* SONVIA_BASS_ADDON_H */
