/*
 * Puts files and streams into slots and keeps up what depends on them: the reported format, the
 * total play time and the play position. LoadSource checks the name, drops the slot's old source
 * and lets LoadNewSource open the new one. A stream that is not ready by then enters the map
 * without a format, and CompleteStream catches up when the load result arrives. While the
 * transport plays or pauses, the port keeps its layout, so a new file has to fit it. Seeking moves
 * the sources first and then restarts the frame count.
 */
#include "CBassInput.h"

#include "KdxApi.h"
#include "LogLineText.h"
#include "PlayTimeTotal.h"
#include "SourceName.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr int kTrace = 1;
constexpr int kPlaying = 1;
constexpr int kPaused = 2;

bool Contains(const std::vector<std::wstring>& list, const std::wstring& text)
{
    return std::find(list.begin(), list.end(), text) != list.end();
}

}  // namespace

bool CBassInput::IsActive()
{
    // Without transport controls the module counts as stopped.
    const int state = mTransport != nullptr ? mTransport->GetState() : 0;
    return state == kPlaying || state == kPaused;
}

int CBassInput::LoadSource(const std::wstring& name, int index)
{
    try {
        // The prefix also covers https. Such names skip the extension check, as a stream's URL
        // need not end in a file type; an empty name skips it because it only clears the slot.
        const std::wstring prefix = sonvia::input::LowerCase(name.substr(0, 4));
        if (prefix != L"http" && !name.empty() && !Contains(mDecodableTypes, sonvia::input::LoadExtension(name))) {
            KDX_Error(mModuleId, L"Could not play the file, %s", LogLineText(name).c_str());
            return 1;
        }
        // Paused counts as playing: the render thread has the output format
        // and resumes with whatever the slots hold.
        const bool active = IsActive();
        // The old source goes before the new one is opened, so a load that fails from here on
        // leaves the slot empty. A type refused above leaves the old source in place.
        const auto old = mAudioSources.find(index);
        if (old != mAudioSources.end()) {
            mAudioSources.erase(old);
            if (active)
                KDX_FlushAllPorts();
        }
        if (name.empty())
            return 0;
        return LoadNewSource(name, index, active);
    } catch (...) {
        // Keeps a source from staying in the slot when its set-up was cut short.
        mAudioSources.erase(index);
        KDX_Error(mModuleId, L"An unexpected error occured while loading the audio file");
        return 1;
    }
}

// Returns 1 if the source cannot be created and 2 if it does not fit the running layout; in both
// cases it is not stored.
int CBassInput::LoadNewSource(const std::wstring& name, int index, bool active)
{
    auto source = std::make_shared<CAudioSource>(mModuleId, name);
    if (!source->Create())
        return 1;
    if (source->IsCreated()) {
        ReportFormat(*source, index);
        ReportUnheardChannels(*source, index);
        if (active) {
            // "Source Out" keeps the layout it was started with: the new file
            // must fill the same channels at the same rate.
            int otherChannels = 0;
            for (auto& [otherIndex, other] : mAudioSources) {
                (void)otherIndex;
                otherChannels += other->GetChannelCount();
            }
            const int channels = source->GetChannelCount();
            // Both channel conditions hold together only if the other sources have no channels.
            // With 2 output channels, one stereo file can replace another; with two stereo sources
            // playing, the output has 4, so a new stereo file gives 2.
            if (channels != mOutputChannels || otherChannels + channels != mOutputChannels ||
                source->GetSampleRate() != mAudioStream->GetSampleRate())
                return 2;
            source->Initialize(mBlockSize, KeptChannelsOf(*source, index));
            mAudioStream->SetEndFrame(-1);
            // The play time has to be 0 before RestartFrameCount, which derives the first frame
            // from it.
            mAudioStream->SetCurrentPlayTime(0);
            RestartFrameCount();
        }
    }
    mAudioSources[index] = source;
    if (LogPasses(kTrace))
        KDX_Log(mModuleId, kTrace, L"A new audio source was added for, %s", name.c_str());
    // Sums over the map, so the source has to be stored first.
    RecalculateTotalPlayTime();
    return 0;
}

void CBassInput::ReportFormat(CAudioSource& source, int index)
{
    mChannelsOut->SetParameterValue(static_cast<float>(source.GetChannelCount()), index, false, true);
    mLengthOut->SetParameterValue(static_cast<float>(source.GetPlayTime()), index, false, true);
}

// The map is sorted by index, so the walk can stop at the first entry not below it. The slot
// itself need not exist: with 2 channels in slot 0 and 6 in slot 3, index 3 gives 2 and index 5
// gives 8.
int CBassInput::FirstChannelOf(int index) const
{
    int first = 0;
    for (auto it = mAudioSources.begin(); it != mAudioSources.end() && it->first < index; ++it)
        first += it->second->GetChannelCount();
    return first;
}

int CBassInput::ChannelsHeard() const
{
    const int limit = KDX_GetOutputPortChannelLimit(mSourceOutPort);
    return limit < 0 ? -1 : limit;
}

void CBassInput::ReportUnheardChannels(CAudioSource& source, int index)
{
    const int heard = ChannelsHeard();
    const int channels = source.GetChannelCount();
    const int first = FirstChannelOf(index);
    if (heard < 0 || first + channels <= heard)
        return;
    // Channels counted from 1, as players name them.
    const int from = std::max(heard - first, 0) + 1;
    if (from == channels)
        KDX_Error(mModuleId, L"Channel %d of %s will not be heard: the room has %d sources.", from,
                  source.GetFilename(), heard);
    else
        KDX_Error(mModuleId, L"Channels %d to %d of %s will not be heard: the room has %d sources.", from, channels,
                  source.GetFilename(), heard);
}

// Has to agree with the clamp in Run, which fetches as many channels as the source was told here
// to keep. It relies on mPortChannels from InitializeRun.
int CBassInput::KeptChannelsOf(CAudioSource& source, int index) const
{
    const int channels = source.GetChannelCount();
    return std::clamp(mPortChannels - FirstChannelOf(index), 0, std::max(channels, 0));
}

int CBassInput::RecalculateTotalPlayTime()
{
    const int current = mAudioStream->GetTotalPlayTime();
    if (LogPasses(kTrace)) {
        KDX_Log(mModuleId, kTrace, L"Recaculating the total play time:");
        KDX_Log(mModuleId, kTrace, L"current total play time = %d", current);
    }
    std::vector<sonvia::input::SourceTime> times;
    for (auto& [index, source] : mAudioSources) {
        (void)index;
        times.push_back({source->GetPlayTime(), source->GetLeadInTime()});
        if (LogPasses(kTrace))
            KDX_Log(mModuleId, kTrace, L"name=%s, length=%d, lead-in=%d", source->GetFilename(), times.back().length,
                    times.back().leadIn);
    }
    const int total = sonvia::input::TotalPlayTime(times, current);
    mAudioStream->SetTotalPlayTime(total);
    if (LogPasses(kTrace))
        KDX_Log(mModuleId, kTrace, L"new total play time = %d", mAudioStream->GetTotalPlayTime());
    return total;
}

// The control holds an offset in milliseconds from the current position. At 10000, an offset of
// -15000 ends at 0; at 170000 of 180000, an offset of 30000 ends at 180000. Does nothing while
// stopped.
void CBassInput::SeekToControl()
{
    if (!IsActive())
        return;
    const float offset = mSeekControl->GetParameterValue(0);
    // The float is clamped before the cast, which is undefined out of range, and the sum is kept
    // in 64 bits, since offset and play time together can exceed 32.
    long long target = std::isfinite(offset) ? static_cast<long long>(std::clamp(offset, -2.0e9f, 2.0e9f)) : 0;
    target += mAudioStream->GetCurrentPlayTime();
    const int total = mAudioStream->GetTotalPlayTime();
    target = std::max(target, 0LL);
    // An unknown total (-1) sets no upper bound.
    if (total >= 0)
        target = std::min<long long>(target, total);
    mAudioStream->SetEndFrame(-1);
    KDX_FlushAllPorts();
    SeekAbsolute(static_cast<int32_t>(std::min<long long>(target, INT32_MAX)));
    // Has to follow SeekAbsolute, which sets the play time that the frame count starts from.
    RestartFrameCount();
}

// Each source is sent to the position the one before it returned, and the last result becomes the
// play time. Without sources that is the requested time.
void CBassInput::SeekAbsolute(int32_t milliseconds)
{
    for (auto& [index, source] : mAudioSources) {
        (void)index;
        milliseconds = source->Seek(milliseconds, false);
    }
    mAudioStream->SetCurrentPlayTime(milliseconds);
}

void CBassInput::SeekRelative(int32_t milliseconds)
{
    for (auto& [index, source] : mAudioSources) {
        (void)index;
        milliseconds = source->Seek(milliseconds, true);
    }
    mAudioStream->IncrementPlayTime(milliseconds);
}

void CBassInput::GetLocalTag(const std::wstring& path, int index)
{
    std::vector<std::wstring> list;
    {
        // A temporary source that does not enter mAudioSources, so reading tags leaves playback
        // and the slots alone.
        CAudioSource source(mModuleId, path);
        source.Create();
        source.GetMetaData(list);
        source.Close();
    }
    mAudioFileInfo->SetParameterStringVector(&list, index);
}

void CBassInput::GetRemoteTag(const std::wstring& url, int index)
{
    // The list alternates between a key and its value; the URL serves as both name and location.
    const std::vector<std::wstring> list = {L"NAME", url, L"LOCATION", url};
    mAudioFileInfo->SetParameterStringVector(&list, index);
}

void CBassInput::CompleteStream(int index)
{
    // The slot may have been emptied since the load began; then there is nothing to complete.
    const auto found = mAudioSources.find(index);
    if (found == mAudioSources.end())
        return;
    const bool active = IsActive();
    CAudioSource& source = *found->second;
    ReportFormat(source, index);
    ReportUnheardChannels(source, index);
    // Set before RestartFrameCount below, which converts with this rate.
    mAudioStream->SetSampleRate(source.GetSampleRate());
    std::vector<std::wstring> list;
    source.GetMetaData(list);
    mAudioFileInfo->SetParameterStringVector(&list, index);
    RecalculateTotalPlayTime();
    // When stopped, this is left to InitializeRun, which initializes the sources in the map.
    if (active) {
        source.Initialize(mBlockSize, KeptChannelsOf(source, index));
        mAudioStream->SetEndFrame(-1);
        mAudioStream->SetCurrentPlayTime(0);
        RestartFrameCount();
    }
}
