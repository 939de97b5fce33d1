// The playlist manager: playing the active playlist, next and previous,
// failed loads, shuffle and repeat.
#include "manager/PlaylistManager.h"

#include "engine/MessageEventArgs.h"
#include "errors/AudioException.h"
#include "errors/SkinException.h"
#include "manager/PlaylistHost.h"
#include "model/PlaylistViewColumn.h"
#include "services/LogManager.h"

#include <algorithm>
#include <random>
#include <utility>

namespace Sonvia::Services {
namespace {

namespace Column = PlaylistViewColumn;

// A song whose play position is past this restarts on Previous instead of
// giving way to the entry before it.
constexpr unsigned kRestartAfterMs = 3000;

bool IsPlayable(const PlaylistItem& entry)
{
    return entry.IsVisible() && entry.IsAvailable();
}

}  // namespace

// ---- ITransport ---------------------------------------------------------------------------

void PlaylistManager::Play()
{
    PlayCurrentEntry(false);
}

void PlaylistManager::ChooseNow()
{
    mChoices.MakeNow();
}

bool PlaylistManager::TakeChoice(unsigned choice)
{
    return mChoices.Take(choice);
}

void PlaylistManager::Pause()
{
    TheEngine().Pause();
}

void PlaylistManager::Stop()
{
    ChooseNow();
    TheEngine().Stop();
}

bool PlaylistManager::IsPlaying()
{
    return TheEngine().IsPlaying();
}

bool PlaylistManager::IsPaused()
{
    return TheEngine().IsPaused();
}

void PlaylistManager::Next()
{
    ChooseNow();
    Advance(true, LoadFailure::Throw);
}

void PlaylistManager::Previous()
{
    ChooseNow();
    Advance(false, LoadFailure::Throw);
}

void PlaylistManager::SetVolume(int value)
{
    TheEngine().SetVolume(value, true);
}

int PlaylistManager::GetVolume()
{
    return TheEngine().GetVolume();
}

// ---- moving through the active playlist ----------------------------------------------------

bool PlaylistManager::AnyVisible(Playlist* playlist) const
{
    if (playlist == nullptr)
        return false;
    const std::vector<PlaylistItem>& entries = playlist->GetEntries();
    return std::any_of(entries.begin(), entries.end(), [](const PlaylistItem& entry) { return entry.IsVisible(); });
}

bool PlaylistManager::StopWithEverythingHidden()
{
    Playlist* active = ActivePlaylist();
    if (GetCurrentIndex() < 0 || AnyVisible(active))
        return false;
    TheEngine().Stop();
    Fire(QueueStateChange, mActivePlaylistId, GetCurrentIndex());
    return true;
}

PlaylistManager::Move PlaylistManager::MoveNext()
{
    Playlist* active = ActivePlaylist();
    Engine& engine = TheEngine();
    if (!AnyVisible(active) && !engine.IsPlaying())
        return Move::None;
    if (StopWithEverythingHidden())
        return Move::Stopped;

    int target = -1;
    if (active != nullptr) {
        std::vector<PlaylistItem>& entries = active->GetEntries();
        const int count = static_cast<int>(entries.size());
        for (int index = GetCurrentIndex() + 1; index < count && target < 0; ++index) {
            if (IsPlayable(entries[static_cast<size_t>(index)]))
                target = index;
        }
        if (target < 0 && active->GetRepeat() != 0) {
            if (active->IsShuffled())
                Shuffle(mActivePlaylistId);
            for (int index = 0; index < count && target < 0; ++index) {
                if (IsPlayable(entries[static_cast<size_t>(index)]))
                    target = index;
            }
        }
    }
    if (target < 0)
        engine.Stop();
    SetCurrentIndex(target);
    return target < 0 ? Move::Stopped : Move::Moved;
}

PlaylistManager::Move PlaylistManager::MovePrevious(bool& restart)
{
    restart = false;
    Playlist* active = ActivePlaylist();
    Engine& engine = TheEngine();
    if (!AnyVisible(active) && !engine.IsPlaying())
        return Move::None;

    const int current = GetCurrentIndex();
    int target = -1;
    // Read as unsigned: a position the engine gives as negative counts as late.
    if (static_cast<unsigned>(engine.GetCurrentTime()) > kRestartAfterMs) {
        restart = true;
        target = current;
    } else if (StopWithEverythingHidden()) {
        return Move::Stopped;
    } else if (active != nullptr) {
        std::vector<PlaylistItem>& entries = active->GetEntries();
        for (int index = current - 1; index >= 0 && target < 0; --index) {
            if (IsPlayable(entries[static_cast<size_t>(index)]))
                target = index;
        }
    }
    if (target < 0 && active != nullptr && active->GetRepeat() != 0) {
        if (active->IsShuffled())
            Shuffle(mActivePlaylistId);
        std::vector<PlaylistItem>& entries = active->GetEntries();
        for (int index = static_cast<int>(entries.size()) - 1; index >= 0 && target < 0; --index) {
            if (IsPlayable(entries[static_cast<size_t>(index)]))
                target = index;
        }
    }
    if (target < 0)
        engine.Stop();
    SetCurrentIndex(target);
    return target < 0 ? Move::Stopped : Move::Moved;
}

void PlaylistManager::Advance(bool forward, LoadFailure failure)
{
    bool restart = false;
    const Move move = forward ? MoveNext() : MovePrevious(restart);
    if (move == Move::None)
        return;
    Engine& engine = TheEngine();
    // A playing engine (or a stream being opened) goes on with the new entry;
    // a paused one is stopped, so the entry plays from its start when asked.
    if (move == Move::Moved && ((engine.IsPlaying() && !engine.IsPaused()) || engine.IsAsyncLoad()))
        PlayCurrentEntryOrSkip(!restart, failure);
    else if (engine.IsPaused())
        engine.Stop();
}

void PlaylistManager::OnLoadNext()
{
    Advance(true, LoadFailure::SkipEntry);
}

void PlaylistManager::PlayCurrentEntryOrSkip(bool withSkin, LoadFailure failure)
{
    if (failure == LoadFailure::Throw) {
        StartCurrentEntry(withSkin);
        return;
    }
    // Moving on by itself: an entry whose file fails to load (marked by
    // StartCurrentEntry) is passed over, as a failed stream is, rather than
    // ending the playlist.
    for (;;) {
        try {
            StartCurrentEntry(withSkin);
            return;
        } catch (const AudioException& error) {
            const int failed = GetCurrentIndex();
            LogManager::GetInstance()->LogError(L"Queue Manager: skipping an entry that did not load: " +
                                                error.GetMessage());
            if (failed < 0)
                return;
            if (MoveNext() != Move::Moved)
                return;
            withSkin = true;
        }
    }
}

// ---- playing ---------------------------------------------------------------------------------

void PlaylistManager::PlayCurrentEntry(bool withSkin)
{
    ChooseNow();
    StartCurrentEntry(withSkin);
}

void PlaylistManager::StartCurrentEntry(bool withSkin)
{
    if (GetCurrentIndex() == -1) {
        if (!AnyVisible(ActivePlaylist()))
            return;
        // The first playable entry becomes current; it plays below, once.
        MoveNext();
    }
    PlaylistItem* entry = GetCurrentItem();
    if (entry == nullptr)
        return;
    const std::wstring location = entry->GetMeta(Column::SONG_LOCATION);
    std::wstring skinPath = entry->GetMeta(Column::SKIN_LOCATION);

    if (!entry->IsAvailable()) {
        Advance(mCurrentIndex >= mPreviousIndex, LoadFailure::Throw);
        return;
    }
    const bool skip = !withSkin || mHost.CheckForChanges() != 0;
    if (!skip && skinPath.empty())
        skinPath = mHost.GetSkinForUnmatchedSong();

    Engine& engine = TheEngine();
    const bool webList = IsWebList(location);
    if (webList) {
        // Its first entry plays once the list-import thread has the list;
        // the song before ends now, as it would for a stream that opens.
        engine.Stop();
        PlayWebListEntry(location);
    } else {
        try {
            engine.LoadFile(location);
        } catch (const AudioException&) {
            // Nothing is under way that a later result could belong to. The entry
            // is passed over from now on, as a stream that failed is.
            mUserRequest = false;
            MarkItemUnavailable(GetCurrentIndex());
            throw;
        }
    }
    if (!skip)
        LoadCurrentSkin(skinPath);
    if (!webList && !engine.IsAsyncLoad())
        mUserRequest = false;
}

void PlaylistManager::LoadCurrentSkin(const std::wstring& path)
{
    // A song without an Echoverse and no choice for it: nothing to load.
    if (path.empty())
        return;
    try {
        LoadEntrySkin(path);
    } catch (const SkinException& error) {
        // The song plays on without it; a package that is gone for good leaves the entries.
        LogManager::GetInstance()->LogError(L"Queue Manager: " + error.GetMessage());
        mHost.ClearSkin();
        if (error.GetFlag() == 1)
            mHost.RemoveSkin(path);
        mHost.ShowMessage(error.GetMessage());
    }
}

void PlaylistManager::LoadEntrySkin(const std::wstring& path)
{
    // One still to come from the web comes for the entry's choice.
    struct Restore {
        bool& flag;
        bool value;
        ~Restore() { flag = value; }
    } restore{mLoadingEntrySkin, std::exchange(mLoadingEntrySkin, true)};
    mHost.LoadSkin(path, false, false);
}

void PlaylistManager::PlayEntry(int playlistId, int index, bool withSkin)
{
    ChooseNow();
    StartEntry(playlistId, index, withSkin);
}

bool PlaylistManager::PlayChosenEntry(unsigned choice, int playlistId, int index, bool withSkin)
{
    if (!TakeChoice(choice))
        return false;
    StartEntry(playlistId, index, withSkin);
    return true;
}

void PlaylistManager::StartEntry(int playlistId, int index, bool withSkin)
{
    Playlist& playlist = Loaded(playlistId);
    if (index < 0 || index >= playlist.GetItemCount())
        return;
    if (playlistId != mActivePlaylistId)
        SetActivePlaylist(playlistId);
    SetCurrentIndex(index);
    playlist.GetEntries()[static_cast<size_t>(index)].SetAvailable(true);
    mUserRequest = true;
    StartCurrentEntry(withSkin);
    Fire(UpdatePlaylistItem, mActivePlaylistId, index);
}

void PlaylistManager::OnLoadResult(MessageEventArgs* args)
{
    if (args == nullptr)
        return;
    if (args->Message.empty()) {
        mUserRequest = false;
        return;
    }
    MarkItemUnavailable(GetCurrentIndex());
    if (mUserRequest) {
        mHost.ShowMessage(args->Message);
        return;
    }
    // Moving on by itself: the broken entry is passed over. Only an entry
    // that became current plays; at the end of the playlist nothing starts over.
    if (MoveNext() == Move::Moved)
        PlayCurrentEntryOrSkip(true, LoadFailure::SkipEntry);
}

// ---- shuffle and repeat --------------------------------------------------------------------

unsigned PlaylistManager::RandomUpTo(unsigned high)
{
    // Seeded once per process: seeding again from the clock repeats draws.
    static std::mt19937 generator{std::random_device{}()};
    return std::uniform_int_distribution<unsigned>(0, high)(generator);
}

void PlaylistManager::Shuffle(int playlistId)
{
    Playlist& playlist = Loaded(playlistId);
    std::vector<PlaylistItem>& entries = playlist.GetEntries();
    // Each entry exchanged with one chosen evenly at or before it; the marks travel along.
    for (size_t index = 1; index < entries.size(); ++index) {
        const size_t other = RandomUpTo(static_cast<unsigned>(index));
        if (other != index)
            std::swap(entries[index], entries[other]);
    }
    playlist.SetShuffled(true);
    Fire(UpdatePlaylist, playlistId, -1);
}

void PlaylistManager::SetShuffle(int playlistId, bool on)
{
    if (on) {
        Shuffle(playlistId);
    } else if (Playlist* playlist = FindLoadedPlaylist(playlistId)) {
        playlist->SetShuffled(false);
        const std::vector<int> columns = playlist->GetSortColumns();
        SortPlaylist(playlistId, columns, playlist->IsAscending(), true);
    }
    Fire(QueueStateChange, playlistId, -1);
}

bool PlaylistManager::IsShuffled(int playlistId) const
{
    Playlist* playlist = FindLoadedPlaylist(playlistId);
    return playlist != nullptr && playlist->IsShuffled();
}

void PlaylistManager::SetRepeatMode(int playlistId, int value)
{
    if (Playlist* playlist = FindLoadedPlaylist(playlistId))
        playlist->SetRepeat(value);
    Fire(QueueStateChange, playlistId, -1);
}

int PlaylistManager::GetRepeatMode(int playlistId) const
{
    Playlist* playlist = FindLoadedPlaylist(playlistId);
    return playlist != nullptr ? playlist->GetRepeat() : 0;
}

}  // namespace Sonvia::Services
