// The playlist manager: life cycle, the cache, the playlist list, the active
// and focused playlists and the current entry.
#include "manager/PlaylistManager.h"

#include "engine/MessageEventArgs.h"
#include "engine/MetaEventArgs.h"
#include "errors/Exception.h"
#include "helpers/DecimalText.h"
#include "helpers/LowerText.h"
#include "helpers/Utf8Text.h"
#include "helpers/WildcardPattern.h"
#include "helpers/JobProgress.h"
#include "manager/ListImportQueue.h"
#include "manager/PlaylistFilterJob.h"
#include "manager/PlaylistHost.h"
#include "model/PlaylistViewColumn.h"
#include "model/QueueEventArgs.h"
#include "services/LogManager.h"

#include "Library.h"
#include "LibrarySession.h"

#include <algorithm>
#include <unordered_map>

namespace Sonvia::Services {
namespace {

namespace Column = PlaylistViewColumn;

// The flags LoadPlaylistRows gives a playlist whenever it puts a new object into the cache. The
// three built-in playlists have fixed sets, and any other id gets AllFlags.
std::uint32_t FlagsOf(int id)
{
    switch (id) {
    case PlaylistManager::LibraryPlaylistId:
        return 0x279;
    case PlaylistManager::WebPlaylistId:
        return 0x329;
    case PlaylistManager::StreamingPlaylistId:
        return 0x209;
    default:
        return Playlist::AllFlags;
    }
}

}  // namespace

// ---- handlers --------------------------------------------------------------------------
// A failure inside a handler is logged: it must not break off the firing
// service's own work (the engine service fires from its load completion).

namespace {

// Runs the work and logs an Exception with `what` telling which step failed. Only this type is
// caught; anything else still reaches the caller.
template <class Work> void Guarded(const wchar_t* what, Work work)
{
    try {
        work();
    } catch (const Exception& error) {
        LogManager::GetInstance()->LogError(std::wstring(L"Queue Manager: ") + what + L": " + error.GetMessage());
    }
}

}  // namespace

// Does nothing until Initialize has set mOwner. The cast gives null when the arguments are of
// another type, so OnLoadResult has to expect a null pointer. The result is 0 even when the work
// failed and was logged.
int PlaylistManager::AudioEngine_LoadResultHandler::Invoke(API::IBase*, API::IEventArgs* args)
{
    if (mOwner != nullptr)
        Guarded(L"after a load", [&] { mOwner->OnLoadResult(dynamic_cast<MessageEventArgs*>(args)); });
    return 0;
}

int PlaylistManager::AudioEngine_LoadNextHandler::Invoke(API::IBase*, API::IEventArgs*)
{
    if (mOwner != nullptr)
        Guarded(L"moving to the next song", [&] { mOwner->OnLoadNext(); });
    return 0;
}

int PlaylistManager::AudioEngine_UpdateMetaHandler::Invoke(API::IBase*, API::IEventArgs* args)
{
    if (mOwner != nullptr)
        Guarded(L"storing a song's tags", [&] { mOwner->OnUpdateMeta(dynamic_cast<MetaEventArgs*>(args)); });
    return 0;
}

int PlaylistManager::SkinManager_OnRemoveSkinHandler::Invoke(API::IBase*, API::IEventArgs*)
{
    if (mOwner != nullptr)
        Guarded(L"after an Echoverse was removed", [&] { mOwner->OnSkinRemoved(); });
    return 0;
}

// Subscribed to both the done and the progress event, so it runs during an import as well as at
// its end.
int PlaylistManager::ImportManager_OnImportDoneHandler::Invoke(API::IBase*, API::IEventArgs*)
{
    if (mOwner != nullptr)
        Guarded(L"after an import", [&] { mOwner->OnImportDone(); });
    return 0;
}

// ---- life cycle ------------------------------------------------------------------------

PlaylistManager::PlaylistManager(PlaylistHost& host)
    : mHost(host),
      mListImports(std::make_unique<ListImportQueue>([&host] { host.RunPendingCalls(); }, L"playlist import")),
      mWebListImports(
          std::make_unique<ListImportQueue>([&host] { host.RunPendingCalls(); }, L"playlist from the web"))
{
}

// Stops the background work in the same order as Close, for a manager destroyed without it. After
// a Close the install list is already empty, so the first step finds no progress left to hide.
PlaylistManager::~PlaylistManager()
{
    EndPackageInstalls();
    mWebListImports->Close();
    mListImports->Close();
}

void PlaylistManager::Initialize()
{
    // Both calls throw when the service is missing. Being asked first, they end Initialize before
    // any handler is subscribed.
    Engine& engine = TheEngine();
    TheLibrary();
    // The owners are set before subscribing, because a handler without one drops its event.
    mLoadResultHandler.mOwner = this;
    mLoadNextHandler.mOwner = this;
    mUpdateMetaHandler.mOwner = this;
    mRemoveSkinHandler.mOwner = this;
    mImportDoneHandler.mOwner = this;
    engine.LoadResult.Subscribe(&mLoadResultHandler);
    engine.LoadNext.Subscribe(&mLoadNextHandler);
    engine.UpdateMeta.Subscribe(&mUpdateMetaHandler);
    // Before anything reads the library's playlists or the songs' folders.
    UndoUnfinishedInstalls();
    if (API::IEvent* done = mHost.GetImportDoneEvent())
        done->Subscribe(&mImportDoneHandler);
    // Progress uses the handler of the done event, so the cached playlists are read again while an
    // import is still adding songs.
    if (API::IEvent* progress = mHost.GetImportProgressEvent())
        progress->Subscribe(&mImportDoneHandler);
    if (API::IEvent* removed = mHost.GetSkinRemovedEvent())
        removed->Subscribe(&mRemoveSkinHandler);

    // The playlist has to be in the cache before SetActivePlaylist, which ignores an id that is
    // not loaded.
    LoadPlaylist(LibraryPlaylistId);
    SortPlaylistByColumn(LibraryPlaylistId, Column::SONG_NAME, true, false);
    SetActivePlaylist(LibraryPlaylistId);
    mFocusedPlaylistId = LibraryPlaylistId;
    Fire(FocusedPlaylistChange, LibraryPlaylistId, -1);
}

void PlaylistManager::Close()
{
    // A list still coming in stops; what it wrote so far stays in the library.
    // An add-on package being installed stops and undoes what it made.
    EndPackageInstalls();
    mWebListImports->Close();
    mListImports->Close();
    // Cleared before the cache, which owns the playlist this points to.
    mActivePlaylist = nullptr;
    mPlaylists.clear();
}

// Closes the installs first and hides their progress after that. The installs object may not have
// been made yet. Calling this again does no harm to the list, which is empty by then.
void PlaylistManager::EndPackageInstalls()
{
    if (mPackageInstalls)
        mPackageInstalls->Close();
    for (const std::shared_ptr<Helpers::JobProgress>& progress : mInstallProgress)
        progress->Hide();
    mInstallProgress.clear();
}

// For work that cannot go on without the library: throws when there is none, where GetLibrary
// hands the null on to its caller.
Library& PlaylistManager::TheLibrary()
{
    Library* library = mHost.GetLibrary();
    if (library == nullptr)
        throw Exception(L"Queue Manager: the media library is not available.");
    return *library;
}

Engine& PlaylistManager::TheEngine()
{
    Engine* engine = mHost.GetEngine();
    if (engine == nullptr)
        throw Exception(L"Queue Manager: the audio engine is not available.");
    return *engine;
}

API::ILibrary* PlaylistManager::GetLibrary()
{
    return mHost.GetLibrary();
}

// An index of -1 means the event concerns the playlist as a whole and not one entry.
void PlaylistManager::Fire(SnEvent& event, int playlistId, int index)
{
    QueueEventArgs args(playlistId, index);
    event.Fire(&args, false);
}

// ---- cache -------------------------------------------------------------------------------

Playlist* PlaylistManager::LoadPlaylist(int id)
{
    // The session lives until the return, so it covers both the query and the reading of its rows
    // in LoadPlaylistRows.
    Library& library = TheLibrary();
    LibrarySession session(library);
    return LoadPlaylistRows(id, library.GetPlaylistEntryTable(id));
}

// Puts a newly built Playlist in the cache in place of one already there, which is destroyed:
// pointers to the old object or its entries end here. ReloadPlaylistRows keeps the object instead.
// The rows are loaded before the cache is touched, so a throw from LoadRows leaves the old
// playlist in use.
Playlist* PlaylistManager::LoadPlaylistRows(int id, CppSQLite3Table&& rows)
{
    auto playlist = std::make_unique<Playlist>(this, id);
    playlist->LoadRows(std::move(rows));
    Playlist* loaded = playlist.get();
    std::unique_ptr<Playlist>& slot = mPlaylists[id];
    // The active pointer moves to the new object before the old one is destroyed. The test of
    // `slot` matters when nothing was cached: an empty slot would equal a null mActivePlaylist,
    // and this playlist would become the active one by accident.
    if (slot && slot.get() == mActivePlaylist)
        mActivePlaylist = loaded;
    slot = std::move(playlist);
    // The lookup goes through Loaded, so the slot has to be filled by now; with an empty slot it
    // would start loading the same playlist again.
    GetPlaylistInterface(id)->SetFlags(FlagsOf(id));
    return loaded;
}

Playlist* PlaylistManager::FindLoadedPlaylist(int id) const
{
    const auto found = mPlaylists.find(id);
    return found == mPlaylists.end() ? nullptr : found->second.get();
}

// Gives the cached playlist, or loads it from the library first. The reference holds until the
// playlist is unloaded or replaced by LoadPlaylistRows.
Playlist& PlaylistManager::Loaded(int id)
{
    Playlist* playlist = FindLoadedPlaylist(id);
    return playlist != nullptr ? *playlist : *LoadPlaylist(id);
}

Playlist* PlaylistManager::GetPlaylist(int id)
{
    return &Loaded(id);
}

Playlist* PlaylistManager::GetPlaylist(int id, const std::wstring& filter)
{
    Playlist& playlist = Loaded(id);
    // Views ask for the same filter on every refresh; a large library takes
    // a while to match.
    if (playlist.IsFilteredBy(filter))
        return &playlist;
    // Counted before the flags change, for AnnounceVisibleChange to compare with afterwards.
    const int visibleBefore = CountVisible(playlist);
    if (filter.empty()) {
        for (PlaylistItem& entry : playlist.GetEntries())
            entry.SetVisible(true);
    } else {
        // The three steps of the job run here in one go on the calling thread. The entries cannot
        // change between them, so the result of Apply is not looked at.
        PlaylistFilterJob job(playlist, filter);
        job.Run();
        job.Apply(playlist);
    }
    playlist.SetFilteredBy(filter);
    AnnounceVisibleChange(playlist, visibleBefore);
    return &playlist;
}

int PlaylistManager::CountVisible(Playlist& playlist)
{
    const std::vector<PlaylistItem>& entries = playlist.GetEntries();
    return static_cast<int>(
        std::count_if(entries.begin(), entries.end(), [](const PlaylistItem& entry) { return entry.IsVisible(); }));
}

// Tells listeners only about the active playlist, and only when the number of visible entries
// differs: going from 12 to 5 fires the event, another set of 12 does not.
void PlaylistManager::AnnounceVisibleChange(Playlist& playlist, int visibleBefore)
{
    if (&playlist == mActivePlaylist && CountVisible(playlist) != visibleBefore)
        Fire(QueueStateChange, mActivePlaylistId, -1);
}

API::IPlaylist* PlaylistManager::GetPlaylistInterface(int id)
{
    return GetPlaylist(id);
}

void PlaylistManager::UnloadPlaylist(int id)
{
    const auto found = mPlaylists.find(id);
    if (found != mPlaylists.end()) {
        // The pointer is cleared before the erase destroys the playlist. That also lets
        // SetActivePlaylist, reached through the fallback, find no current entry instead of
        // reading freed ones.
        if (found->second.get() == mActivePlaylist)
            mActivePlaylist = nullptr;
        mPlaylists.erase(found);
    }
    if (id == mActivePlaylistId) {
        mActivePlaylist = nullptr;
        // The library playlist takes over; when it is the one unloaded, it is
        // loaded again on the next play.
        if (id != LibraryPlaylistId)
            FallBackToLibraryPlaylist();
    }
}

// Loads the library playlist if needed, as SetActivePlaylist would otherwise ignore its id.
void PlaylistManager::FallBackToLibraryPlaylist()
{
    Loaded(LibraryPlaylistId);
    SetActivePlaylist(LibraryPlaylistId);
}

// Loads the library playlist again when it is active by id but was unloaded. For any other id a
// null pointer is returned as it is.
Playlist* PlaylistManager::ActivePlaylist()
{
    if (mActivePlaylist == nullptr && mActivePlaylistId == LibraryPlaylistId)
        mActivePlaylist = &Loaded(LibraryPlaylistId);
    return mActivePlaylist;
}

Playlist* PlaylistManager::ReloadPlaylist(int id)
{
    Library& library = TheLibrary();
    LibrarySession session(library);
    return ReloadPlaylistRows(id, library.GetPlaylistEntryTable(id));
}

// Takes new rows into the cached Playlist object, so pointers to the playlist stay good while
// pointers to its entries do not. What the rows do not carry over (visible, available, current) is
// saved by entry id before the load and put back after it. A playlist not in the cache is simply
// loaded.
Playlist* PlaylistManager::ReloadPlaylistRows(int id, CppSQLite3Table&& rows)
{
    Playlist* playlist = FindLoadedPlaylist(id);
    if (playlist == nullptr)
        return LoadPlaylistRows(id, std::move(rows));

    // What the player knows of each entry, by its row id.
    struct EntryState {
        bool visible;
        bool available;
        bool current;
    };
    std::vector<PlaylistItem>& entries = playlist->GetEntries();
    std::unordered_map<int, EntryState> states;
    states.reserve(entries.size());
    std::vector<int> oldOrder;
    oldOrder.reserve(entries.size());
    for (PlaylistItem& entry : entries) {
        const int entryId = entry.GetEntryId();
        states.emplace(entryId, EntryState{entry.IsVisible(), entry.IsAvailable(), entry.IsCurrent()});
        oldOrder.push_back(entryId);
    }

    // From here `entries` shows the new rows; the old ones live on only in `states` and
    // `oldOrder`.
    playlist->LoadRows(std::move(rows));

    std::unordered_map<int, size_t> positions;
    positions.reserve(entries.size());
    for (size_t position = 0; position < entries.size(); ++position) {
        PlaylistItem& entry = entries[position];
        const int entryId = entry.GetEntryId();
        positions.emplace(entryId, position);
        const auto state = states.find(entryId);
        // An entry added since the last load has no saved state and keeps the flags LoadRows gave
        // it.
        if (state != states.end()) {
            entry.SetVisible(state->second.visible);
            entry.SetAvailable(state->second.available);
            entry.SetCurrent(state->second.current);
        }
    }

    // The rows come in the order of the query, so the sort the playlist had is applied again.
    if (!playlist->IsShuffled()) {
        SortPlaylist(id, playlist->GetSortColumns(), playlist->IsAscending(), false);
        return playlist;
    }
    // Shuffled: the entries that remain keep their shuffled order; new ones
    // follow in play order.
    std::vector<PlaylistItem> shuffled;
    shuffled.reserve(entries.size());
    // Marks the new positions already moved out, so that no entry is moved twice. With the old
    // order 7, 3, 5 and new rows 3, 7, 9, the first loop takes 7 and 3 and skips 5, which is gone,
    // and the second adds 9: the result is 7, 3, 9.
    std::vector<bool> taken(entries.size(), false);
    for (int entryId : oldOrder) {
        const auto found = positions.find(entryId);
        if (found == positions.end() || taken[found->second])
            continue;
        taken[found->second] = true;
        shuffled.push_back(std::move(entries[found->second]));
    }
    for (size_t position = 0; position < entries.size(); ++position) {
        if (!taken[position])
            shuffled.push_back(std::move(entries[position]));
    }
    // Puts the finished order into the playlist itself, as `entries` refers to its own list. What
    // is swapped out are the moved-from entries, dropped on return.
    entries.swap(shuffled);
    return playlist;
}

void PlaylistManager::ReloadAllCached()
{
    // The ids are copied first, because a reload or a listener of UpdatePlaylist may change the
    // cache while this loop runs.
    std::vector<int> ids;
    for (const auto& cached : mPlaylists)
        ids.push_back(cached.first);
    for (int id : ids) {
        ReloadPlaylist(id);
        Fire(UpdatePlaylist, id, -1);
    }
}

// Reloads what is cached, then has listeners look at the queue again, since the active playlist
// may have gained or lost entries.
void PlaylistManager::OnImportDone()
{
    ReloadAllCached();
    Fire(QueueStateChange, mActivePlaylistId, -1);
}

void PlaylistManager::OnSkinRemoved()
{
    ReloadAllCached();
}

// Gives the entry's position in the playlist's present order, or -1. Looks only in the cache and
// loads nothing, and a negative entry id matches no entry.
int PlaylistManager::FindEntry(int playlistId, int entryId)
{
    Playlist* playlist = FindLoadedPlaylist(playlistId);
    if (playlist == nullptr || entryId < 0)
        return -1;
    std::vector<PlaylistItem>& entries = playlist->GetEntries();
    for (size_t position = 0; position < entries.size(); ++position) {
        if (entries[position].GetEntryId() == entryId)
            return static_cast<int>(position);
    }
    return -1;
}

// ---- playlist list and names ---------------------------------------------------------

int PlaylistManager::GetPlaylists(std::vector<std::pair<std::wstring, int>>& out)
{
    Library& library = TheLibrary();
    CSQLiteDataTable table(library.GetPlaylistTable());
    const int rows = table.GetRowCount();
    for (int row = 0; row < rows; ++row) {
        const int id = table.GetIntValue(row, 0);
        // Playlists held by mBuilding stay out of the list, as they do in FindPlaylistIdByName.
        if (mBuilding->Has(id))
            continue;
        std::pair<std::wstring, int> entry(table.GetValue(row, 1), id);
        // Negative ids go to the front, each before the last, and so end up in reverse: rows with
        // the ids -1, 5, -2 give -2, -1, 5. `out` is not emptied first, so the count returned
        // includes what it already held.
        if (id < 0)
            out.insert(out.begin(), std::move(entry));
        else
            out.push_back(std::move(entry));
    }
    return static_cast<int>(out.size());
}

std::wstring PlaylistManager::GetPlaylistName(int id)
{
    return TheLibrary().GetPlaylistName(id);
}

// Compares the whole name, letter case included, and takes the first row that matches; -1 when
// none does.
int PlaylistManager::FindPlaylistIdByName(const std::wstring& name)
{
    CSQLiteDataTable table(TheLibrary().GetPlaylistTable());
    const int rows = table.GetRowCount();
    for (int row = 0; row < rows; ++row) {
        if (table.GetValue(row, 1) == name && !mBuilding->Has(table.GetIntValue(row, 0)))
            return table.GetIntValue(row, 0);
    }
    return -1;
}

// Enters a pair of key and id once. A repeated pair returns before the event, so listeners hear
// only of new ones.
void PlaylistManager::MapPlaylistKey(const std::wstring& key, int id)
{
    const auto range = mPlaylistKeys.equal_range(key);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == id)
            return;
    }
    mPlaylistKeys.emplace(key, id);
    Fire(PlaylistListChange, id, -1);
}

// Searches by value, as the map is ordered by key. With several keys for one playlist the first in
// the map's order is given, and an empty text when there is none.
std::wstring PlaylistManager::GetPlaylistKey(int id) const
{
    for (const auto& pair : mPlaylistKeys) {
        if (pair.second == id)
            return pair.first;
    }
    return std::wstring();
}

// ---- creating, renaming, removing -----------------------------------------------------

int PlaylistManager::CreatePlaylist(const std::wstring& name)
{
    const int id = TheLibrary().CreatePlaylist(name);
    // Loaded at once, so that the new id can be made active right away.
    if (id != -1)
        LoadPlaylist(id);
    return id;
}

int PlaylistManager::NewPlaylist(const std::wstring& name)
{
    const int id = CreatePlaylist(name);
    if (id != -1) {
        // The id is kept once, even if the library gives back one that is already in the list.
        if (std::find(mKeptPlaylistIds.begin(), mKeptPlaylistIds.end(), id) == mKeptPlaylistIds.end())
            mKeptPlaylistIds.push_back(id);
        Loaded(id).SetNew(true);
    }
    Fire(PlaylistListChange, id, -1);
    return id;
}

// Takes UTF-8 texts; a null name counts as empty and a null key maps nothing. Unlike
// NewPlaylistInterface, it neither marks the playlist as new nor changes the flags it was loaded
// with.
API::IPlaylist* PlaylistManager::OpenPlaylist(const char* name, const char* key)
{
    const int id = CreatePlaylist(Helpers::FromUtf8(name != nullptr ? name : ""));
    if (id == -1)
        return nullptr;
    if (key != nullptr)
        MapPlaylistKey(Helpers::FromUtf8(key), id);
    return GetPlaylistInterface(id);
}

API::IPlaylist* PlaylistManager::NewPlaylistInterface(const char* name, const char* key)
{
    const int id = NewPlaylist(Helpers::FromUtf8(name != nullptr ? name : ""));
    if (id == -1)
        return nullptr;
    if (key != nullptr)
        MapPlaylistKey(Helpers::FromUtf8(key), id);
    API::IPlaylist* playlist = GetPlaylistInterface(id);
    // Replaces the flags set while loading. They come back from FlagsOf if LoadPlaylistRows builds
    // this playlist anew.
    playlist->SetFlags(0);
    return playlist;
}

void PlaylistManager::RenamePlaylist(int id, const std::wstring& name)
{
    TheLibrary().RenamePlaylist(id, name);
    Fire(PlaylistListChange, id, -1);
}

// Moves playback and focus away before anything is deleted, so that listeners of those events
// still find the old playlist loaded. The library playlist cannot be removed.
void PlaylistManager::RemovePlaylist(int id)
{
    if (id == LibraryPlaylistId)
        return;
    if (id == mActivePlaylistId) {
        FallBackToLibraryPlaylist();
        if (TheEngine().IsPlaying())
            TheEngine().Stop();
    }
    // Comes after the change of the active playlist: when the removed one was both active and
    // focused, the focus goes to the library playlist and not back to the removed id.
    if (id == mFocusedPlaylistId) {
        mFocusedPlaylistId = mActivePlaylistId;
        Fire(FocusedPlaylistChange, mActivePlaylistId, -1);
    }
    TheLibrary().DeletePlaylist(id);
    // The id is no longer active here, so this only drops the cached copy and does not fall back a
    // second time.
    UnloadPlaylist(id);
    ForgetPlaylistKeys(id);
    Fire(DeletePlaylist, id, -1);
}

void PlaylistManager::ForgetPlaylistKeys(int id)
{
    for (auto key = mPlaylistKeys.begin(); key != mPlaylistKeys.end();) {
        // The erase returns the next position, so the iterator moves on by itself only when
        // nothing was erased.
        if (key->second == id)
            key = mPlaylistKeys.erase(key);
        else
            ++key;
    }
}

// Loads the playlist when it is not cached, so even this question may read the library.
bool PlaylistManager::PlaylistHasFlag(int id, unsigned bits)
{
    API::IPlaylist* playlist = GetPlaylistInterface(id);
    return playlist != nullptr && playlist->HasFlags(bits);
}

// ---- active, focused, visible -------------------------------------------------------------

void PlaylistManager::SetActivePlaylist(int id)
{
    Playlist* playlist = FindLoadedPlaylist(id);
    if (playlist == nullptr || id == mActivePlaylistId)
        return;
    // Asked while mActivePlaylist is still the old playlist, whose entry must lose its mark; the
    // new playlist starts without a current entry.
    mPreviousIndex = GetCurrentIndex();
    if (mPreviousIndex != -1) {
        mActivePlaylist->GetEntries()[static_cast<size_t>(mPreviousIndex)].SetCurrent(false);
        Fire(UpdatePlaylistItem, mActivePlaylistId, mPreviousIndex);
    }
    mActivePlaylist = playlist;
    mActivePlaylistId = id;
    mCurrentIndex = -1;
    mPreviousIndex = -1;
    Fire(ActivePlaylistChange, id, -1);
    Fire(QueueStateChange, id, -1);
}

void PlaylistManager::SetFocusedPlaylist(int id)
{
    mFocusedPlaylistId = id;
    Fire(FocusedPlaylistChange, id, -1);
}

void PlaylistManager::SetPlaylistsVisible(bool shown)
{
    mPlaylistsVisible = shown;
    Fire(PlaylistVisibilityChange, mFocusedPlaylistId, -1);
}

// ---- current entry and entries ------------------------------------------------------------

int PlaylistManager::GetCurrentIndex() const
{
    // Works from the marks on the entries and not from mCurrentIndex, which a sort or reload
    // leaves behind.
    if (mActivePlaylist == nullptr)
        return -1;
    const std::vector<PlaylistItem>& entries = mActivePlaylist->GetEntries();
    // At most one entry carries the mark: where it was last found is looked at
    // first, as sorting, shuffling and reloading may have moved it.
    if (mCurrentHint >= 0 && static_cast<size_t>(mCurrentHint) < entries.size() &&
        entries[static_cast<size_t>(mCurrentHint)].IsCurrent())
        return mCurrentHint;
    for (size_t index = 0; index < entries.size(); ++index) {
        if (entries[index].IsCurrent()) {
            mCurrentHint = static_cast<int>(index);
            return mCurrentHint;
        }
    }
    return -1;
}

// The pointer leads into the playlist's list of entries, so it must not be kept across a reload,
// sort or shuffle.
PlaylistItem* PlaylistManager::GetCurrentItem()
{
    const int index = GetCurrentIndex();
    return index < 0 ? nullptr : &mActivePlaylist->GetEntries()[static_cast<size_t>(index)];
}

bool PlaylistManager::GetCurrentItemOut(PlaylistItem*& out)
{
    out = GetCurrentItem();
    return out != nullptr;
}

void PlaylistManager::SetCurrentIndex(int index)
{
    // The old mark is removed before the new one is set, which keeps at most one entry current.
    mPreviousIndex = GetCurrentIndex();
    if (mPreviousIndex != -1) {
        mActivePlaylist->GetEntries()[static_cast<size_t>(mPreviousIndex)].SetCurrent(false);
        Fire(UpdatePlaylistItem, mActivePlaylistId, mPreviousIndex);
    }
    mCurrentIndex = index;
    // May load an unloaded library playlist again, which is why the member is not read directly.
    Playlist* active = ActivePlaylist();
    if (index != -1 && active != nullptr && index >= 0 && index < active->GetItemCount()) {
        active->GetEntries()[static_cast<size_t>(index)].SetCurrent(true);
        mCurrentHint = index;
        Fire(UpdatePlaylistItem, mActivePlaylistId, index);
    }
    // Fired in every case, also with -1, which leaves the playlist without a current entry.
    Fire(QueueStateChange, mActivePlaylistId, index);
}

// Ignores an index outside the active playlist. The flag is kept by ReloadPlaylistRows but lost
// when the playlist is loaded anew.
void PlaylistManager::MarkItemUnavailable(int index)
{
    if (mActivePlaylist == nullptr || index < 0 || index >= mActivePlaylist->GetItemCount())
        return;
    mActivePlaylist->GetEntries()[static_cast<size_t>(index)].SetAvailable(false);
    Fire(UpdatePlaylistItem, mActivePlaylistId, index);
}

bool PlaylistManager::GetItem(int id, int index, PlaylistItem*& out)
{
    out = GetItemAt(id, index);
    return out != nullptr;
}

// The index counts all entries, those hidden by a filter included. Loads the playlist when needed
// and gives null for an index out of range.
PlaylistItem* PlaylistManager::GetItemAt(int id, int index)
{
    Playlist& playlist = Loaded(id);
    if (index < 0 || index >= playlist.GetItemCount())
        return nullptr;
    return &playlist.GetEntries()[static_cast<size_t>(index)];
}

// Gives 0 while no playlist is held, without loading the library playlist as ActivePlaylist would.
int PlaylistManager::GetVisibleItemCount() const
{
    return mActivePlaylist == nullptr ? 0 : CountVisible(*mActivePlaylist);
}

// Without a current entry both outputs keep the values they had, so the caller has to look at the
// result first.
bool PlaylistManager::GetCurrentEntry(std::wstring& location, bool& isProtected)
{
    PlaylistItem* current = GetCurrentItem();
    if (current == nullptr)
        return false;
    location = current->GetMeta(Column::SONG_LOCATION);
    isProtected = ReadDecimal(current->GetMeta(Column::SONG_PROTECTED)) != 0;
    return true;
}

}  // namespace Sonvia::Services
