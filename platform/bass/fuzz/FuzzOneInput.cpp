/*
 * Checks that a stream made from arbitrary bytes keeps the library's promises. The stream is
 * drained, then set to its middle and to its start and drained again after each move. The first
 * broken promise travels up through the return values as text, and an empty string means none was
 * found. prepare has to run first, so that the library is initialised and the add-ons can take
 * part in the open.
 */
#include "FuzzOneInput.h"

#include <vector>

#include "bass.h"

namespace sonvia::bass::fuzz {

namespace {

constexpr DWORD kFailed = static_cast<DWORD>(-1);
constexpr QWORD kUnknown = static_cast<QWORD>(-1);
constexpr DWORD kChunkBytes = 16384;
constexpr int kMaxChunks = 4096; // bounds the work on an input that claims hours of audio

// Reads until the stream ends; the stream must deliver while it says it is active.
std::string drain(HSTREAM stream, std::vector<float>& buffer)
{
    // One drain reads at most 4096 chunks of 16384 bytes, 64 MiB of output; a stream still active
    // after that passes.
    for (int chunk = 0; chunk < kMaxChunks; ++chunk) {
        if (BASS_ChannelIsActive(stream) != BASS_ACTIVE_PLAYING) {
            // The error code is read straight after the failed call, because the next BASS call
            // overwrites it.
            if (BASS_ChannelGetData(stream, buffer.data(), kChunkBytes | BASS_DATA_FLOAT) != kFailed ||
                BASS_ErrorGetCode() != BASS_ERROR_ENDED)
                return "an ended stream delivered data or failed with another code";
            return {};
        }
        const DWORD got = BASS_ChannelGetData(stream, buffer.data(), kChunkBytes | BASS_DATA_FLOAT);
        if (got == kFailed || got == 0)
            return "an active stream delivered nothing";
    }
    return {};
}

std::string exercise(HSTREAM stream)
{
    BASS_CHANNELINFO info{};
    if (!BASS_ChannelGetInfo(stream, &info) || info.chans == 0 || info.freq == 0)
        return "no channel information";
    const QWORD frameBytes = info.chans * sizeof(float);
    std::vector<float> buffer(kChunkBytes / sizeof(float));

    std::string broken = drain(stream, buffer);
    if (!broken.empty())
        return broken;
    const QWORD length = BASS_ChannelGetLength(stream);
    if (length != kUnknown && length % frameBytes != 0)
        return "a length that is not whole frames";

    // Back to the middle and to the start: either refused or exact about where it went.
    const QWORD middle = length == kUnknown ? 0 : length / 2 / frameBytes * frameBytes;
    // The middle is rounded down to a whole frame: 56 bytes of 8-byte frames halve to 28, which
    // gives 24. With an unknown length both targets are 0.
    for (QWORD target : {middle, QWORD(0)}) {
        if (!BASS_ChannelSetPosition(stream, target))
            continue;
        // Asked before draining, because decoding moves the position.
        if (BASS_ChannelGetPosition(stream) != target)
            return "the position is not where it was set";
        broken = drain(stream, buffer);
        if (!broken.empty())
            return broken;
    }
    BASS_StreamGetFilePosition(stream, BASS_FILEPOS_CURRENT);
    return {};
}

} // namespace

void prepare(const std::string& flacAddon, const std::string& aacAddon)
{
    // Each call fails harmlessly ("already") once done.
    BASS_Init(0, 0, 0, nullptr, nullptr);
    BASS_PluginLoad(flacAddon.c_str(), 0);
    BASS_PluginLoad(aacAddon.c_str(), 0);
}

std::string runOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return {};
    const HSTREAM stream = BASS_StreamCreateFile(TRUE, data, 0, size, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
    // Refusing arbitrary bytes is fine as long as an error code was left.
    if (!stream)
        return BASS_ErrorGetCode() == BASS_OK ? "a failed open without an error code" : "";
    const std::string broken = exercise(stream);
    if (!BASS_StreamFree(stream))
        return "the stream could not be freed";
    return broken;
}

} // namespace sonvia::bass::fuzz
