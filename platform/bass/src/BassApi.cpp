// The exported calls for local files and memory; the URL calls are in BassUrlApi.cpp.
#include <cmath>
#include <string>

#include "ApiGuard.h"
#include "BassLibrary.h"
#include "FileByteSource.h"
#include "MemoryByteSource.h"
#include "StreamFactory.h"
#include "bass.h"

using namespace sonvia::bass;

namespace {

// The low 28 bits of a BASS_ChannelGetData length are the byte count, at most 268435455; the flags
// sit above them.
constexpr DWORD kDataLengthMask = 0x0fffffff;
constexpr DWORD kDataFftFlag = 0x80000000u;
constexpr DWORD kDataFixedFlag = 0x20000000;
constexpr DWORD kFailedDword = static_cast<DWORD>(-1);
constexpr QWORD kFailedQword = static_cast<QWORD>(-1);

// The stream a handle names, or null with the handle error set.
std::shared_ptr<Stream> streamOf(DWORD handle)
{
    std::shared_ptr<Stream> stream = BassLibrary::instance().findStream(handle);
    if (!stream)
        setError(BASS_ERROR_HANDLE);
    return stream;
}

// Counterpart of fail: it resets the thread's code, so a call that worked does not leave an older
// failure for BASS_ErrorGetCode to report.
template <class T>
T succeed(T value)
{
    setError(BASS_OK);
    return value;
}

} // namespace

extern "C" {

// Only the device is looked at; the other arguments are ignored.
BOOL BASS_Init(int device, DWORD /*freq*/, DWORD /*flags*/, void* /*win*/, const void* /*clsid*/)
{
    return guarded<BOOL>(FALSE, [&] {
        const int status = BassLibrary::instance().initialise(device);
        setError(status);
        return status == BASS_OK ? TRUE : FALSE;
    });
}

BOOL BASS_Free(void)
{
    return guarded<BOOL>(FALSE, [&] {
        const int status = BassLibrary::instance().release();
        setError(status);
        return status == BASS_OK ? TRUE : FALSE;
    });
}

// Reading the code does not clear it, so repeated calls give the same answer until another call on
// this thread sets a new one.
int BASS_ErrorGetCode(void)
{
    return lastError();
}

BOOL BASS_SetConfig(DWORD option, DWORD value)
{
    return guarded<BOOL>(FALSE, [&] {
        if (!BassLibrary::instance().setConfig(option, value))
            return fail(BASS_ERROR_ILLTYPE, FALSE);
        return succeed(TRUE);
    });
}

HPLUGIN BASS_PluginLoad(const char* file, DWORD /*flags*/)
{
    return guarded<HPLUGIN>(0, [&] {
        if (!file || !*file)
            return fail(BASS_ERROR_FILEOPEN, HPLUGIN(0));
        int error = BASS_OK;
        const HPLUGIN handle = BassLibrary::instance().plugins().load(file, &error);
        // Whatever load left in error becomes the thread's code, so a zero handle can be told
        // apart by its reason.
        setError(error);
        return handle;
    });
}

BOOL BASS_PluginFree(HPLUGIN handle)
{
    return guarded<BOOL>(FALSE, [&] {
        if (!BassLibrary::instance().plugins().free(handle))
            return fail(BASS_ERROR_HANDLE, FALSE);
        return succeed(TRUE);
    });
}

HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags)
{
    return guarded<HSTREAM>(0, [&] {
        BassLibrary& library = BassLibrary::instance();
        if (!library.initialised())
            return fail(BASS_ERROR_INIT, HSTREAM(0));
        // A null pointer is a bad argument for memory but counts as a file that cannot be opened
        // for a path.
        if (!file)
            return fail(mem ? BASS_ERROR_ILLPARAM : BASS_ERROR_FILEOPEN, HSTREAM(0));

        int error = BASS_OK;
        std::unique_ptr<ByteSource> source;
        Stream::Origin origin;
        origin.flags = flags & ~BASS_UNICODE;
        if (mem) {
            // For memory, length covers the whole block from its first byte, not from offset:
            // offset 100 and length 1000 leave 900 bytes. Refusing an offset at or past length
            // also keeps the unsigned subtraction below from wrapping.
            if (length == 0 || offset >= length)
                return fail(BASS_ERROR_ILLPARAM, HSTREAM(0));
            source = std::make_unique<MemoryByteSource>(static_cast<const unsigned char*>(file) + offset,
                                                        static_cast<int64_t>(length - offset));
        } else {
            // Paths are UTF-8 bytes here, with or without BASS_UNICODE.
            origin.filename = static_cast<const char*>(file);
            origin.hasFilename = true;
            // For a file, length counts from offset instead, and 0 means up to the end of the
            // file.
            source = FileByteSource::open(origin.filename, offset, length, &error);
            if (!source)
                return fail(error, HSTREAM(0));
        }
        std::shared_ptr<Stream> stream =
            StreamFactory::open(std::move(source), library.plugins(), std::move(origin), &error);
        if (!stream)
            return fail(error, HSTREAM(0));
        // BASS_Free may have run on another thread since the check at the top. addStream tests
        // again under the lock and then gives handle 0 with BASS_ERROR_INIT.
        const HSTREAM handle = library.addStream(std::move(stream), &error);
        setError(error);
        return handle;
    });
}

BOOL BASS_StreamFree(HSTREAM handle)
{
    return guarded<BOOL>(FALSE, [&] {
        // The handle goes first, so that no new call can find the stream while it is being shut
        // down.
        std::shared_ptr<Stream> stream = BassLibrary::instance().removeStream(handle);
        if (!stream)
            return fail(BASS_ERROR_HANDLE, FALSE);
        // Another thread's call may still hold the stream; its callbacks end here all the same.
        stream->shutdown();
        // If this was the last reference the stream is destroyed here, before the code is set, so
        // nothing its teardown does can replace BASS_OK.
        stream.reset();
        return succeed(TRUE);
    });
}

DWORD BASS_StreamGetFilePosition(HSTREAM handle, DWORD mode)
{
    return guarded<DWORD>(kFailedDword, [&] {
        std::shared_ptr<Stream> stream = streamOf(handle);
        if (!stream)
            return kFailedDword;
        int error = BASS_OK;
        const int64_t position = stream->filePosition(mode, &error);
        // A negative answer can come without a code, as when ByteSource::filePosition passes on an
        // unknown size; that case becomes BASS_ERROR_NOTAVAIL.
        if (position < 0)
            return fail(error != BASS_OK ? error : BASS_ERROR_NOTAVAIL, kFailedDword);
        // The 32-bit answer saturates rather than wrapping for files of 4 GiB and more.
        return succeed(position >= kFailedDword ? kFailedDword - 1 : static_cast<DWORD>(position));
    });
}

BOOL BASS_ChannelGetInfo(DWORD handle, BASS_CHANNELINFO* info)
{
    return guarded<BOOL>(FALSE, [&] {
        std::shared_ptr<Stream> stream = streamOf(handle);
        if (!stream)
            return FALSE;
        if (!info)
            return fail(BASS_ERROR_ILLPARAM, FALSE);
        stream->info(info);
        return succeed(TRUE);
    });
}

DWORD BASS_ChannelGetData(DWORD handle, void* buffer, DWORD length)
{
    return guarded<DWORD>(kFailedDword, [&] {
        std::shared_ptr<Stream> stream = streamOf(handle);
        if (!stream)
            return kFailedDword;
        // The flags have to be tested before the mask removes them. Otherwise a length of
        // 0x80000000 would pass as a plain request for 0 bytes.
        if (length & (kDataFftFlag | kDataFixedFlag))
            return fail(BASS_ERROR_NOTAVAIL, kFailedDword);
        const DWORD bytes = length & kDataLengthMask;
        // A null buffer is accepted with a count of 0, where nothing is to be written.
        if (!buffer && bytes != 0)
            return fail(BASS_ERROR_ILLPARAM, kFailedDword);
        int error = BASS_OK;
        const int64_t delivered = stream->getData(buffer, bytes, &error);
        if (delivered < 0)
            return fail(error, kFailedDword);
        // The masked count is far below 0xffffffff, so a delivered count within it fits a DWORD
        // and cannot be mistaken for the failure value.
        return succeed(static_cast<DWORD>(delivered));
    });
}

DWORD BASS_ChannelIsActive(DWORD handle)
{
    // An unknown handle also reads as stopped; only the error code tells it from a stream that has
    // really stopped.
    return guarded<DWORD>(BASS_ACTIVE_STOPPED, [&] {
        std::shared_ptr<Stream> stream = streamOf(handle);
        if (!stream)
            return DWORD(BASS_ACTIVE_STOPPED);
        return succeed(stream->activity());
    });
}

QWORD BASS_ChannelGetLength(DWORD handle)
{
    return guarded<QWORD>(kFailedQword, [&] {
        std::shared_ptr<Stream> stream = streamOf(handle);
        if (!stream)
            return kFailedQword;
        const int64_t length = stream->lengthBytes();
        // A negative length means that it is not known, which is reported as an error and not as
        // 0.
        if (length < 0)
            return fail(BASS_ERROR_NOTAVAIL, kFailedQword);
        return succeed(static_cast<QWORD>(length));
    });
}

QWORD BASS_ChannelGetPosition(DWORD handle)
{
    return guarded<QWORD>(kFailedQword, [&] {
        std::shared_ptr<Stream> stream = streamOf(handle);
        if (!stream)
            return kFailedQword;
        return succeed(stream->positionBytes());
    });
}

BOOL BASS_ChannelSetPosition(DWORD handle, QWORD pos)
{
    return guarded<BOOL>(FALSE, [&] {
        std::shared_ptr<Stream> stream = streamOf(handle);
        if (!stream)
            return FALSE;
        const int status = stream->setPosition(pos);
        if (status != BASS_OK)
            return fail(status, FALSE);
        return succeed(TRUE);
    });
}

float BASS_ChannelBytes2Seconds(DWORD handle, QWORD pos)
{
    return guarded<float>(-1.0f, [&] {
        std::shared_ptr<Stream> stream = streamOf(handle);
        if (!stream)
            return -1.0f;
        // This is the value that failed length and position calls return. Refusing it keeps an
        // unchecked failure from turning into a huge time.
        if (pos == kFailedQword)
            return fail(BASS_ERROR_ILLPARAM, -1.0f);
        // With 4-byte frames at 44100 Hz this is 176400 bytes a second, so position 352800 gives 2
        // seconds. The division is done in double, and only its result is narrowed to float.
        const double bytesPerSecond = static_cast<double>(stream->frameBytes()) * stream->sampleRate();
        return succeed(static_cast<float>(static_cast<double>(pos) / bytesPerSecond));
    });
}

QWORD BASS_ChannelSeconds2Bytes(DWORD handle, float pos)
{
    return guarded<QWORD>(kFailedQword, [&] {
        std::shared_ptr<Stream> stream = streamOf(handle);
        if (!stream)
            return kFailedQword;
        // Written as a negated comparison so that NaN is refused too; a test for pos < 0 would let
        // it through.
        if (!(pos >= 0.0f) || std::isinf(pos))
            return fail(BASS_ERROR_ILLPARAM, kFailedQword);
        // Nearest frame: seconds in milliseconds / 1000 rarely land exactly on one.
        const double frames = std::floor(static_cast<double>(pos) * stream->sampleRate() + 0.5);
        // Rounding to frames before multiplying keeps the result on a frame boundary: 0.0001 s at
        // 44100 Hz is 4.41 frames, which becomes 4 frames, or 16 bytes with 4-byte frames.
        return succeed(static_cast<QWORD>(frames) * stream->frameBytes());
    });
}

BOOL BASS_ChannelStop(DWORD handle)
{
    return guarded<BOOL>(FALSE, [&] {
        std::shared_ptr<Stream> stream = streamOf(handle);
        if (!stream)
            return FALSE;
        stream->stop();
        return succeed(TRUE);
    });
}

// Never succeeds: a known stream answers BASS_ERROR_DECODE and an unknown handle
// BASS_ERROR_HANDLE.
BOOL BASS_ChannelPause(DWORD handle)
{
    return guarded<BOOL>(FALSE, [&] {
        if (!streamOf(handle))
            return FALSE;
        return fail(BASS_ERROR_DECODE, FALSE);
    });
}

} // extern "C"
