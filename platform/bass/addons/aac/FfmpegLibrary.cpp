/*
 * Defines one function pointer for each entry of SONVIA_FFMPEG_FUNCTIONS and fills them through
 * dlopen and dlsym on the first call of Load. The list expands here once into definitions and once
 * into lookups, so a function added to it needs no change in this code. The pointers are null
 * until Load has resolved them, so it must have returned true before a call goes through one.
 */
#include "FfmpegLibrary.h"

#include <dlfcn.h>
#include <mutex>

extern "C" {
#include <libavcodec/version_major.h>
#include <libavformat/version_major.h>
#include <libavutil/version.h>
#include <libswresample/version_major.h>
}

namespace sonvia::bassaac::ffmpeg {

#define SONVIA_FFMPEG_DEFINE(library, name) decltype(&::name) name = nullptr;
SONVIA_FFMPEG_FUNCTIONS(SONVIA_FFMPEG_DEFINE)
#undef SONVIA_FFMPEG_DEFINE

namespace {

#define SONVIA_TEXT(x) #x
// The # operator does not expand its operand, so the version macro is expanded here first: a major
// of 59 gives "libavutil.so.59", not the macro's name.
#define SONVIA_SONAME(stem, major) "lib" stem ".so." SONVIA_TEXT(major)

// The major versions the add-on was built against: their sonames.
struct Libraries {
    void* avutil = nullptr;
    void* swresample = nullptr;
    void* avcodec = nullptr;
    void* avformat = nullptr;
};

bool Open(Libraries& libraries)
{
    // In the order they need one another; never unloaded.
    const int mode = RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE;
    libraries.avutil = dlopen(SONVIA_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR), mode);
    libraries.swresample = dlopen(SONVIA_SONAME("swresample", LIBSWRESAMPLE_VERSION_MAJOR), mode);
    libraries.avcodec = dlopen(SONVIA_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR), mode);
    libraries.avformat = dlopen(SONVIA_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR), mode);
    return libraries.avutil && libraries.swresample && libraries.avcodec && libraries.avformat;
}

bool Resolve(const Libraries& libraries)
{
    bool complete = true;
#define SONVIA_FFMPEG_RESOLVE(library, name)                                          \
    name = reinterpret_cast<decltype(&::name)>(dlsym(libraries.library, #name));      \
    complete = complete && name != nullptr;
    SONVIA_FFMPEG_FUNCTIONS(SONVIA_FFMPEG_RESOLVE)
#undef SONVIA_FFMPEG_RESOLVE
    return complete;
}

} // namespace

bool Load()
{
    static std::once_flag once;
    static bool loaded = false;
    std::call_once(once, [] {
        Libraries libraries;
        // Resolve runs only with all four handles open. A failure is kept as well: later calls
        // return false without trying again.
        loaded = Open(libraries) && Resolve(libraries);
        // Damaged files are expected input; FFmpeg's complaints about them are not output.
        if (loaded)
            av_log_set_level(AV_LOG_QUIET);
    });
    return loaded;
}

} // namespace sonvia::bassaac::ffmpeg
