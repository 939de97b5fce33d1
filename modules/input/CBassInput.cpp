/*
 * Brings up BASS, the ports and the add-ons, then renders one block per Run. Create has to succeed
 * before InitializeRun, which fixes the port's channel layout for the whole run; Run fills blocks
 * against that layout, and ExitRun closes the sources. Sources take port channels in ascending map
 * index, so Run, PublishEnd and KeptChannelsOf have to count channels in the same order. Beside
 * the samples, mBlockStartFrame tracks the song position, from which PublishEnd works out the end
 * frame for the stream.
 */
#include "CBassInput.h"

#include "FileSystemPath.h"
#include "KdxApi.h"
#include "LibraryNames.h"
#include "PortTypes.h"
#include "bass.h"

#include <algorithm>

namespace {

constexpr int kTrace = 1;
// Samples per channel in one block, about 0.74 seconds at 44100 Hz.
constexpr int kSourceBlockSize = 32768;

}  // namespace

CBassInput::CBassInput(int moduleId) : mModuleId(moduleId) {}

// Members go in reverse order: the sources are released before the session ends BASS.
CBassInput::~CBassInput() = default;

// The order matters: the paths come before LoadPlugins, which builds file names from AppPath, and
// the type lists are assigned before it appends to them. mCreated is set last, so UpdateParameter
// ignores changes that arrive before every parameter exists, or after a Create that failed.
int CBassInput::Create()
{
    KDX_GetKovaPaths(mPaths);
    int code = BASS_OK;
    if (!mBass.Start(code)) {
        KDX_Error(mModuleId, L"Could not intialize BASS, code = %d\n", code);
        return 1;
    }
    mPlaylistTypes = {L"m3u", L"pls"};
    mDecodableTypes = {L"mp1", L"mp2", L"mp3", L"wav", L"aiff", L"ogg"};
    mLinkTypes = {L"mp3", L"wav", L"aiff", L"ogg"};
    // The buffer and the timeout are in milliseconds, 6 and 10 seconds. The prebuffer is a
    // percentage; 0 means opening a URL does not wait for the buffer to fill.
    BASS_SetConfig(BASS_CONFIG_NET_PREBUF, 0);
    BASS_SetConfig(BASS_CONFIG_NET_BUFFER, 6000);
    BASS_SetConfig(BASS_CONFIG_NET_TIMEOUT, 10000);
    LoadPlugins();
    mBlockSize = kSourceBlockSize;
    mSourceOutPort = KDX_CreateOutputPort(mModuleId, PORT_TYPE_RING_BUFFER, L"Source Out");
    mGainPort = KDX_CreateOutputPort(mModuleId, PORT_TYPE_SOURCE_GAIN_GLOBAL, L"Source Gain Global");
    if (AttachEngineParameters() != 0 || CreateParameters() != 0)
        return 1;
    KDX_GetAudioStreamInfo(mAudioStream);
    KDX_GetTransportControls(mTransport);
    mCreated = true;
    if (LogPasses(kTrace))
        KDX_Log(mModuleId, kTrace, L"Input module created");
    return 0;
}

// Clearing mCreated first stops UpdateParameter from acting during the teardown. The sources go
// before BASS ends, as their streams belong to it, and the zeroed ids keep a second call from
// destroying the ports again.
int CBassInput::Destroy()
{
    mCreated = false;
    if (mSourceOutPort > 0)
        KDX_DestroyOutputPort(mSourceOutPort);
    if (mGainPort > 0)
        KDX_DestroyOutputPort(mGainPort);
    mSourceOutPort = mGainPort = 0;
    mAudioSources.clear();
    mBass.End();
    return 0;
}

// Runs from Create and again on a reload request. BASS_ERROR_ALREADY adds nothing and reports
// nothing, so a reload does not list a type twice. Any other failure is reported but does not fail
// Create; it only leaves that add-on's types out of the lists.
void CBassInput::LoadPlugins()
{
    const int aac = LoadPlugin(sonvia::libraries::kAacAddOn);
    if (aac == BASS_OK) {
        mDecodableTypes.insert(mDecodableTypes.end(), {L"mp4", L"m4a", L"aac"});
        mLinkTypes.push_back(L"aac");
    } else if (aac != BASS_ERROR_ALREADY) {
        KDX_Error(mModuleId, L"Could not load AAC decoder");
    }
    const int flac = LoadPlugin(sonvia::libraries::kFlacAddOn);
    if (flac == BASS_OK) {
        mDecodableTypes.push_back(L"flac");
        mLinkTypes.push_back(L"flac");
    } else if (flac != BASS_ERROR_ALREADY) {
        KDX_Error(mModuleId, L"Could not load FLAC decoder");
    }
}

int CBassInput::LoadPlugin(const char* fileName)
{
    // Only from the application folder: a bare file name would let the
    // system's library search load any library of that name.
    if (mPaths.AppPath.empty())
        return BASS_ERROR_FILEOPEN;
    const std::string path = sonvia::PathBytes(mPaths.AppPath) + fileName;
    return BASS_PluginLoad(path.c_str(), 0) != 0 ? BASS_OK : BASS_ErrorGetCode();
}

// Works in two passes, because KeptChannelsOf needs the final mPortChannels. With sources of 2 and
// 6 channels and a reader that takes 4, mOutputChannels is 8, mPortChannels is 4, and each source
// keeps 2.
int CBassInput::InitializeRun()
{
    if (mAudioSources.empty()) {
        KDX_Error(mModuleId, L"There are no sources loaded.  Cannot start playback.");
        return 1;
    }
    mOutputChannels = 0;
    for (auto& [index, source] : mAudioSources) {
        (void)index;
        mOutputChannels += source->GetChannelCount();
    }
    // Channels past what the port's reader takes are neither kept nor sent;
    // the port still needs one channel to carry the blocks.
    const int heard = ChannelsHeard();
    mPortChannels = heard < 0 ? mOutputChannels : std::min(mOutputChannels, std::max(heard, 1));
    for (auto& [index, source] : mAudioSources) {
        try {
            source->Initialize(mBlockSize, KeptChannelsOf(*source, index));
            const int rate = source->GetSampleRate();
            // The last source with a known rate decides the engine's rate, so the comparison in
            // CheckSampleRates has to wait until this loop is done. A rate of 0 or less counts as
            // unknown and passes both places.
            if (rate > 0)
                mAudioStream->SetSampleRate(rate);
        } catch (...) {
            KDX_Error(mModuleId, L"An unknown error occurred while initializing source, %s", source->GetFilename());
            return 1;
        }
    }
    if (CheckSampleRates() != 0)
        return 1;
    // Comes after the rate is settled, since play time is converted to frames with it.
    RestartFrameCount();
    int result = KDX_InitializeOutputPort(mGainPort, mPortChannels, 1);
    if (result != 0)
        return result;
    // The gain port carries one value per channel, not a block of samples; 1 leaves the level
    // unchanged.
    float unity = 1.0f;
    for (int channel = 0; channel < mPortChannels; ++channel) {
        result = KDX_PortWriteChannel(mGainPort, channel, &unity);
        if (result != 0)
            return result;
    }
    result = KDX_InitializeOutputPort(mSourceOutPort, mPortChannels, mBlockSize);
    if (result != 0)
        return result;
    if (LogPasses(kTrace))
        KDX_Log(mModuleId, kTrace, L"Done initializing");
    return 0;
}

// The engine plays every source at one rate: a source at another rate would
// play at the wrong pitch.
int CBassInput::CheckSampleRates()
{
    const int engineRate = mAudioStream->GetSampleRate();
    for (auto& [index, source] : mAudioSources) {
        (void)index;
        const int rate = source->GetSampleRate();
        if (rate > 0 && rate != engineRate) {
            KDX_Error(mModuleId,
                      L"The audio file %s has a sample rate of %d Hz, but playback runs at %d Hz.  Cannot start "
                      L"playback.",
                      source->GetFilename(), rate, engineRate);
            return 1;
        }
    }
    return 0;
}

// With 4 port channels and sources of 2 and 6, the first source fills channels 0 and 1, the second
// keeps 2 of its 6 and fills 2 and 3, and the count then moves on to 8. An exception returns
// before KDX_PortWriteDone, so that block is not handed over.
int CBassInput::Run()
{
    try {
        int channel = 0;
        for (auto& [index, source] : mAudioSources) {
            (void)index;
            const int channels = source->GetChannelCount();
            // Only the channels the port carries; a source none of whose
            // channels are heard is not decoded at all.
            const int kept = std::clamp(mPortChannels - channel, 0, std::max(channels, 0));
            const bool available = kept > 0 && source->IsDataAvailable();
            for (int j = 0; j < kept; ++j, ++channel) {
                float* block = nullptr;
                // A channel beyond the port: the engine has reported it and stops.
                if (KDX_PortWriteAddress(mSourceOutPort, channel, block) != 0 || block == nullptr)
                    continue;
                if (available)
                    source->GetBuffer(j, block);
                else
                    std::fill(block, block + mBlockSize, 0.0f);
            }
            // Steps over the channels that were not kept, so that a later source starts where the
            // full layout puts it.
            channel += channels - kept;
        }
        // Channels of a source removed while playing would replay old blocks.
        for (; channel < mPortChannels; ++channel) {
            float* block = nullptr;
            if (KDX_PortWriteAddress(mSourceOutPort, channel, block) == 0 && block != nullptr)
                std::fill(block, block + mBlockSize, 0.0f);
        }
        // Has to follow the GetBuffer calls, because EndInLastBlock speaks of the block just
        // fetched.
        PublishEnd();
    } catch (...) {
        KDX_Error(mModuleId, L"An error occurred while reading the audio file");
        return 1;
    }
    KDX_PortWriteDone(mSourceOutPort, mBlockSize);
    return 0;
}

// The song ends with its longest source, so a single source that is still running (a negative
// value) holds back the end. If the block starts at frame 32768 and two sources end at 100 and
// 5000 within it, the end frame is 37768. Once set, it stays until something resets it to -1; the
// block start moves on either way.
void CBassInput::PublishEnd()
{
    int end = 0;
    int channel = 0;
    for (auto& [index, source] : mAudioSources) {
        (void)index;
        const int channels = source->GetChannelCount();
        // A source without channels, or with none of them heard, has nothing
        // to play.
        const bool heard = channels > 0 && channel < mPortChannels;
        channel += std::max(channels, 0);
        const int sourceEnd = heard ? source->EndInLastBlock() : 0;
        if (sourceEnd < 0) {
            end = -1;
            break;
        }
        end = std::max(end, sourceEnd);
    }
    if (end >= 0 && mAudioStream->GetEndFrame() < 0)
        mAudioStream->SetEndFrame(mBlockStartFrame + end);
    mBlockStartFrame += mBlockSize;
}

// Play time is in milliseconds: 1500 ms at 44100 Hz gives frame 66150. The product is formed in
// long long, as 100 seconds at that rate already exceed 32 bits. Clearing the end frame lets
// PublishEnd set a new one.
void CBassInput::RestartFrameCount()
{
    mAudioStream->SetEndFrame(-1);
    const int rate = mAudioStream->GetSampleRate();
    mBlockStartFrame = static_cast<long long>(std::max(mAudioStream->GetCurrentPlayTime(), 0)) * std::max(rate, 0) / 1000;
}

// The closed sources stay in the map, where the next InitializeRun finds them.
int CBassInput::ExitRun()
{
    for (auto& [index, source] : mAudioSources) {
        (void)index;
        source->Close();
    }
    return 0;
}
