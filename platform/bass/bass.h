/*
 * Sonvia's decoding library with the BASS call shapes the decoder input module
 * uses. Decoding only: every stream is a decoding channel that delivers
 * interleaved 32-bit float samples at the file's own rate and channel count;
 * lengths and positions are bytes of that output.
 *
 * The last error code is kept per thread; every call sets it (BASS_OK on
 * success). File paths are UTF-8 byte strings.
 */
#ifndef SONVIA_BASS_H
#define SONVIA_BASS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t DWORD;
typedef uint64_t QWORD;
typedef int BOOL;
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef CALLBACK
#define CALLBACK
#endif

typedef DWORD HSTREAM; /* a decoding stream */
typedef DWORD HPLUGIN; /* a loaded add-on */
typedef DWORD HSYNC;   /* a synchronisation callback set on a stream */

/* Error codes (BASS_ErrorGetCode). */
#define BASS_OK             0
#define BASS_ERROR_MEM      1  /* out of memory */
#define BASS_ERROR_FILEOPEN 2  /* the file (or add-on) could not be opened; a server refused the URL (404 ...); a download broke off */
#define BASS_ERROR_HANDLE   5  /* not a valid handle, or one that was freed */
#define BASS_ERROR_FORMAT   6  /* unsupported sample format (rate, channels) */
#define BASS_ERROR_POSITION 7  /* not raised here: an unreachable position is BASS_ERROR_NOTAVAIL */
#define BASS_ERROR_INIT     8  /* BASS_Init has not been called */
#define BASS_ERROR_SSL      10 /* a URL stream's secure connection (TLS) failed: the server's certificate was not accepted, or the handshake did not succeed */
#define BASS_ERROR_ALREADY  14 /* already initialised, or add-on already loaded */
#define BASS_ERROR_ILLTYPE  19 /* unknown option or type */
#define BASS_ERROR_ILLPARAM 20 /* illegal parameter; a URL stream also reports a server it cannot connect to */
#define BASS_ERROR_DEVICE   23 /* only device 0 (no sound output) exists */
#define BASS_ERROR_NONET    32 /* no internet connection */
#define BASS_ERROR_NOTAVAIL 37 /* not available: a position the stream cannot reach, a URL feature */
#define BASS_ERROR_DECODE   38 /* decoding channels cannot be paused or played */
#define BASS_ERROR_TIMEOUT  40 /* a URL stream was not made within the connection time-out, or its download stalled */
#define BASS_ERROR_FILEFORM 41 /* unknown file format, or a library that is not an add-on */
#define BASS_ERROR_CODEC    44 /* a known container whose audio codec is not supported */
#define BASS_ERROR_ENDED    45 /* the stream has delivered its last sample */
#define BASS_ERROR_UNKNOWN  (-1)

/* BASS_Init: the only device is 0, "no sound output". */
#define BASS_DEVICE_NOSOUND 0

/* BASS_SetConfig options (values are stored for the network streams). */
#define BASS_CONFIG_NET_TIMEOUT     11 /* connection time-out, ms: the whole time until a URL stream is made */
#define BASS_CONFIG_NET_BUFFER      12 /* network buffer length, ms (of 320 kbit/s) for a live stream */
#define BASS_CONFIG_NET_PREBUF      15 /* share of the buffer downloaded before a URL stream is made, percent */
#define BASS_CONFIG_NET_READTIMEOUT 37 /* longest pause in the data before a URL stream ends, ms; 0: the connection time-out */

/* Stream creation flags. Output is always 32-bit float and every stream decodes
 * only, so BASS_SAMPLE_FLOAT and BASS_STREAM_DECODE are implied; BASS_UNICODE is
 * accepted and the path stays UTF-8. */
#define BASS_SAMPLE_FLOAT   0x100
#define BASS_STREAM_DECODE  0x200000
#define BASS_STREAM_STATUS  0x800000 /* URL streams: header texts go to the download callback too */
#define BASS_UNICODE        0x80000000u

/* BASS_ChannelGetData: OR the byte count with this; float is the only output. */
#define BASS_DATA_FLOAT 0x40000000

/* BASS_ChannelIsActive */
#define BASS_ACTIVE_STOPPED 0 /* no more data will come */
#define BASS_ACTIVE_PLAYING 1
#define BASS_ACTIVE_STALLED 2 /* URL streams: waiting for data; BASS_ChannelGetData gives what there is, maybe 0 */

/* Channel type codes (BASS_CHANNELINFO.ctype). */
#define BASS_CTYPE_STREAM_OGG       0x10002
#define BASS_CTYPE_STREAM_MP1       0x10003
#define BASS_CTYPE_STREAM_MP2       0x10004
#define BASS_CTYPE_STREAM_MP3       0x10005
#define BASS_CTYPE_STREAM_AIFF      0x10006
#define BASS_CTYPE_STREAM_WAV       0x40000 /* ORed with the WAVE format tag of other codecs */
#define BASS_CTYPE_STREAM_WAV_PCM   0x50001
#define BASS_CTYPE_STREAM_WAV_FLOAT 0x50003
#define BASS_CTYPE_STREAM_FLAC      0x10900 /* FLAC add-on */
#define BASS_CTYPE_STREAM_FLAC_OGG  0x10901 /* FLAC add-on */
#define BASS_CTYPE_STREAM_AAC       0x10b00 /* AAC add-on: ADTS */
#define BASS_CTYPE_STREAM_MP4       0x10b01 /* AAC add-on: AAC in MP4 */
#define BASS_CTYPE_STREAM_ALAC      0x10e00 /* AAC add-on: Apple Lossless in MP4 */

/* BASS_StreamGetFilePosition modes */
#define BASS_FILEPOS_CURRENT   0 /* where decoding stands in the file */
#define BASS_FILEPOS_DOWNLOAD  1 /* bytes downloaded (a local file: its size) */
#define BASS_FILEPOS_END       2 /* the file's size; none for a live stream */
#define BASS_FILEPOS_CONNECTED 4 /* URL streams: 1 while the download goes on, 0 after */
#define BASS_FILEPOS_BUFFER    5 /* URL streams: bytes downloaded and not yet decoded */

/* BASS_ChannelSetSync types */
#define BASS_SYNC_META 4 /* metadata received in a URL stream */

/* BASS_ChannelGetTags types. URL streams only: zero-terminated lines ending
 * with an empty one ("name: value", names in lower case, the status line
 * first); the text stays valid until the calling thread asks for tags again. */
#define BASS_TAG_HTTP 3 /* the response headers of an HTTP server */
#define BASS_TAG_ICY  4 /* the same, from a streaming server (one that sends "icy-" headers) */
#define BASS_TAG_META 5 /* the latest ICY metadata, one line: StreamTitle='...'; */

typedef struct BASS_CHANNELINFO {
    DWORD freq;           /* sample rate, Hz */
    DWORD chans;          /* channel count */
    DWORD flags;          /* BASS_SAMPLE_FLOAT | BASS_STREAM_DECODE, plus the creation flags */
    DWORD ctype;          /* BASS_CTYPE_* */
    DWORD origres;        /* bits per sample of the source, 0 for lossy codecs */
    HPLUGIN plugin;       /* the add-on that decodes the stream, 0 for built-in formats */
    const char *filename; /* the path given at creation, NULL for memory and URL streams */
} BASS_CHANNELINFO;

/* Download callback of a URL stream, on its download thread. With
 * BASS_STREAM_STATUS the first call carries the header texts (as
 * BASS_TAG_HTTP gives them) with length 0. Then the stream's bytes as they
 * arrive, ICY metadata taken out; the first piece holds a leading ID3v2 tag
 * whole. Buffer NULL and length 0 at the end of the download. */
typedef void (CALLBACK DOWNLOADPROC)(const void *buffer, DWORD length, void *user);

/* Synchronisation callback, on the stream's sync thread. For BASS_SYNC_META,
 * data is the address of the metadata text (pointer-sized, as is user), valid
 * during the call; a sync set after metadata arrived is called once with the
 * latest. No callback runs after BASS_StreamFree of its stream returns. */
typedef void (CALLBACK SYNCPROC)(HSYNC handle, DWORD channel, uintptr_t data, void *user);

BOOL BASS_Init(int device, DWORD freq, DWORD flags, void *win, const void *clsid);
BOOL BASS_Free(void);
int BASS_ErrorGetCode(void);
BOOL BASS_SetConfig(DWORD option, DWORD value);

HPLUGIN BASS_PluginLoad(const char *file, DWORD flags);
BOOL BASS_PluginFree(HPLUGIN handle); /* 0 frees every add-on */

HSTREAM BASS_StreamCreateFile(BOOL mem, const void *file, QWORD offset, QWORD length, DWORD flags);
/* http, https and ftp; offset must be 0. Returns once the format is known. */
HSTREAM BASS_StreamCreateURL(const char *url, DWORD offset, DWORD flags, DOWNLOADPROC *proc, void *user);
BOOL BASS_StreamFree(HSTREAM handle);
DWORD BASS_StreamGetFilePosition(HSTREAM handle, DWORD mode); /* (DWORD)-1 on error */

BOOL BASS_ChannelGetInfo(DWORD handle, BASS_CHANNELINFO *info);
DWORD BASS_ChannelGetData(DWORD handle, void *buffer, DWORD length); /* bytes, or (DWORD)-1 */
DWORD BASS_ChannelIsActive(DWORD handle);
QWORD BASS_ChannelGetLength(DWORD handle);   /* bytes, or (QWORD)-1 */
QWORD BASS_ChannelGetPosition(DWORD handle); /* bytes, or (QWORD)-1 */
BOOL BASS_ChannelSetPosition(DWORD handle, QWORD pos);
float BASS_ChannelBytes2Seconds(DWORD handle, QWORD pos); /* negative on error */
QWORD BASS_ChannelSeconds2Bytes(DWORD handle, float pos);  /* nearest whole frame, or (QWORD)-1 */
BOOL BASS_ChannelStop(DWORD handle);  /* ends a decoding stream until its position is set */
BOOL BASS_ChannelPause(DWORD handle); /* fails with BASS_ERROR_DECODE */
HSYNC BASS_ChannelSetSync(DWORD handle, DWORD type, QWORD param, SYNCPROC *proc, void *user);
const char *BASS_ChannelGetTags(DWORD handle, DWORD tags);

#ifdef __cplusplus
}
#endif

#endif /* SONVIA_BASS_H */
