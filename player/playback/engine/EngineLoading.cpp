// The engine service: loading, transport, time, volume and the move to the next song.
#include "engine/Engine.h"

#include "engine/EngineHost.h"
#include "engine/MessageEventArgs.h"
#include "engine/MetaEventArgs.h"
#include "engine/SourceEventArgs.h"
#include "engine/VolumeCurve.h"

#include "helpers/CoreLog.h"
#include "helpers/LogText.h"
#include "helpers/RemoteTest.h"

#include "IAudioEngine.h"
#include "ITransportControls.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>

namespace Sonvia::Services {
namespace {

constexpr int kAsyncLoadResult = 10;
constexpr int kChannelsOut = 106;
constexpr int kLengthOut = 107;

// Capacity of the engine's fixed channel array; a stream may report more channels than this, so
// the fill loop in CompleteAsyncLoad stops here.
constexpr int kChannelNumbers = static_cast<int>(std::size(SNV_AudioFileChannels{}.channels));

const wchar_t* const kProtectedStream = L"Protected Stream";

// The location as the engine writes it into its error texts: without user,
// password, query and fragment, its control characters escaped.
std::wstring AsInErrorText(const std::wstring& location)
{
    return Helpers::LogLine(location.substr(0, location.find_first_of(L"?#")));
}

int Truncated(float value)
{
    // Converting NaN or an infinity to int is undefined, so both become 0.
    if (!std::isfinite(value))
        return 0;
    // 2147483520 is the largest float below 2^31; the next one, 2147483648, would overflow int.
    // The cast drops the fraction: 2.9 gives 2.
    return static_cast<int>(std::clamp(value, -2147483520.0f, 2147483520.0f));
}

}  // namespace

void Engine::LoadFile(std::wstring path)
{
    LxnSourceLoaded = false;
    // A plain load reports through LoadResult; LoadFileWithCallback switches the mode back on
    // after this call.
    mCallbackMode = 0;
    // Kept because the playlist step below takes path by reference and may put an entry's location
    // in it.
    const std::wstring requested = path;
    ClearStatus();

    const auto fetch = [this](const std::wstring& location) { return mHost.FetchRemotePlaylist(location); };
    // A list plays from its first entry that plays, not the first file it names.
    const auto playable = [this](const std::wstring& file, API::MetaMap& tags) { return OpensAsAudio(file, tags); };
    std::wstring problem;
    if (mSerializers.TakeFirstPlaylistEntry(path, fetch, playable, &problem) ==
        PlaylistSerializerRegistry::PlayableLocation::NoValidEntry) {
        mHost.ShowMessage(problem.empty() ? std::wstring(PlaylistSerializerRegistry::NoValidEntryMessage)
                                          : PlaylistSerializerRegistry::UnreadableMessage(requested, problem));
        // Nothing has been loaded or stored yet, so source 0 stays as it was.
        return;
    }
    // An internet location: the engine opens it as a stream on its own thread.
    if (IsWebLocation(path)) {
        LoadFileAsync(path);
        return;
    }

    mAsyncLoad = 0;
    mLoading = 1;
    // StoreSource overwrites this very entry, so whether it existed and its channel count are
    // copied out first.
    const Source* old = FindSource(0);
    const bool existed = old != nullptr;
    const int oldCount = existed ? old->channels.count : 0;
    SNV_AudioFileChannels channels{};
    {
        // The load rewrites the input module's "Audio File Info" item 0.
        std::lock_guard<std::mutex> guard(mFileInfoLock);
        CheckResult(SNV_LoadPrimaryAudioFile(path.c_str(), &channels));
    }
    // Unloaded, the song has no channels (the engine still reports the last file's).
    if (path.empty())
        channels = SNV_AudioFileChannels{};
    // Stored before the events fire, so their handlers find the new source. The entry keeps the
    // location asked for, while the events carry the one actually loaded.
    StoreSource(0, requested, channels);
    SourceEventArgs args(0, path);
    if (!existed)
        SourceAdded.Fire(&args, false);
    SourceUpdated.Fire(&args, false);

    // The scene is rebuilt only for a different channel count: stereo after stereo keeps it, 2 to
    // 6 reloads it, and so does unloading (2 to 0). This comes before playback starts.
    if (channels.count != oldCount)
        ReloadCurrentSkin();
    if (!path.empty())
        SNV_Play();
    mLoading = 0;
}

void Engine::LoadFileWithCallback(const std::wstring& path, LoadCallback callback, void* user)
{
    // Must come first: LoadFile clears mCallbackMode, so a mode set earlier would be lost. When it
    // throws, the callback is not stored.
    LoadFile(path);
    mLoadCallback = callback;
    mLoadCallbackUser = user;
    mCallbackMode = 1;
}

void Engine::LoadFileAsync(const std::wstring& path)
{
    // Path and flags are set before the engine starts, because the result is matched against
    // mAsyncPath when it arrives.
    mAsyncPath = path;
    mAsyncLoad = 1;
    mLoading = 1;
    CheckResult(SNV_LoadPrimaryAudioFileAsync(path.c_str()));
}

// Ends a stream load by the text the engine left: empty means failure, a text equal to mAsyncPath
// means that stream opened, and any other text belongs to a different load and leaves source 0
// alone.
void Engine::CompleteAsyncLoad()
{
    const std::wstring result = ReadText(kAsyncLoadResult, 0);
    API::MetaMap metadata;
    if (result.empty()) {
        const wchar_t* text = SNV_GetLastError();
        const std::wstring error = ProtectedStreamText(text != nullptr ? text : L"");
        // Told in the log whether or not a box tells it.
        Helpers::CoreLog::LogError(L"Audio Engine: a stream did not start: " + error);
        // A failure goes to the event for a plain load, to a message box in callback mode without
        // a callback, else to the callback, with empty metadata.
        if (mCallbackMode == 0) {
            MessageEventArgs args(error);
            LoadResult.Fire(&args, false);
        } else if (mLoadCallback == nullptr) {
            mHost.ShowMessage(error);
        } else {
            mLoadCallback(1, error, &metadata, mLoadCallbackUser);
        }
    } else if (result == mAsyncPath) {
        ReadStreamInfo(&metadata);
        const int count = Truncated(ReadValue(kChannelsOut, 0));
        const int length = Truncated(ReadValue(kLengthOut, 0));
        if (IAudioEngine* engine = SNV_GetEngineInstance())
            engine->GetAudioStream()->SetTotalPlayTime(length);

        SNV_AudioFileChannels channels{};
        channels.count = count;
        channels.length = length;
        // Channel numbers start at 1: a count of 2 fills in 1 and 2. A count above the array's
        // size stays in channels.count, but the surplus gets no numbers.
        for (int n = 0; n < count && n < kChannelNumbers; ++n)
            channels.channels[n] = n + 1;
        const Source* old = FindSource(0);
        const bool existed = old != nullptr;
        // Worked out before StoreSource replaces the old count. A first source counts as changed
        // even with 0 channels.
        const bool channelsChanged = !existed || old->channels.count != count;
        StoreSource(0, result, channels);
        if (channelsChanged)
            MotionReload.Fire(nullptr, false);
        SourceEventArgs source(0, result);
        (existed ? SourceUpdated : SourceAdded).Fire(&source, false);

        SNV_Play();
        mLoading = 0;
        if (mCallbackMode == 0 || mLoadCallback == nullptr) {
            MetaEventArgs tags(result, metadata);
            UpdateMeta.Fire(&tags, false);
            MessageEventArgs done(L"");
            LoadResult.Fire(&done, false);
        } else {
            mLoadCallback(0, L"", &metadata, mLoadCallbackUser);
        }
    }
    ClearStatus();
}

std::wstring Engine::ProtectedStreamText(const std::wstring& error)
{
    std::wstring location;
    bool isProtected = false;
    // The text is altered only when the current entry is protected and is the very stream that was
    // being opened.
    if (!mHost.GetCurrentEntry(location, isProtected) || !isProtected || location.empty() || location != mAsyncPath)
        return error;
    // The location is looked for as written, then in the engine's shortened form. Everything from
    // it onwards is dropped: "Cannot open X: timeout" becomes "Cannot open Protected Stream".
    for (const std::wstring& written : {location, AsInErrorText(location)}) {
        const size_t at = written.empty() ? std::wstring::npos : error.find(written);
        if (at != std::wstring::npos)
            return error.substr(0, at) + kProtectedStream;
    }
    return error;
}

void Engine::ClearStatus()
{
    // -1 means no status is shown, so repeated calls do not end the progress twice.
    if (mStatusIndex < 0)
        return;
    mHost.ClearStatus(mStatusIndex);
    mHost.EndProgress();
    mStatusIndex = -1;
}

void Engine::StoreSource(int index, const std::wstring& path, const SNV_AudioFileChannels& channels)
{
    // Creates the entry on first use and otherwise overwrites it in place, so a pointer from
    // FindSource then sees the new values.
    Source& source = mSources[index];
    source.path = path;
    source.channels = channels;
}

// ---- transport ---------------------------------------------------------------------

int Engine::Play()
{
    return SNV_Play();
}

int Engine::Pause()
{
    return SNV_Pause();
}

bool Engine::IsPlaying()
{
    return SNV_IsPlaying() != 0;
}

bool Engine::IsPaused()
{
    return SNV_IsPaused() != 0;
}

void Engine::Stop()
{
    // Stopped by whoever asked: a choice's job does not play the song again.
    mRestartOwed = false;
    SNV_Stop();
    // Both flags are needed: mAsyncLoad stays 1 after a stream has opened, while mLoading drops to
    // 0, so a stream already playing is only stopped.
    if (mAsyncLoad != 0 && mLoading != 0) {
        // A stream still opening: an empty file makes the engine drop it.
        LoadFile(L"");
        ClearStatus();
        mAsyncLoad = 0;
        mLoading = 0;
    }
}

int Engine::GetCurrentTime()
{
    int time = 0;
    SNV_GetCurrentPlayTime(&time);
    return time;
}

void Engine::SetCurrentTime(int position)
{
    int current = 0;
    SNV_GetCurrentPlayTime(&current);
    // The engine seeks by an offset from the current position: at 30000, a target of 45000 gives
    // 15000 and 10000 gives -20000. The wider type keeps the subtraction from overflowing before
    // the clamp.
    const long long offset = static_cast<long long>(position) - current;
    SNV_Seek(static_cast<int>(std::clamp<long long>(offset, INT_MIN, INT_MAX)));
}

int Engine::GetTotalTime()
{
    int time = 0;
    SNV_GetTotalPlayTime(&time);
    return time;
}

// ---- volume -------------------------------------------------------------------------

int Engine::GetVolumeRange(int* min, int* max)
{
    if (min != nullptr)
        *min = VolumeCurve::kMinimum;
    if (max != nullptr)
        *max = VolumeCurve::kMaximum;
    return 0;
}

int Engine::GetVolume()
{
    float decibels = 0.0f;
    CheckResult(SNV_GetMasterVolume(&decibels));
    return VolumeCurve::ToSlider(decibels);
}

void Engine::SetVolume(int value, bool notify)
{
    // Throws when the engine refuses the volume, so VolumeChange is fired only for a value that
    // took effect.
    CheckResult(SNV_SetMasterVolume(VolumeCurve::ToDecibels(value)));
    if (notify)
        VolumeChange.Fire(nullptr, false);
}

// ---- the next song ---------------------------------------------------------------------

void Engine::SetAutoAdvance(bool on)
{
    mAutoAdvance = on ? 1 : 0;
    // Reading and clearing in one step uses a held request once and cannot wipe out one set in
    // between. Switching off leaves a held request in place.
    if (on && mHeldNext.exchange(0) != 0) {
        LoadNext.Fire(nullptr, true);
        mHost.PlayCurrentEntry(true);
    }
}

}  // namespace Sonvia::Services
