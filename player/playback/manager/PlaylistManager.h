#pragma once

#include "api/ICommandGroup.h"
#include "api/IEventHandler.h"
#include "api/IPlaylistManager.h"
#include "api/IService.h"
#include "api/ITransport.h"
#include "engine/Engine.h"
#include "events/SnEvent.h"
#include "formats/PlaylistHeader.h"
#include "formats/PlaylistReadLimits.h"
#include "manager/PlayChoices.h"
#include "manager/PlaylistsBeingBuilt.h"
#include "metadata/MetaMap.h"
#include "model/Playlist.h"
#include "model/PlaylistOwner.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Sonvia::IO {
class PackageManifest;
struct ReadWatch;
class ZipContainer;
}

namespace Sonvia::Helpers {
class JobProgress;
}

namespace Sonvia::Services {

class Library;
class ListImport;
class ListImportQueue;
class PackageInstall;
class MessageEventArgs;
class PlaylistFilterJob;
class PlaylistSortJob;
class MetaEventArgs;
class PlaylistHost;

// The service that keeps the playlists in memory and decides what plays
// ("Queue Manager"): a cache of loaded playlists read from the library, the
// active playlist (played from) and the focused one (shown), the current
// entry, playing with next and previous, shuffle and repeat, sorting and
// moving entries, editing playlists, bringing in files, web locations and
// playlist files, writing and installing playlist packages, and the command
// group "qm" of web pages. Every change is announced through its events, fired
// at once on the calling thread with QueueEventArgs (playlist id, entry index
// or -1).
//
// GUI thread only. The library and the engine service must exist from
// Initialize on. Library errors (CppSQLite3Exception) and the engine
// service's AudioException pass to the caller, except where a song that
// ends moves on by itself: entries that fail then are marked unavailable and
// passed over.
//
// Special playlists: -2 the whole library (always loaded, never deleted), -3
// the web playlist, -4 the streamed entries ("Streaming Echoverses").
class PlaylistManager : public API::IService,
                        public API::ITransport,
                        public ICommandGroup,
                        public API::IPlaylistManager,
                        public PlaylistOwner {
public:
    static constexpr int LibraryPlaylistId = -2;
    static constexpr int WebPlaylistId = -3;
    static constexpr int StreamingPlaylistId = -4;
    static constexpr const wchar_t* StreamingPlaylistName = L"Streaming Echoverses";

    explicit PlaylistManager(PlaylistHost& host);
    ~PlaylistManager() override;
    PlaylistManager(const PlaylistManager&) = delete;
    PlaylistManager& operator=(const PlaylistManager&) = delete;

    // ---- IService -----------------------------------------------------------------
    // Subscribes to the engine, import and Echoverse events, loads the library
    // playlist sorted by song name and makes it active and focused.
    void Initialize() override;
    // Destroys the cached playlists; the subscriptions stay.
    void Close() override;
    const char* GetName() override { return "Queue Manager"; }

    // ---- ITransport ---------------------------------------------------------------
    void Play() override;
    void Pause() override;
    void Stop() override;
    bool IsPlaying() override;
    bool IsPaused() override;
    void Next() override;
    void Previous() override;
    void SetVolume(int value) override;
    int GetVolume() override;

    // ---- ICommandGroup: "qm" ------------------------------------------------------
    // The positional form executes nothing.
    bool ExecuteCommand(const std::wstring& command, const std::vector<std::wstring>& arguments) override;
    // Commands of web pages and "sns://" links (every key read is added to the
    // map, empty when the caller gave none):
    //   "package" {baseUrl, referrer}: brings the playlist package at the
    //     http, https or ftp address into the Echoverses folder (a copy already
    //     there is used; else it is fetched away from the GUI thread), installs
    //     it once it is in, and shows the library task and plays the new
    //     playlist unless the user chose something after it (TakeChoice).
    //     "returnValue" is the package's path when it lay there already (its
    //     install is then under way).
    //     What fails (the fetch, with its address and why, or the install) is
    //     told to the user; a refused address shows "Failed to Load Package:
    //     <baseUrl>".
    //   "plview" {baseUrl, id, type}: focuses the web playlist, shows the home
    //     task and asks for the http or https page through ViewOnlinePlaylist.
    //   "pladd" {baseUrl, id, type}: imports the playlist file at the address
    //     as a new playlist (an empty one when it cannot be had, the user told
    //     why), then, once it is in, shows the page of the online playlist
    //     "id" as "plview" does.
    // "plview" and "pladd" set "returnValue" to "". True for these three
    // commands whatever happened; false, changing nothing, for any other name.
    bool ExecuteCommand(const std::wstring& command, std::map<std::wstring, std::wstring>& parameters) override;

    // ---- IPlaylistManager ---------------------------------------------------------
    API::IPlaylist* OpenPlaylist(const char* name, const char* key) override;
    API::IPlaylist* NewPlaylistInterface(const char* name, const char* key) override;
    API::IPlaylist* GetPlaylistInterface(int id) override;

    SONVIA_RESERVED_SLOTS

    // ---- cache ----------------------------------------------------------------------
    // Reads the playlist's rows into a new cached playlist (all entries visible).
    Playlist* LoadPlaylist(int id);
    // The cached playlist (loaded when absent) as it is: a search applied to
    // it stays on.
    Playlist* GetPlaylist(int id);
    // The same with the search filter applied: an entry stays visible when
    // its title, artist, album or Echoverse name matches "*filter*" ("*" and
    // "?" are wildcards), letter case ignored; an empty filter shows all.
    Playlist* GetPlaylist(int id, const std::wstring& filter);
    // Null when not cached; never loads.
    Playlist* FindLoadedPlaylist(int id) const;
    void UnloadPlaylist(int id);
    // Reads the rows again into the same object, keeping each entry's visible,
    // available and current state, and the sort order (or, when shuffled, the
    // order of the entries that remain, new ones after them). Fires nothing.
    Playlist* ReloadPlaylist(int id) override;
    // Every cached playlist reloaded, in id order, each announced.
    void OnImportDone();
    void OnSkinRemoved();

    // ---- playlist list and names ---------------------------------------------------
    // (name, id) of every playlist: the special ones first, then by id. Appends
    // to out (special ones at its front); the size of out. A playlist an
    // install is still building is not among them.
    int GetPlaylists(std::vector<std::pair<std::wstring, int>>& out);
    std::wstring GetPlaylistName(int id) override;
    // The first playlist of exactly that name; -1 when none.
    int FindPlaylistIdByName(const std::wstring& name);
    // Attaches a key; a pair already there changes nothing.
    void MapPlaylistKey(const std::wstring& key, int id);
    // The first key (in key order) of the playlist; "" when none.
    std::wstring GetPlaylistKey(int id) const;

    // ---- creating, renaming, removing -------------------------------------------------
    // A new playlist row, loaded; its id (-1 when the library made none). No event.
    int CreatePlaylist(const std::wstring& name);
    // CreatePlaylist, then its songs are its own (kept when other playlists
    // delete them, deleted with it) and PlaylistListChange.
    int NewPlaylist(const std::wstring& name);
    void RenamePlaylist(int id, const std::wstring& name) override;
    // Deletes the playlist (never -2); the library playlist takes over as
    // active and focused playlist where needed.
    void RemovePlaylist(int id);
    bool PlaylistHasFlag(int id, unsigned bits);
    bool CanDeletePlaylist(int id) { return PlaylistHasFlag(id, Playlist::Deletable); }
    bool CanRemoveSongs(int id) { return PlaylistHasFlag(id, Playlist::SongsRemovable); }

    // ---- active, focused, visible ----------------------------------------------------
    // Only a cached playlist becomes active; the current entry is cleared.
    void SetActivePlaylist(int id);
    // Fires also when unchanged.
    void SetFocusedPlaylist(int id);
    void SetPlaylistsVisible(bool shown);
    int GetActivePlaylistId() const { return mActivePlaylistId; }
    int GetFocusedPlaylistId() const { return mFocusedPlaylistId; }
    bool ArePlaylistsVisible() const { return mPlaylistsVisible; }

    // ---- current entry and entries ------------------------------------------------------
    // The marked entry of the active playlist; -1 when none.
    int GetCurrentIndex() const;
    PlaylistItem* GetCurrentItem();
    bool GetCurrentItemOut(PlaylistItem*& out);
    // Moves the mark (an index of the active playlist, or -1 for none).
    void SetCurrentIndex(int index);
    void MarkItemUnavailable(int index);
    bool GetItem(int id, int index, PlaylistItem*& out);
    PlaylistItem* GetItemAt(int id, int index) override;
    int GetVisibleItemCount() const;
    // The current entry's location and whether its song is protected, for the
    // engine service; false when nothing is current.
    bool GetCurrentEntry(std::wstring& location, bool& isProtected);

    // ---- playing ------------------------------------------------------------------------
    // The user's Play: plays the current entry (the first playable one when
    // none is current), with its Echoverse (or the one chosen for a song
    // without) when asked.
    void PlayCurrentEntry(bool withSkin);
    // The user picked an entry: its playlist becomes active and it plays, also
    // when it failed before.
    void PlayEntry(int playlistId, int index, bool withSkin);

    // The user's choices of what plays (PlayChoices). An open, a song picked,
    // Play, Next, Previous and Stop are each a choice; what waits for
    // something to come in before it plays (a list from the web, a page's
    // streams) takes a choice of its own when the user makes it, with
    // ChooseLater, and once in plays only when TakeChoice says so: never
    // over what the user chose after it.
    unsigned ChooseLater() { return mChoices.MakeLater(); }
    // A choice made where the manager does not see it (the play bar's resume,
    // the scene's Play and Stop), holding at once.
    void ChooseNow();
    bool TakeChoice(unsigned choice);
    // PlayEntry for what came in for `choice` (TakeChoice); false, playing
    // nothing, when the user chose something after it.
    bool PlayChosenEntry(unsigned choice, int playlistId, int index, bool withSkin);
    // Echoverses (PlayChoices): the Echoverse manager tells of each one
    // shown, asks for one that comes in later (part of the holding choice
    // when asked for with the entry that plays) and loads it once in only
    // when TakeEchoverse says so.
    void ShowEchoverse() { mChoices.ShowEchoverse(); }
    unsigned GetEchoversesShown() const { return mChoices.Shown(); }
    PlayChoices::Echoverse AskEchoverse() { return mChoices.AskEchoverse(mLoadingEntrySkin); }
    bool TakeEchoverse(const PlayChoices::Echoverse& echoverse) { return mChoices.TakeEchoverse(echoverse); }
    void OnLoadResult(MessageEventArgs* args);
    // A song ended: the next playable entry plays; entries that fail to load
    // are marked unavailable and passed over.
    void OnLoadNext();
    void Shuffle(int playlistId);
    void SetShuffle(int playlistId, bool on);
    bool IsShuffled(int playlistId) const;
    // 0 off, any other value on.
    void SetRepeatMode(int playlistId, int value);
    int GetRepeatMode(int playlistId) const;

    // ---- ordering -----------------------------------------------------------------------
    // Only a loaded playlist; the last key is the primary one.
    void SortPlaylist(int playlistId, const std::vector<int>& columns, bool ascending, bool notify);
    void SortPlaylistByColumn(int playlistId, int column, bool ascending, bool notify);
    int GetSortColumn(int playlistId) const;
    void GetSortOrder(int playlistId, int& column, bool& ascending) const;
    // The same sort with its order found by a worker (PlaylistSortJob::Run):
    // PrepareSort takes what the keys need of a loaded playlist (null when it
    // is not loaded); FinishSort then does what SortPlaylist does, unless the
    // playlist's entries changed meanwhile (false: nothing changed).
    std::unique_ptr<PlaylistSortJob> PrepareSort(int playlistId, const std::vector<int>& columns, bool ascending);
    bool FinishSort(int playlistId, PlaylistSortJob& job, bool notify);
    // The search filter of GetPlaylist with its matching done by a worker:
    // FinishFilter sets the entries' visible flags as GetPlaylist would,
    // unless the entries changed meanwhile (false: nothing changed).
    std::unique_ptr<PlaylistFilterJob> PrepareFilter(int playlistId, const std::wstring& filter);
    bool FinishFilter(int playlistId, PlaylistFilterJob& job);
    // Positions from..to get the play index of their place, in memory and in the library.
    void RenumberEntries(int playlistId, int from, int to);
    // The entries at the positions go, in their order, before the entry at
    // target (the entry count: at the end); nothing in a shuffled playlist.
    void MoveEntries(int playlistId, const std::vector<int>& indexes, int target);

    // ---- editing ------------------------------------------------------------------------
    // New tags of a song; the playlists holding it are reloaded and announced.
    void UpdateSongMetadata(const std::wstring& location, API::MetaMap& metadata);
    void OnUpdateMeta(MetaEventArgs* args);
    // A new song (not put into -2) and its entry at the end; the entry's
    // position, -1 when none was added.
    int AppendSong(int playlistId, API::MetaMap& metadata) override;
    // Pairs the entry with an Echoverse (0: none); a position outside the
    // playlist changes nothing.
    void SetEntrySkin(int playlistId, int index, int skinId);
    void RemoveEntrySkin(int playlistId, int index) { SetEntrySkin(playlistId, index, 0); }
    // Pairs the entry with the Echoverse loaded now.
    void AssignCurrentSkin(int playlistId, int index);
    void AssignCurrentSkinToCurrentEntry();
    // Positions as they are when the call begins. With deleteSongs, or from
    // -2, the songs leave the library unless a kept playlist holds them.
    void RemoveEntries(int playlistId, const std::vector<int>& indexes, bool deleteSongs) override;
    // Empties the playlist, deleting the songs no other playlist holds and the
    // web Echoverses only it used.
    void RemoveAllEntries(int playlistId) override;
    // Deletes the entries only.
    void ClearPlaylistEntries(int playlistId) override;
    // Songs (not put into -2) and their entries, paired by Echoverse UUID or location.
    void FillPlaylist(int playlistId, std::vector<API::MetaMap>& entries, bool clearFirst);
    // The streamed entries paired with that package.
    void RemoveStreamingEntries(const std::wstring& skinLocation);
    void DeletePlaylistAndSongs(int playlistId) override;
    // Existing songs with their Echoverse ids; a song only the web playlist
    // holds joins -2 as well.
    void AddSongs(int playlistId, const std::vector<std::pair<int, int>>& songs);
    // A new playlist of the records (songs also put into -2, each carrying the
    // referrer); its id.
    int CreatePlaylistFromEntries(std::vector<API::MetaMap>& entries, const std::wstring& name,
                                  const std::wstring& referrer);

    // ---- outside locations ---------------------------------------------------------------
    // A local path to read a playlist file from: a web one is fetched here
    // (WebListFetch) into a copy of its own in the temporary folder, which
    // the caller removes once read (the extension taken from the location
    // when empty); the location itself otherwise or on failure. Waits for
    // the server: the GUI thread fetches through ImportPlaylistFile and
    // PlayFile instead.
    std::wstring GetLocalPlaylistFile(const std::wstring& location, std::wstring& extension);
    // The fetched copy of a web playlist file, the caller's to remove; ""
    // when it cannot be had.
    std::wstring FetchRemotePlaylist(const std::wstring& location);
    // Plays a file or address outside the playlists (a playlist file by its
    // first entry; of a list from the web, its first web location, once the
    // list-import thread has fetched it; what failed is told).
    void PlayFile(const std::wstring& location, Engine::LoadCallback callback, void* user);
    // What a list from the web gave: its entries as it wrote them (their
    // locations still to be resolved against its address, see
    // PlaylistEntryLocations, and kept to the web, see KeepWebLocations),
    // with the further locations of each XSPF track and the extension it
    // was read by, and how many entries after the read's limit it holds; or
    // why none (`failure` as the user is told; nothing when a close stopped
    // the fetch or the read).
    struct WebListEntries {
        std::vector<API::MetaMap> records;
        std::vector<std::vector<std::wstring>> otherLocations;
        std::wstring extension;
        std::wstring failure;
        bool stopped = false;
        std::size_t notRead = 0;
    };
    // Fetches (WebListFetch) and reads a list from the web on the calling
    // thread, any but the GUI thread: (address, extension or "" for the
    // address's own, the read's limits, whose stop flag ends the fetch too).
    // Made on the GUI thread.
    using WebListReader =
        std::function<WebListEntries(const std::wstring&, const std::wstring&, const PlaylistReadLimits&)>;
    WebListReader GetWebListReader();
    // The extension a list from the web is read by: `type`, or its address's.
    static std::wstring WebListExtension(const std::wstring& location, const std::wstring& type);
    // The same on the list-import thread, whose close ends it (the limits'
    // stop flag is the thread's); `then` gets what it gave on the GUI thread.
    void ReadWebList(const std::wstring& location, const std::wstring& extension, PlaylistReadLimits limits,
                     std::function<void(WebListEntries&)> then);
    // Files that exist and web locations (IsWebLocation) become songs (new ones also in
    // -2) and entries of the playlist; with readTags, a file the decoder
    // cannot open is left out. The position of the first one added, -1 when
    // nothing was added.
    int AddLocations(int playlistId, const std::vector<std::wstring>& locations, bool readTags);
    // Plays a web stream: paired with the package in "Streaming Echoverses",
    // or without one from the library playlist.
    void PlayWebLocation(const std::wstring& location, const std::wstring& skinLocation, const std::wstring& name);
    // A new playlist from an M3U, PLS or XSPF file or address, made on a
    // thread of its own so that a long list or a slow server keeps no window
    // waiting (a web address is fetched there, see WebListFetch); `then`
    // (when given) gets its id on the GUI thread once it is made, or -1.
    // Its entries are resolved from where the list is (relative ones against
    // its folder or address, file:// URIs to paths, an XSPF track's first
    // location that can be had); local files that do not exist, folders and
    // files the engine cannot play are left out, and the user is told how
    // many, with the first few named. A list from the web then keeps only its
    // web locations. When nothing can be read (no reader, no file, no
    // playable entry) the user is told why and no playlist is made. Without
    // an event marshaller everything happens before this returns.
    void ImportPlaylistFile(const std::wstring& location, const std::wstring& extension, const std::wstring& referrer,
                            std::function<void(int playlistId)> then = nullptr);
    // A file or address the program is given to open (its first argument, an
    // open request): a playlist file becomes a new playlist, shown and played
    // from its first entry; a song file is added to the active playlist and
    // played, after the playlist files opened before it (not after lists
    // still on their way from the web). Neither plays over what the user
    // chose after it (TakeChoice): such a list is shown in the library only,
    // such a song only added. What cannot be had or played is told to
    // the user (a folder as a folder), and so is what is neither a file nor a
    // web location. False, doing nothing, for web songs, packages and
    // "sns://" links, which the command manager opens.
    bool OpenLocation(const std::wstring& location);
    // A playlist file is being brought in, or an open waits for one.
    bool IsImportingPlaylistFiles() const;
    // Writes the playlist as XSPF into the temporary folder and queues it for
    // upload; false for an unknown playlist.
    bool SharePlaylist(int playlistId, const PlaylistHeader& header);

    // ---- playlist packages --------------------------------------------------------------
    // Writes the playlist as an add-on package named `name` at `path`: the
    // manifest with the playlist, then each local song file and the
    // Echoverse package paired with it, each file once (two different files
    // of the same name get distinct names). Songs at web addresses travel as
    // their address. False, with nothing written at `path`, when there is no
    // such playlist, a file cannot be read or the package cannot be saved;
    // `reason` (when given) then tells why.
    bool ExportPlaylistPackage(int playlistId, const std::wstring& path, const std::wstring& name,
                               std::wstring* reason = nullptr);
    // The largest song or Echoverse an add-on package may carry: no package
    // larger than what a download takes can hold a larger one whole.
    static constexpr std::uint64_t MaxPackageEntryBytes = 1024u << 20;
    // Installs an add-on package: its songs go into <Music>/SONVIA/<package
    // name> and into the library with their tags, its Echoverse packages into
    // the Echoverses folder (recorded and shared), and a new playlist of the
    // package's name holds its entries in order; the new playlist's id. Files
    // and Echoverses already there stay and are used (an Echoverse there must
    // be one the library can record); entries the manifest does not name are
    // not unpacked. The package is checked whole first (CheckPackage); one
    // that is refused or fails later (also when what it wrote cannot be
    // recorded) throws Exception naming it as `shownAs` (the file when empty)
    // and leaves nothing of it: no file, folder, library row or playlist. All
    // of it on the calling thread: the program's own opens use InstallPackage.
    int ImportPackage(const std::wstring& path, const std::wstring& shownAs = std::wstring(),
                      std::uint64_t entryLimit = MaxPackageEntryBytes);
    // ImportPackage away from the GUI thread, on a thread of the manager's
    // own, with a library connection of its own, the status bar telling how
    // far it got and offering Cancel: the window works meanwhile. `then`
    // (when given) gets the new playlist's id on the GUI thread once it is
    // there, or -1; a refusal is told to the user. A cancel, or a close of
    // the program, ends the install where it is and undoes all it made.
    // Without an event marshaller all of it happens before this returns.
    void InstallPackage(const std::wstring& path, const std::wstring& shownAs = std::wstring(),
                        std::function<void(int playlistId)> then = nullptr,
                        std::uint64_t entryLimit = MaxPackageEntryBytes);
    // InstallPackage of a package the user opened: once it is in, the
    // library task shows its playlist, which plays from its first entry
    // unless the user chose something to play after it (TakeChoice).
    void InstallPackageAndPlay(const std::wstring& path);
    // An install was asked for whose end has not come.
    bool IsInstallingPackages() const;
    // Why the file is no add-on package ImportPackage takes ("" when it is
    // one): the container must open it, its manifest must come first and
    // carry a playlist whose entries name their songs and Echoverses by plain
    // file names (or a song by its web address), and every song the manifest
    // names must be in it, each song and Echoverse it names whole and at most
    // `entryLimit` bytes, each Echoverse one the Echoverse manager reads
    // whole (the host's check, on a copy no one else sees). Reads what the
    // install reads and writes nothing where it could be seen. The reading
    // looks at `watch` (when given) all along.
    std::wstring CheckPackage(const std::wstring& path, std::uint64_t entryLimit = MaxPackageEntryBytes,
                              const IO::ReadWatch* watch = nullptr);
    // CheckPackage by a check that any thread may call (taken on the GUI thread).
    using PackageCheck = std::function<std::wstring(const std::wstring& path, const IO::ReadWatch* watch)>;
    PackageCheck GetPackageCheck(std::uint64_t entryLimit = MaxPackageEntryBytes);

    // ---- PlaylistOwner ------------------------------------------------------------------
    API::ILibrary* GetLibrary() override;

    // ---- events ---------------------------------------------------------------------------
    SnEvent AddPlaylist;               // never fired
    SnEvent DeletePlaylist;            // (deleted id, -1)
    SnEvent PlaylistListChange;        // (id, -1): created, renamed or given a key
    SnEvent UpdatePlaylist;            // (id, -1): the entries changed
    SnEvent UpdatePlaylistItem;        // (id, index): one entry changed
    SnEvent PlaylistVisibilityChange;  // (focused id, -1)
    SnEvent FocusedPlaylistChange;     // (focused id, -1)
    SnEvent ActivePlaylistChange;      // (active id, -1)
    SnEvent QueueStateChange;          // (active or concerned id, index or -1)
    SnEvent ViewOnlinePlaylist;        // PlaylistEventArgs

private:
    class AudioEngine_LoadResultHandler : public API::IEventHandler {
    public:
        int Invoke(API::IBase*, API::IEventArgs* args) override;
        PlaylistManager* mOwner = nullptr;
        SONVIA_RESERVED_SLOTS
    };
    class AudioEngine_LoadNextHandler : public API::IEventHandler {
    public:
        int Invoke(API::IBase*, API::IEventArgs*) override;
        PlaylistManager* mOwner = nullptr;
        SONVIA_RESERVED_SLOTS
    };
    class AudioEngine_UpdateMetaHandler : public API::IEventHandler {
    public:
        int Invoke(API::IBase*, API::IEventArgs* args) override;
        PlaylistManager* mOwner = nullptr;
        SONVIA_RESERVED_SLOTS
    };
    class SkinManager_OnRemoveSkinHandler : public API::IEventHandler {
    public:
        int Invoke(API::IBase*, API::IEventArgs*) override;
        PlaylistManager* mOwner = nullptr;
        SONVIA_RESERVED_SLOTS
    };
    class ImportManager_OnImportDoneHandler : public API::IEventHandler {
    public:
        int Invoke(API::IBase*, API::IEventArgs*) override;
        PlaylistManager* mOwner = nullptr;
        SONVIA_RESERVED_SLOTS
    };

    // What to do when loading a song fails.
    enum class LoadFailure { Throw, SkipEntry };

    Library& TheLibrary();
    Engine& TheEngine();
    // The cached playlist, loaded when absent.
    Playlist& Loaded(int id);
    // The active playlist; -2 is loaded again when it is active but was unloaded.
    Playlist* ActivePlaylist();
    // Makes -2 active (loading it when needed).
    void FallBackToLibraryPlaylist();
    void Fire(SnEvent& event, int playlistId, int index);
    // Every cached playlist reloaded and announced, in id order.
    void ReloadAllCached();
    // LoadPlaylist and ReloadPlaylist with the rows read already (on another
    // connection, which may belong to another thread).
    Playlist* LoadPlaylistRows(int id, CppSQLite3Table&& rows);
    Playlist* ReloadPlaylistRows(int id, CppSQLite3Table&& rows);
    // A deleted playlist's keys go: the library gives its id to the next
    // playlist it makes.
    void ForgetPlaylistKeys(int id);
    // The position of the entry with that row id in the cached playlist; -1 when none.
    int FindEntry(int playlistId, int entryId);

    // Next and Previous: the move alone (None: nothing to move through;
    // Stopped: the end was reached and the engine stopped), then whether the
    // new entry plays and what a failed load does.
    enum class Move { None, Stopped, Moved };
    Move MoveNext();
    Move MovePrevious(bool& restart);
    void Advance(bool forward, LoadFailure failure);
    bool AnyVisible(Playlist* playlist) const;
    // The search hides every entry of the active playlist while one is
    // current: a playing engine stops and the entry stays current, so that
    // Previous and Next know where to go once the search is cleared.
    bool StopWithEverythingHidden();
    // After a search was applied to the playlist: when it is the active one
    // and the number of entries shown changed, QueueStateChange tells the
    // play bar.
    void AnnounceVisibleChange(Playlist& playlist, int visibleBefore);
    static int CountVisible(Playlist& playlist);
    void PlayCurrentEntryOrSkip(bool withSkin, LoadFailure failure);
    // PlayCurrentEntry and PlayEntry without a choice of their own: for what
    // plays on by itself or came in for a choice made before.
    void StartCurrentEntry(bool withSkin);
    void StartEntry(int playlistId, int index, bool withSkin);
    void LoadCurrentSkin(const std::wstring& path);
    // The Echoverse of the entry that plays, as part of its choice.
    void LoadEntrySkin(const std::wstring& path);
    // The process's own generator, seeded once.
    static unsigned RandomUpTo(unsigned high);

    // PlayFile of a list from the web: its first web location plays once the
    // list is in, unless another song was asked for (or playing stopped)
    // meanwhile; without one the user is told.
    void PlayWebList(const std::wstring& location, std::wstring extension, Engine::LoadCallback callback, void* user);
    // A location the engine would read as a list, on the web.
    bool IsWebList(const std::wstring& location);
    // The current entry's list from the web: its first web location plays
    // once the list is in, unless another song was asked for (or playing
    // stopped) meanwhile; a list that cannot be had fails as a stream does.
    void PlayWebListEntry(const std::wstring& location);
    // The song location of the current entry; "" when none.
    std::wstring CurrentSongLocation();
    // Stops the engine and clears the current entry.
    void StopCurrent();
    // A new song from an entry record (not for an empty location: 0).
    int AddSongRecord(API::MetaMap& record, bool intoLibraryPlaylist);
    // A row of the PLAYLIST table has that id.
    bool IsKnownPlaylist(int playlistId);
    // The GUI thread's part of a list import, each step a turn of its own:
    // the new playlist taken from the rows the import read, then the library
    // playlist's (read again here when this thread wrote meanwhile), then the
    // new playlist announced, what was left out told, and `then`.
    void ShowImportedList(int playlistId, CppSQLite3Table&& rows);
    void RefreshLibraryPlaylist(CppSQLite3Table&& rows, const std::pair<long long, long long>& before);
    void EndListImport(ListImport& import, const std::function<void(int)>& then);
    // OpenLocation of a song file, for the choice made when it was opened.
    void OpenSong(const std::wstring& path, unsigned choice);
    // Reads the manifest of an opened package, which must come first and
    // carry a playlist; why it cannot be installed ("" when it can).
    static std::wstring ReadPackageManifest(IO::ZipContainer& container, IO::PackageManifest& manifest);
    // CheckPackage; `opened` tells whether the container opened the file.
    // CheckPackage on any thread, each Echoverse checked by `checkEchoverse`
    // (PlaylistHost::GetSkinPackageFileCheck) on a copy made in `copyFolder`.
    using EchoverseFileCheck = std::function<std::wstring(int descriptor, const IO::ReadWatch* watch)>;
    static std::wstring InspectPackage(const std::wstring& path, std::uint64_t entryLimit, bool& opened,
                                       const EchoverseFileCheck& checkEchoverse, const std::wstring& copyFolder,
                                       const IO::ReadWatch* watch = nullptr);
    friend class PackageInstall;
    // Closes the installs' queue: the install under way stops and undoes
    // what it made, and no install asked for ends any more.
    void EndPackageInstalls();
    // GUI thread, once an install ended: the new playlist and the
    // Echoverses it brought are told, or why it failed.
    void EndPackageInstall(PackageInstall& install, const std::function<void(int)>& then);
    // At the start: installs a run before did not see to their end are undone.
    void UndoUnfinishedInstalls();
    // CreatePlaylistFromEntries in two steps: the rows (inside the caller's
    // transaction, if any) and, once they are kept, the cache and events.
    int WritePlaylistFromEntries(std::vector<API::MetaMap>& entries, const std::wstring& name,
                                 const std::wstring& referrer);
    void AnnounceNewPlaylist(int id);
    // The "qm" commands.
    void InstallWebPackage(std::map<std::wstring, std::wstring>& parameters);
    // A package, in the Echoverses folder from `url` when given: a new
    // playlist, shown and played when `choice` still holds (TakeChoice). What
    // fails is told with the address, and a fetched copy goes.
    void InstallChosenPackage(const std::wstring& path, const std::wstring& url, unsigned choice);
    void ShowOnlinePlaylist(std::map<std::wstring, std::wstring>& parameters, bool import);

    std::map<int, std::unique_ptr<Playlist>> mPlaylists;
    Playlist* mActivePlaylist = nullptr;
    int mActivePlaylistId = -1;
    int mFocusedPlaylistId = -1;
    int mCurrentIndex = -1;
    int mPreviousIndex = -1;
    // Where GetCurrentIndex last found the mark.
    mutable int mCurrentHint = -1;
    bool mPlaylistsVisible = true;
    bool mUserRequest = false;
    std::vector<int> mKeptPlaylistIds;
    PlayChoices mChoices;
    // The Echoverse of the entry that plays is being loaded.
    bool mLoadingEntrySkin = false;
    std::multimap<std::wstring, int> mPlaylistKeys;

    AudioEngine_LoadResultHandler mLoadResultHandler;
    AudioEngine_LoadNextHandler mLoadNextHandler;
    AudioEngine_UpdateMetaHandler mUpdateMetaHandler;
    SkinManager_OnRemoveSkinHandler mRemoveSkinHandler;
    ImportManager_OnImportDoneHandler mImportDoneHandler;

    PlaylistHost& mHost;
    // Last: their threads end before the rest of the manager goes. Lists from
    // the web wait for their servers on a queue of their own, so that a list
    // of this machine opened meanwhile does not wait behind them.
    std::unique_ptr<ListImportQueue> mListImports;
    std::unique_ptr<ListImportQueue> mWebListImports;
    // Add-on packages are installed one after the other on a thread of their
    // own; the status bar follows each install asked for until its end.
    std::unique_ptr<ListImportQueue> mPackageInstalls;
    std::vector<std::shared_ptr<Helpers::JobProgress>> mInstallProgress;
    // Held by the installs' work too, which may outlive the manager.
    std::shared_ptr<PlaylistsBeingBuilt> mBuilding = std::make_shared<PlaylistsBeingBuilt>();
};

}  // namespace Sonvia::Services
