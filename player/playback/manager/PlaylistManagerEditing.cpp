// The playlist manager: adding and removing entries and songs, song metadata
// and Echoverse pairing. Each operation changes the library first, then
// reloads the cached playlists it touched and announces them.
#include "manager/PlaylistManager.h"

#include "engine/MetaEventArgs.h"
#include "helpers/DecimalText.h"
#include "helpers/RemoteTest.h"
#include "manager/PlaylistHost.h"
#include "model/PlaylistViewColumn.h"

#include "Library.h"
#include "LibrarySession.h"
#include "WebLocation.h"

#include <algorithm>

namespace Sonvia::Services {
namespace {

namespace Column = PlaylistViewColumn;

bool Contains(const std::vector<int>& ids, int id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Entry columns hold text, so ids such as SONG_ID and SKIN_ID are parsed back into numbers here
// before they go to the library.
int NumberOf(PlaylistItem& entry, int column)
{
    return static_cast<int>(ReadDecimal(entry.GetMeta(column)));
}

// The statements of one change in one transaction: a commit for each would
// cost far more than the statements themselves.
template <class Work>
void InOneTransaction(Library& library, Work&& work)
{
    // Inside an open transaction the work simply joins it: the commit, or the rollback after an
    // exception, is left to whoever began it. The all-or-nothing promise then covers that caller's
    // whole transaction.
    if (library.IsInTransaction()) {
        work();
        return;
    }
    library.BeginTransaction();
    try {
        work();
        library.CommitTransaction();
    } catch (...) {
        // Reached when either the work or the commit itself throws. The exception goes on to the
        // caller, so code after InOneTransaction does not run for a change that was undone.
        library.RollbackTransaction();
        throw;
    }
}

// The value under key, "" when absent (the record is left as it is).
std::wstring ValueOf(const API::MetaMap& record, API::Metadata_Type key)
{
    const auto found = record.find(key);
    return found == record.end() ? std::wstring() : found->second;
}

}  // namespace

// Empty when no entry is current. The removal methods test for that first, so that an entry with
// an empty location is not taken for the playing song.
std::wstring PlaylistManager::CurrentSongLocation()
{
    PlaylistItem* current = GetCurrentItem();
    return current != nullptr ? current->GetMeta(Column::SONG_LOCATION) : std::wstring();
}

// Clearing the index along with stopping the engine matters to RemoveEntries, which reads an index
// of -1 as "already stopped" and does not stop a second time.
void PlaylistManager::StopCurrent()
{
    TheEngine().Stop();
    SetCurrentIndex(-1);
}

// Gives the song's id, or 0 for a record without a location. Callers append an entry only for ids
// above 0, so one bad record is skipped while the rest of the list goes in.
int PlaylistManager::AddSongRecord(API::MetaMap& record, bool intoLibraryPlaylist)
{
    // A record without a location (a gap in a PLS file) names no song.
    const std::wstring location = ValueOf(record, API::LOCATION);
    if (location.empty())
        return 0;
    return TheLibrary().AddSong(location, record, intoLibraryPlaylist);
}

// ---- song metadata ------------------------------------------------------------------------

void PlaylistManager::UpdateSongMetadata(const std::wstring& location, API::MetaMap& metadata)
{
    // Writes the metadata to the library, then refreshes the active playlist and after it the
    // other playlists that hold the song. When the library reports no update, nothing is reloaded
    // or announced.
    Library& library = TheLibrary();
    const int current = GetCurrentIndex();
    // The playing entry is remembered by id, and only if it plays this very song. The reload below
    // may sort the list anew, after which its old index could mean another entry.
    int entryId = -1;
    if (current != -1) {
        PlaylistItem* entry = GetCurrentItem();
        if (sonvia::SameLocation(entry->GetMeta(Column::SONG_LOCATION), location))
            entryId = entry->GetEntryId();
    }
    if (!library.UpdateSong(location, metadata))
        return;

    const int activeId = mActivePlaylistId;
    ReloadPlaylist(activeId);
    const int position = entryId >= 0 ? FindEntry(activeId, entryId) : -1;
    // With the song playing at index 3, finding its entry at 3 again means one row changed and a
    // single item event is enough. If the new title sorts it to 5, the rows between have shifted
    // too, so the whole playlist is announced.
    if (position == current) {
        if (entryId >= 1)
            Fire(UpdatePlaylistItem, activeId, position);
    } else {
        Fire(UpdatePlaylist, activeId, -1);
    }

    std::vector<int> holders;
    library.GetPlaylistsWithSong(library.FindSongId(location, true), holders);
    for (int id : holders) {
        // The active playlist was reloaded and dealt with above.
        if (id == activeId)
            continue;
        ReloadPlaylist(id);
        Fire(UpdatePlaylist, id, -1);
    }
}

void PlaylistManager::OnUpdateMeta(MetaEventArgs* args)
{
    if (args == nullptr)
        return;
    // A copy, because UpdateSongMetadata takes a map it may change, while the event's arguments
    // belong to the sender.
    API::MetaMap metadata(args->Metadata);
    Library& library = TheLibrary();
    LibrarySession session(library);
    if (!args->Location.empty())
        UpdateSongMetadata(args->Location, metadata);
}

// ---- adding -------------------------------------------------------------------------------

int PlaylistManager::AppendSong(int playlistId, API::MetaMap& metadata)
{
    // Returns the new entry's position, not its id. It is looked up after the reload, since the
    // playlist's order decides where the entry lands, which need not be the end.
    Library& library = TheLibrary();
    int entryId = -1;
    {
        LibrarySession session(library);
        const int songId = AddSongRecord(metadata, false);
        if (songId > 0)
            entryId = library.AppendPlaylistEntry(playlistId, songId, 0);
        ReloadPlaylist(playlistId);
    }
    Fire(UpdatePlaylist, playlistId, -1);
    return FindEntry(playlistId, entryId);
}

void PlaylistManager::FillPlaylist(int playlistId, std::vector<API::MetaMap>& entries, bool clearFirst)
{
    // The old entries go through RemoveAllEntries, so songs that only this playlist held leave the
    // library too, and the playing song is stopped if it is among them. The cached copy is then
    // dropped before the new entries are written.
    if (clearFirst) {
        RemoveAllEntries(playlistId);
        UnloadPlaylist(playlistId);
    }
    Library& library = TheLibrary();
    {
        LibrarySession session(library);
        InOneTransaction(library, [&] {
            for (API::MetaMap& record : entries) {
                const int songId = AddSongRecord(record, false);
                int skinId = -1;
                if (!ValueOf(record, API::SKIN_UUID).empty())
                    skinId = mHost.AddSkinFromMetadata(record);
                // An entry without an Echoverse is stored with skin id 0. The -1 used here for
                // "none" must not reach the library.
                if (songId > 0)
                    library.AppendPlaylistEntry(playlistId, songId, skinId == -1 ? 0 : skinId);
            }
        });
        ReloadPlaylist(playlistId);
    }
    Fire(UpdatePlaylist, playlistId, -1);
}

// Each pair is a song id and the skin id for its entry. The songs are already in the library's
// records, so only playlist entries are written here.
void PlaylistManager::AddSongs(int playlistId, const std::vector<std::pair<int, int>>& songs)
{
    Library& library = TheLibrary();
    bool libraryChanged = false;
    {
        LibrarySession session(library);
        for (const auto& [songId, skinId] : songs) {
            std::vector<int> holders;
            // Asked again for every pair, so a song listed twice sees the library entry made for
            // its first pair and joins the library playlist once.
            library.GetPlaylistsWithSong(songId, holders);
            // A song only the web playlist holds joins the library.
            if (Contains(holders, WebPlaylistId) && !Contains(holders, LibraryPlaylistId)) {
                library.AppendPlaylistEntry(LibraryPlaylistId, songId, skinId);
                libraryChanged = true;
            }
            // When the target is the library playlist itself, the step above has already made the
            // entry, and a second append would list the song twice. For a target of 7, a song only
            // the web playlist holds gets two entries, one in the library playlist and one in 7.
            if (playlistId != LibraryPlaylistId)
                library.AppendPlaylistEntry(playlistId, songId, skinId);
        }
    }
    ReloadPlaylist(playlistId);
    Fire(UpdatePlaylist, playlistId, -1);
    if (libraryChanged) {
        ReloadPlaylist(LibraryPlaylistId);
        Fire(UpdatePlaylist, LibraryPlaylistId, -1);
    }
}

// Writing and announcing are separate steps: if the write throws, the announcement is skipped and
// listeners never hear of a playlist that was rolled back. An empty list of entries is allowed and
// gives an empty playlist.
int PlaylistManager::CreatePlaylistFromEntries(std::vector<API::MetaMap>& entries, const std::wstring& name,
                                               const std::wstring& referrer)
{
    const int id = WritePlaylistFromEntries(entries, name, referrer);
    AnnounceNewPlaylist(id);
    return id;
}

int PlaylistManager::WritePlaylistFromEntries(std::vector<API::MetaMap>& entries, const std::wstring& name,
                                              const std::wstring& referrer)
{
    Library& library = TheLibrary();
    int id = 0;
    // All of it or none: a failed song would leave an empty playlist.
    InOneTransaction(library, [&] {
        id = library.CreatePlaylist(name);
        LibrarySession session(library);
        for (API::MetaMap& record : entries) {
            // Every record gets the same referrer, even an empty one, in place of its own. This
            // changes the caller's records.
            record[API::REFERRER] = referrer;
            // Passing true asks for the song to join the library playlist as well, which is why
            // AnnounceNewPlaylist reloads that playlist too.
            const int songId = AddSongRecord(record, true);
            int skinId = -1;
            // Either a UUID or a location is enough here, whereas FillPlaylist looks only at the
            // UUID.
            if (!ValueOf(record, API::SKIN_UUID).empty() || !ValueOf(record, API::SKIN_LOCATION).empty())
                skinId = mHost.AddSkinFromMetadata(record);
            if (songId > 0)
                library.AppendPlaylistEntry(id, songId, skinId == -1 ? 0 : skinId);
        }
    });
    return id;
}

// To be called once the entries are written. The playlist is loaded before any event goes out, and
// the change to the list of playlists comes last, when both affected playlists are up to date in
// the cache.
void PlaylistManager::AnnounceNewPlaylist(int id)
{
    LoadPlaylist(id);
    Fire(UpdatePlaylist, id, -1);
    if (id != LibraryPlaylistId) {
        ReloadPlaylist(LibraryPlaylistId);
        Fire(UpdatePlaylist, LibraryPlaylistId, -1);
    }
    Fire(PlaylistListChange, id, -1);
}

// ---- Echoverse pairing ----------------------------------------------------------------------

void PlaylistManager::SetEntrySkin(int playlistId, int index, int skinId)
{
    // Pairs an entry with an Echoverse in the cache and the library. For the playing entry the
    // host first checks for unsaved changes. A cancelled check does not stop the pairing; it only
    // keeps the new Echoverse from being loaded now.
    Library& library = TheLibrary();
    int loadedId = -1;
    {
        LibrarySession session(library);
        loadedId = library.FindSkinId(mHost.GetCurrentSkinLocation());
    }
    const bool isLoaded = loadedId == skinId;
    const int cancelled =
        playlistId == mActivePlaylistId && index == GetCurrentIndex() ? mHost.CheckForChanges() : 0;
    if (isLoaded && cancelled == 0) {
        // Saving may have given the loaded Echoverse a new location.
        LibrarySession session(library);
        skinId = library.FindSkinId(mHost.GetCurrentSkinLocation());
    }

    Playlist& playlist = Loaded(playlistId);
    if (index < 0 || index >= playlist.GetItemCount())
        return;
    PlaylistItem& entry = playlist.GetEntries()[static_cast<size_t>(index)];
    const int entryId = entry.GetEntryId();
    std::wstring location;
    std::wstring name;
    // An id of 0 or less removes the pairing: name and location stay empty and are set on the
    // entry that way.
    if (skinId > 0) {
        LibrarySession session(library);
        location = library.GetSkinLocation(skinId);
        name = library.GetSkinName(location);
    }
    entry.SetSkin(skinId, name, location);
    library.SetPlaylistEntrySkin(entryId, skinId);

    // The playing entry shows its new Echoverse at once (found by its mark:
    // a sort since it began to play may have moved it).
    if (skinId > 0 && playlistId == mActivePlaylistId && index == GetCurrentIndex() && cancelled == 0 && !isLoaded)
        LoadEntrySkin(location);

    ReloadPlaylist(playlistId);
    // The entry is found by id because the reload may have moved it, for instance when the list is
    // sorted by Echoverse. Only if it kept its index does an event for one row suffice.
    if (FindEntry(playlistId, entryId) == index)
        Fire(UpdatePlaylistItem, playlistId, index);
    else
        Fire(UpdatePlaylist, playlistId, -1);
}

// Pairs the entry with the Echoverse now on show. SetEntrySkin recognises it as the loaded one, so
// it looks the id up again after a possible save and does not load it a second time.
void PlaylistManager::AssignCurrentSkin(int playlistId, int index)
{
    Library& library = TheLibrary();
    int skinId = -1;
    {
        LibrarySession session(library);
        skinId = library.FindSkinId(mHost.GetCurrentSkinLocation());
    }
    SetEntrySkin(playlistId, index, skinId);
}

void PlaylistManager::AssignCurrentSkinToCurrentEntry()
{
    // The marked entry, wherever a sort or shuffle has put it.
    const int current = GetCurrentIndex();
    if (current != -1)
        AssignCurrentSkin(mActivePlaylistId, current);
}

// ---- removing -------------------------------------------------------------------------------

void PlaylistManager::RemoveEntries(int playlistId, const std::vector<int>& indexes, bool deleteSongs)
{
    Library& library = TheLibrary();
    LibrarySession session(library);
    // The cached playlist is not reloaded until the loop has ended. All indexes therefore refer to
    // the positions the caller saw, and removing 0, 1 and 2 in that order needs no correction for
    // entries already gone.
    Playlist& playlist = Loaded(playlistId);
    std::vector<int> touched{playlistId};
    // The playlist the songs are taken from keeps nothing of them, even one
    // whose songs other playlists may not delete.
    std::vector<int> keep;
    for (int id : mKeptPlaylistIds) {
        if (id != playlistId)
            keep.push_back(id);
    }

    for (int index : indexes) {
        // Read anew for each index, since an earlier round may have stopped playback and left no
        // current song.
        const std::wstring current = CurrentSongLocation();
        if (index < 0 || index >= playlist.GetItemCount())
            continue;
        PlaylistItem& entry = playlist.GetEntries()[static_cast<size_t>(index)];
        const std::wstring location = entry.GetMeta(Column::SONG_LOCATION);
        // Compared by location, not by index, so another entry of the playing song counts as well.
        // In a playlist that is not active this alone stops nothing; playback ends only if the
        // song itself is deleted further down.
        const bool isCurrentSong = !current.empty() && location == current;
        if (isCurrentSong && playlistId == mActivePlaylistId)
            StopCurrent();

        if (playlistId == LibraryPlaylistId || deleteSongs) {
            // The song leaves the library, unless a kept playlist holds it.
            const int songId = NumberOf(entry, Column::SONG_ID);
            std::vector<int> holders;
            // The holders must be read before the song is taken out of the playlists. With keep =
            // {4}, a song held by 1, 4 and 7 stays in the library, while one held by 1 and 7 is
            // deleted.
            library.GetPlaylistsWithSong(songId, holders);
            const bool kept =
                std::any_of(keep.begin(), keep.end(), [&holders](int id) { return Contains(holders, id); });
            std::vector<int> changed;
            library.RemoveSongFromOtherPlaylists(songId, &keep, changed);
            for (int id : changed) {
                if (!Contains(touched, id))
                    touched.push_back(id);
            }
            if (!kept) {
                if (isCurrentSong && GetCurrentIndex() != -1)
                    StopCurrent();
                library.DeleteSong(songId);
            }
        } else {
            // Only this entry goes. The song stays in the library and in its other playlists.
            library.DeletePlaylistEntry(entry.GetEntryId());
        }
    }

    // Each touched playlist is reloaded and announced once, however many songs it lost. The play
    // indexes are compacted before the reload so that the cache picks up the result.
    for (int id : touched) {
        library.CompactPlayIndexes(id);
        ReloadPlaylist(id);
        Fire(UpdatePlaylist, id, -1);
    }
}

void PlaylistManager::RemoveAllEntries(int playlistId)
{
    // From here on the playlist counts as kept: when RemoveEntries works on another playlist, it
    // does not delete songs that this one holds.
    if (!std::count(mKeptPlaylistIds.begin(), mKeptPlaylistIds.end(), playlistId))
        mKeptPlaylistIds.push_back(playlistId);
    Library& library = TheLibrary();
    std::vector<std::wstring> webSkins;
    std::vector<int> remaining;
    bool songsDeleted = false;
    {
        LibrarySession session(library);
        Playlist& playlist = Loaded(playlistId);
        std::vector<PlaylistItem>& entries = playlist.GetEntries();
        InOneTransaction(library, [&] {
            for (size_t index = 0; index < entries.size(); ++index) {
                PlaylistItem& entry = entries[index];
                const std::wstring skinLocation = entry.GetMeta(Column::SKIN_LOCATION);
                // Web Echoverses with a single user are collected before any entry is removed,
                // while the library can still tell who uses them. Each location is noted once,
                // though several entries may share it.
                if (IsWebLocation(skinLocation) &&
                    std::find(webSkins.begin(), webSkins.end(), skinLocation) == webSkins.end()) {
                    std::vector<int> users;
                    library.GetPlaylistsWithSkin(NumberOf(entry, Column::SKIN_ID), users);
                    if (users.size() == 1)
                        webSkins.push_back(skinLocation);
                }
                const int songId = NumberOf(entry, Column::SONG_ID);
                std::vector<int> holders;
                library.GetPlaylistsWithSong(songId, holders);
                // A single holder means that no other playlist needs the song, so it is deleted
                // outright. Entries of shared songs are left for RemoveEntries: if songs 1 and 3
                // of 0 to 3 are shared, 0 and 2 are deleted here and remaining is {1, 3}.
                if (holders.size() == 1) {
                    const std::wstring current = CurrentSongLocation();
                    if (!current.empty() && entry.GetMeta(Column::SONG_LOCATION) == current)
                        StopCurrent();
                    library.DeleteSong(songId);
                    library.RemoveSongFromPlaylists(songId);
                    songsDeleted = true;
                } else {
                    remaining.push_back(static_cast<int>(index));
                }
            }
        });
    }
    // The positions still fit because the cache has not been reloaded since they were noted.
    // RemoveEntries reloads and announces the playlist itself, so the other branch does this only
    // when every song was deleted above.
    if (!remaining.empty()) {
        RemoveEntries(playlistId, remaining, false);
    } else if (songsDeleted) {
        ReloadPlaylist(playlistId);
        Fire(UpdatePlaylist, playlistId, -1);
    }
    // Last, when the entries that used these Echoverses are gone.
    for (const std::wstring& location : webSkins)
        mHost.RemoveSkin(location);
}

// Unlike RemoveAllEntries, this neither stops the playing song nor removes Echoverses.
void PlaylistManager::ClearPlaylistEntries(int playlistId)
{
    TheLibrary().ClearPlaylist(playlistId);
    ReloadPlaylist(playlistId);
    Fire(UpdatePlaylist, playlistId, -1);
}

void PlaylistManager::RemoveStreamingEntries(const std::wstring& skinLocation)
{
    const int id = FindPlaylistIdByName(StreamingPlaylistName);
    if (id == -1)
        return;
    Playlist& playlist = Loaded(id);
    // Positions are gathered first and removed in one call, because RemoveEntries reloads the
    // playlist and would shift the rows under this loop.
    std::vector<int> positions;
    std::vector<PlaylistItem>& entries = playlist.GetEntries();
    for (size_t index = 0; index < entries.size(); ++index) {
        if (entries[index].GetMeta(Column::SKIN_LOCATION) == skinLocation)
            positions.push_back(static_cast<int>(index));
    }
    RemoveEntries(id, positions, false);
}

void PlaylistManager::DeletePlaylistAndSongs(int playlistId)
{
    // The library playlist is never deleted.
    if (playlistId == LibraryPlaylistId)
        return;
    Playlist& playlist = Loaded(playlistId);
    std::vector<int> all(static_cast<size_t>(playlist.GetItemCount()));
    for (size_t index = 0; index < all.size(); ++index)
        all[index] = static_cast<int>(index);
    // Done while the playlist still exists, as RemoveEntries works from its loaded entries. Songs
    // that another kept playlist holds survive.
    RemoveEntries(playlistId, all, true);
    // The active playlist must change before the deletion, or the player would be left pointing at
    // a playlist that no longer exists. The event comes last, after library, cache and keys have
    // let go of the id.
    if (playlistId == mActivePlaylistId)
        FallBackToLibraryPlaylist();
    TheLibrary().DeletePlaylist(playlistId);
    UnloadPlaylist(playlistId);
    ForgetPlaylistKeys(playlistId);
    Fire(DeletePlaylist, playlistId, -1);
}

}  // namespace Sonvia::Services
