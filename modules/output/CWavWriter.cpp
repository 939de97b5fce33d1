/*
 * Writes stereo float frames to a WAV file through libsndfile, gathering small blocks in a buffer
 * that Open allocates. Write copies into that buffer and has Flush empty it when the next block
 * would not fit. The first failed write sets mWriteFailed, and Write then refuses every block
 * until the next Open. Close writes what is still gathered before it closes the library's handle
 * and the descriptor.
 */
#include "CWavWriter.h"

#include "OwnFileForWriting.h"
#include "TextConversions.h"

#include <algorithm>
#include <cstddef>
#include <sndfile.h>
#include <unistd.h>

namespace {

constexpr std::size_t kGatherFrames = 32768;  // 256 KiB of stereo floats

std::wstring wide(const char* text)
{
    return Utf8ToUtf16(text != nullptr ? text : "unknown error", -1);
}

}  // namespace

CWavWriter::~CWavWriter()
{
    Close();
}

bool CWavWriter::Open(const std::string& utf8Path, int sampleRate, std::wstring& error)
{
    Close();
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    mWriteFailed = false;
    std::string refused;
    const int descriptor = OpenOwnFileForWriting(utf8Path, 0644, refused);
    if (descriptor < 0) {
        mLastError = wide(utf8Path.c_str()) + L": " + wide(refused.c_str());
        error = mLastError;
        return false;
    }
    // The descriptor stays ours, so it is closed once whatever the library does.
    mFile = sf_open_fd(descriptor, SFM_WRITE, &info, SF_FALSE);
    if (mFile == nullptr)
        close(descriptor);
    else
        mDescriptor = descriptor;
    // Its peak chunk carries the time of writing: without it the same song
    // gives the same bytes.
    if (mFile != nullptr)
        sf_command(mFile, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    if (mFile != nullptr) {
        mGathered.assign(2 * kGatherFrames, 0.0f);
        mGatheredFrames = 0;
    }
    // Without a handle there is nothing to ask for the reason, so the library's error for the
    // failed open is read through a null one.
    mLastError = mFile == nullptr ? wide(sf_strerror(nullptr)) : std::wstring();
    error = mLastError;
    return mFile != nullptr;
}

bool CWavWriter::Write(const float* interleaved, int frames)
{
    if (mFile == nullptr || mWriteFailed)
        return false;
    if (frames <= 0)
        return true;
    const std::size_t count = static_cast<std::size_t>(frames);
    // With 32000 frames gathered, a block of 2048 would make 34048, more than 32768, so the 32000
    // go out first. This also keeps the frames in order when the block itself bypasses the buffer
    // below.
    if (mGatheredFrames + count > kGatherFrames && !Flush())
        return false;
    if (count >= kGatherFrames)
        return WriteThrough(interleaved, frames);
    std::copy(interleaved, interleaved + 2 * count, mGathered.begin() + static_cast<std::ptrdiff_t>(2 * mGatheredFrames));
    mGatheredFrames += count;
    return true;
}

bool CWavWriter::WriteThrough(const float* interleaved, int frames)
{
    if (sf_writef_float(mFile, interleaved, frames) == frames)
        return true;
    // The text is made by LastError, off the audio path.
    mWriteFailed = true;
    return false;
}

bool CWavWriter::Flush()
{
    const int frames = static_cast<int>(mGatheredFrames);
    // Reset before the write, so frames that failed are not written a second time.
    mGatheredFrames = 0;
    return frames == 0 || WriteThrough(mGathered.data(), frames);
}

std::wstring CWavWriter::LastError() const
{
    if (mWriteFailed && mFile != nullptr)
        return wide(sf_strerror(mFile));
    return mLastError;
}

bool CWavWriter::Close()
{
    if (mFile == nullptr)
        return true;
    if (!mWriteFailed)
        Flush();
    // Must be read before sf_close, which frees the handle holding the error; LastError returns
    // this copy afterwards.
    if (mWriteFailed)
        mLastError = wide(sf_strerror(mFile));
    // Completes the header through the descriptor, which therefore has to stay open until this
    // returns.
    const int result = sf_close(mFile);
    mFile = nullptr;
    const bool closed = close(mDescriptor) == 0;
    mDescriptor = -1;
    // An earlier write error keeps its text, as it came first.
    if (result != 0 && !mWriteFailed)
        mLastError = wide(sf_error_number(result));
    else if (!closed && !mWriteFailed)
        mLastError = L"the file could not be closed";
    return !mWriteFailed && result == 0 && closed;
}
