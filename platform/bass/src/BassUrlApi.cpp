// The calls of network streams. Until the download side exists, a URL stream
// cannot be created, so these calls have nothing to work on.
#include "ApiGuard.h"
#include "BassLibrary.h"
#include "bass.h"

using namespace sonvia::bass;

extern "C" {

HSTREAM BASS_StreamCreateURL(const char* url, DWORD /*offset*/, DWORD /*flags*/, DOWNLOADPROC* /*proc*/,
                             void* /*user*/)
{
    return guarded<HSTREAM>(0, [&] {
        if (!BassLibrary::instance().initialised())
            return fail(BASS_ERROR_INIT, HSTREAM(0));
        if (!url || !*url)
            return fail(BASS_ERROR_ILLPARAM, HSTREAM(0));
        return fail(BASS_ERROR_NOTAVAIL, HSTREAM(0));
    });
}

HSYNC BASS_ChannelSetSync(DWORD handle, DWORD /*type*/, QWORD /*param*/, SYNCPROC* /*proc*/, void* /*user*/)
{
    return guarded<HSYNC>(0, [&] {
        if (!BassLibrary::instance().findStream(handle))
            return fail(BASS_ERROR_HANDLE, HSYNC(0));
        return fail(BASS_ERROR_NOTAVAIL, HSYNC(0));
    });
}

const char* BASS_ChannelGetTags(DWORD handle, DWORD /*tags*/)
{
    return guarded<const char*>(nullptr, [&]() -> const char* {
        if (!BassLibrary::instance().findStream(handle))
            return fail(BASS_ERROR_HANDLE, static_cast<const char*>(nullptr));
        return fail(BASS_ERROR_NOTAVAIL, static_cast<const char*>(nullptr));
    });
}

} // extern "C"
