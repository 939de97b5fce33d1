/*
 * Decodes one file with BASS and hands it out block by block, one channel per call. Create opens
 * the stream, and Initialize must follow it, since the buffers are sized from the stream's channel
 * count. GetBuffer takes samples from a FIFO per channel and calls Run when one holds less than a
 * block; Run reads one interleaved block and spreads it over all kept channels. Run only notes
 * that the file is over; GetBuffer acts on it once the last kept channel has its samples, by
 * looping or stopping.
 */
#include "CBassDecoder.h"

#include "CId3TagReader.h"
#include "FileSystemPath.h"
#include "IAudioInfo.h"
#include "KdxApi.h"
#include "LogLineText.h"
#include "SourceName.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cwctype>

namespace {

constexpr int kTrace = 1;
constexpr int kDebug = 2;
// BASS reports failure as -1 in an unsigned type, so the comparison needs the same cast.
constexpr DWORD kFailed = static_cast<DWORD>(-1);
constexpr QWORD kUnknownLength = static_cast<QWORD>(-1);
// BASS_STREAM_DECODE means that BASS plays nothing itself; samples come only through
// BASS_ChannelGetData, as floats.
constexpr DWORD kCreateFlags = BASS_SAMPLE_FLOAT | BASS_STREAM_DECODE | BASS_UNICODE;

bool IsMpeg(DWORD type)
{
    return type == BASS_CTYPE_STREAM_MP1 || type == BASS_CTYPE_STREAM_MP2 || type == BASS_CTYPE_STREAM_MP3;
}

// Known stream types get a fixed text; others fall back to the upper-cased file extension, or to
// an empty text if there is none.
std::wstring TypeText(DWORD type, const std::wstring& file)
{
    switch (type) {
    case BASS_CTYPE_STREAM_MP1:
    case BASS_CTYPE_STREAM_MP2:
    case BASS_CTYPE_STREAM_MP3:
        return L"MPEG audio";
    case BASS_CTYPE_STREAM_OGG:
        return L"OGG audio";
    case BASS_CTYPE_STREAM_AIFF:
        return L"Audio IFF";
    case BASS_CTYPE_STREAM_WAV:
    case BASS_CTYPE_STREAM_WAV_PCM:
    case BASS_CTYPE_STREAM_WAV_FLOAT:
        return L"WAV audio";
    default:
        break;
    }
    std::wstring extension = sonvia::input::TypeExtension(file);
    if (extension.empty())
        return extension;
    for (wchar_t& c : extension)
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    return extension + L" audio";
}

// Kilobits per second over whole seconds; no whole second gives the top of
// the range, an unknown length 0.
unsigned long BitRate(DWORD size, long seconds)
{
    // 125 bytes per second are one kilobit per second, and 0.5 rounds to nearest because the final
    // cast truncates. For example, 4800000 bytes over 200 seconds give 4800000 / 25000 = 192.
    const double rate = static_cast<double>(static_cast<float>(size) / (static_cast<float>(seconds) * 125.0f)) + 0.5;
    // 0 bytes over 0 seconds is NaN, and the -1 that stands for an unknown length makes the rate
    // negative.
    if (std::isnan(rate) || rate <= 0.0)
        return 0;
    // Zero seconds with a size above 0 gives infinity. Converting a value out of range to an
    // integer is undefined, so it is caught first.
    if (rate >= 4294967295.0)
        return 4294967295UL;
    return static_cast<unsigned long>(rate);
}

}  // namespace

// Keeps the pointer to audioInfo and reads its settings during playback, so that object must
// outlive the decoder's use of it.
CBassDecoder::CBassDecoder(IAudioInfo* audioInfo) : mModuleId(audioInfo->GetModuleId()), mAudioInfo(audioInfo)
{
    KDX_GetAudioStreamInfo(mAudioStream);
}

CBassDecoder::~CBassDecoder() = default;

bool CBassDecoder::LogPasses(int level) const
{
    return KDX_LogPasses(mModuleId, level);
}

bool CBassDecoder::Create()
{
    const std::string path = sonvia::PathBytes(mAudioInfo->GetFilename());
    mStream = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, kCreateFlags);
    if (mStream == 0) {
        // The code has to be fetched directly after the failed call, since a later BASS call
        // replaces it.
        ReportError(BASS_ErrorGetCode());
        return false;
    }
    BASS_ChannelGetInfo(mStream, &mChannelInfo);
    mCreated = true;
    return true;
}

bool CBassDecoder::Initialize(int32_t blockSize, int keptChannels)
{
    // Rejected before any state changes, so an earlier setup stays as it was.
    if (blockSize < 1)
        return false;
    mStopped = false;
    mEndReached = false;
    mEnded = false;
    mEndInBlock = -1;
    mBlockSize = blockSize;
    const int channels = GetChannels();
    // Negative keeps all channels, and more than the stream has is cut down: for stereo, -1 gives
    // 2, 1 gives 1 and 5 gives 2.
    mKeptChannels = keptChannels < 0 ? std::max(channels, 0) : std::min(keptChannels, std::max(channels, 0));
    mChannelFifos.clear();
    mInterleaved.clear();
    if (channels <= 0)
        return true;
    // A decode step runs when a channel holds less than a block and adds at
    // most a block: two blocks always fit.
    mChannelFifos.resize(static_cast<size_t>(mKeptChannels));
    // With blocks of 2048 a FIFO holds at most 2047 + 2048 = 4095 samples, well within the 9096
    // reserved.
    for (SampleFifo& fifo : mChannelFifos)
        fifo.Reset(2 * static_cast<size_t>(blockSize) + 5000);
    // Sized for all channels of the stream, not just the kept ones, because BASS delivers whole
    // interleaved frames.
    mInterleaved.assign(static_cast<size_t>(channels) * static_cast<size_t>(blockSize), 0.0f);
    return true;
}

void CBassDecoder::Run()
{
    const int channels = GetChannels();
    // The size check also stops a call before Initialize or after Close, when there are no FIFOs
    // to fill.
    if (channels <= 0 || mKeptChannels <= 0 || mChannelFifos.size() != static_cast<size_t>(mKeptChannels))
        return;
    // BASS counts in bytes: stereo with blocks of 2048 asks for 2 * 2048 * 4 = 16384.
    const DWORD request = static_cast<DWORD>(channels) * static_cast<DWORD>(mBlockSize) * sizeof(float);
    const DWORD got = BASS_ChannelGetData(mStream, mInterleaved.data(), request | BASS_DATA_FLOAT);
    if (got == kFailed) {
        const int code = BASS_ErrorGetCode();
        // A read at the very end (after a seek there) only says the file is over.
        if (code == BASS_ERROR_ENDED)
            mEndReached = true;
        else
            ReportReadError(code);
    } else if (got == 0) {
        KDX_Error(mModuleId, L"Stream Decoder: No data was returned.");
    } else {
        const bool active = BASS_ChannelIsActive(mStream) != BASS_ACTIVE_STOPPED;
        // The block in which the file ends is short by nature.
        if (got < request && active)
            KDX_Error(mModuleId, L"Decoder did not return enough samples: requested=%d, received=%d",
                      static_cast<int>(request), static_cast<int>(got));
        // Bytes back to frames: 16384 / 2 / 4 = 2048.
        const size_t frames = got / static_cast<DWORD>(channels) / sizeof(float);
        // Channel c starts at sample c of the interleaved data and takes every channels-th value
        // from there.
        for (int c = 0; c < mKeptChannels; ++c)
            mChannelFifos[static_cast<size_t>(c)].AppendStrided(mInterleaved.data() + c, static_cast<size_t>(channels),
                                                                 frames);
    }
    // Checked after every outcome of the read, failed ones included, so a stream that has stopped
    // is noticed in the same call that delivered its last samples.
    if (BASS_ChannelIsActive(mStream) == BASS_ACTIVE_STOPPED) {
        mEndReached = true;
        if (LogPasses(kDebug))
            KDX_Log(mModuleId, kDebug, L"Audio decoder is inactive for file, %s", mAudioInfo->GetFilename());
    }
}

void CBassDecoder::ReportReadError(int code)
{
    KDX_Error(mModuleId, L"Error getting channel data, error code = %d", code);
}

void CBassDecoder::GetBuffer(int channel, float* output)
{
    const int channels = GetChannels();
    if (channel < 0 || channel >= channels) {
        // The output is left untouched in this case, unlike the silent cases below.
        KDX_Error(mModuleId, L"An invalid audio channel was used in call to GetBuffer, %d\n", channel);
        return;
    }
    const size_t block = static_cast<size_t>(mBlockSize);
    if (IsStopped() || channel >= mKeptChannels || mChannelFifos.size() != static_cast<size_t>(mKeptChannels)) {
        std::fill(output, output + block, 0.0f);
        // A source that ended in an earlier block has no samples in this one; this replaces the
        // count stored in the block where it ended.
        if (mEnded)
            mEndInBlock = 0;
        return;
    }
    // The first channel that runs short makes Run refill all FIFOs, so the other channels of the
    // same block normally find their samples ready.
    SampleFifo& fifo = mChannelFifos[static_cast<size_t>(channel)];
    if (fifo.Size() < block)
        Run();
    // Not started yet: silence, and nothing of the file is used up.
    if (mAudioInfo->GetLeadInTime() > mAudioStream->GetCurrentPlayTime()) {
        std::fill(output, output + block, 0.0f);
        // A very short file may already be fully decoded here. mEndReached stays set through the
        // lead-in and is handled once its samples are taken.
        return;
    }
    const size_t taken = fifo.Take(output, block);
    std::fill(output + taken, output + block, 0.0f);
    if (mAudioInfo->IsMuted()) {
        // Muting happens after the samples are taken, so the file keeps moving forward while
        // silent.
        std::fill(output, output + taken, 0.0f);
    } else {
        const float gain = mAudioInfo->GetGain();
        if (gain != 1.0f)
            for (size_t n = 0; n < taken; ++n)
                output[n] *= gain;
    }
    // After the last channel the module takes of this block.
    if (mEndReached && channel + 1 == mKeptChannels) {
        // Must wait for the last kept channel: stopping earlier would silence the remaining
        // channels of this block, and Seek would empty their FIFOs.
        if (!mAudioInfo->IsLooped()) {
            mStopped = true;
            Stop();
            mEnded = true;
            // The number of real samples in the block where the file ended: if 300 of 2048 were
            // left, this is 300 and the rest is silence.
            mEndInBlock = static_cast<int>(taken);
        } else {
            mStopped = false;
            // Looping starts again with the next block; what is left of this one stays silent.
            Seek(0, false);
        }
        mEndReached = false;
    }
}

// The time is always absolute, whatever the second argument says, and it counts the lead-in. With
// a 10000 ms file and a 2000 ms lead-in, the total is 12000. A seek to 15000 goes to 3000 when
// looped, which is 1000 in the file, and otherwise to 12000, the end of the file.
int32_t CBassDecoder::Seek(int32_t milliseconds, bool)
{
    const QWORD position = BASS_ChannelGetPosition(mStream);
    const double current = position == kUnknownLength ? 0.0 : BASS_ChannelBytes2Seconds(mStream, position);
    const long long duration = GetDuration();
    const long long lead = mAudioInfo->GetLeadInTime();
    // Samples already decoded belong to the old position and must not be heard after the jump.
    Flush();
    const long long total = duration + lead;
    long long target = milliseconds;
    if (duration < 0) {
        // An open-ended stream has no end to wrap at or stop at.
    } else if (milliseconds > total) {
        // The test for 0 avoids a division by zero for an empty file without a lead-in.
        if (mAudioInfo->IsLooped())
            target = total > 0 ? milliseconds % total : 0;
        else
            target = total;
    } else if (milliseconds < total && mStopped) {
        // A source that has ended comes back to life.
        mStopped = false;
        // A leftover end flag would make the next GetBuffer stop the source again at once.
        mEndReached = false;
        mEnded = false;
        mEndInBlock = -1;
    }
    if (LogPasses(kTrace)) {
        KDX_Log(mModuleId, kTrace, L"seeking audio file, %s", mAudioInfo->GetFilename());
        KDX_Log(mModuleId, kTrace, L"total file time = %d", static_cast<int>(total / 1000));
        KDX_Log(mModuleId, kTrace, L"current file time = %d", static_cast<int>(current * 1000.0) / 1000);
        KDX_Log(mModuleId, kTrace, L"new file time = %d", static_cast<int>(target / 1000));
    }
    // The file starts when the engine's play time reaches the lead-in.
    long long filePosition = std::max(0LL, target - lead);
    // Skipped for an unknown length, where the -1 would otherwise become the position.
    if (duration >= 0)
        filePosition = std::min(filePosition, duration);
    BASS_ChannelSetPosition(mStream,
                            BASS_ChannelSeconds2Bytes(mStream, static_cast<float>(filePosition) / 1000.0f));
    return static_cast<int32_t>(std::clamp<long long>(target, INT32_MIN, INT32_MAX));
}

// Drops only the decoded samples; the read position in BASS stays where it is.
void CBassDecoder::Flush()
{
    for (SampleFifo& fifo : mChannelFifos)
        fifo.Clear();
}

// GetBuffer gives silence from here on, until Seek to a time before the end or Initialize clears
// the flag.
void CBassDecoder::Stop()
{
    BASS_ChannelStop(mStream);
    mStopped = true;
}

void CBassDecoder::Pause()
{
    BASS_ChannelPause(mStream);
}

bool CBassDecoder::Close()
{
    Stop();
    mChannelFifos.clear();
    mChannelFifos.shrink_to_fit();
    // Swapping with an empty vector gives the memory back, which clear() need not do.
    std::vector<float>().swap(mInterleaved);
    BASS_StreamFree(mStream);
    // With the handle at 0, GetDuration returns 0.
    mStream = 0;
    // Always true: no worker is involved here, so the owner keeps the decoder and deletes it
    // itself.
    return true;
}

int CBassDecoder::GetChannels()
{
    BASS_CHANNELINFO info{};
    // Asked from BASS at each call; 0 means that there is no usable stream, which Initialize and
    // Run treat as nothing to decode.
    return BASS_ChannelGetInfo(mStream, &info) ? static_cast<int>(info.chans) : 0;
}

int CBassDecoder::GetSampleRate()
{
    BASS_CHANNELINFO info{};
    return BASS_ChannelGetInfo(mStream, &info) ? static_cast<int>(info.freq) : 0;
}

int CBassDecoder::GetDuration()
{
    // A closed decoder has nothing left to play.
    if (mStream == 0)
        return 0;
    const QWORD length = BASS_ChannelGetLength(mStream);
    // -1 stands for an unknown length. Seek relies on the negative value to leave the target
    // unlimited.
    if (length == kUnknownLength)
        return -1;
    const float seconds = BASS_ChannelBytes2Seconds(mStream, length);
    if (seconds < 0.0f)
        return -1;
    return static_cast<int>(std::min(seconds * 1000.0f, 2147483647.0f));
}

void CBassDecoder::GetMetaData(std::vector<std::wstring>& list)
{
    const std::wstring file = mAudioInfo->GetFilename();
    GetMetaData(file, sonvia::input::DisplayName(file), list);
}

void CBassDecoder::GetMetaData(const std::wstring& file, const std::wstring& name, std::vector<std::wstring>& list)
{
    BASS_CHANNELINFO info{};
    // A file that did not open has nothing to tell.
    if (!BASS_ChannelGetInfo(mStream, &info))
        return;
    // The list is flat and alternates key and value, so each entry must add exactly two strings.
    list.push_back(L"NAME");
    list.push_back(name);
    if (IsMpeg(info.ctype))
        CId3TagReader().GetTags(file, list);

    const DWORD size = BASS_StreamGetFilePosition(mStream, BASS_FILEPOS_END);
    const QWORD length = BASS_ChannelGetLength(mStream);
    const float lengthSeconds = length == kUnknownLength ? -1.0f : BASS_ChannelBytes2Seconds(mStream, length);
    // Cut to whole seconds, which both TIME and BIT_RATE then use: 3.9 seconds are reported as
    // 3000 ms.
    const long seconds = lengthSeconds < 0.0f ? -1 : static_cast<long>(lengthSeconds);

    list.push_back(L"SAMPLE_RATE");
    list.push_back(std::to_wstring(info.freq));
    list.push_back(L"CHANNELS");
    list.push_back(std::to_wstring(info.chans));
    list.push_back(L"TIME");
    // Unknown stays -1 instead of becoming -1000.
    list.push_back(std::to_wstring(seconds < 0 ? -1L : seconds * 1000L));
    list.push_back(L"SIZE");
    list.push_back(std::to_wstring(size));
    list.push_back(L"BIT_RATE");
    list.push_back(std::to_wstring(BitRate(size, seconds)));

    EnginePaths paths;
    KDX_GetKovaPaths(paths);
    // A file under the engine's temporary path is labelled a stream. The test for an empty path is
    // needed because find matches an empty string in every name.
    const bool stream = !paths.TempPath.empty() && file.find(paths.TempPath) != std::wstring::npos;
    list.push_back(L"TYPE");
    list.push_back(TypeText(info.ctype, file) + (stream ? L" stream" : L" file"));
}

void CBassDecoder::ReportError(int code)
{
    // Used for any code that the switch does not list.
    const wchar_t* message = L"An unknown error occurred while loading the file";
    switch (code) {
    case BASS_ERROR_FILEOPEN: message = L"The file could not be opened"; break;
    case BASS_ERROR_FORMAT: message = L"The file format is not supported"; break;
    case BASS_ERROR_FILEFORM: message = L"The file format is not recognized"; break;
    case BASS_ERROR_CODEC: message = L"The file type is not supported"; break;
    default: break;
    }
    // The name stays on its line, whatever it holds.
    KDX_Error(mModuleId, L"%s,\n%s", message, LogLineText(mAudioInfo->GetFilename()).c_str());
}
