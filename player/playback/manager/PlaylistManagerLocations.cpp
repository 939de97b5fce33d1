// The playlist manager: files and internet locations from outside the
// library, web streams with their Echoverse, playlist files, and sharing.
#include "manager/PlaylistManager.h"

#include "FileSystemPath.h"
#include "WebLocation.h"
#include "engine/MessageEventArgs.h"
#include "errors/AudioException.h"
#include "errors/Exception.h"
#include "formats/LeftOutEntries.h"
#include "formats/PlaylistEntryLocations.h"
#include "formats/PlaylistSerializerRegistry.h"
#include "helpers/FileNameParts.h"
#include "helpers/Guid.h"
#include "helpers/LogText.h"
#include "helpers/LowerText.h"
#include "helpers/RemoteTest.h"
#include "helpers/TemporaryFiles.h"
#include "helpers/UriText.h"
#include "helpers/Utf8Text.h"
#include "manager/ListImport.h"
#include "manager/ListImportQueue.h"
#include "manager/PlaylistHost.h"
#include "manager/WebListFetch.h"
#include "manager/WebListLocations.h"
#include "model/PlaylistViewColumn.h"
#include "services/LogManager.h"

#include "CppSQLite3Table.h"
#include "Library.h"
#include "LibrarySession.h"

#include <memory>
#include <utility>

#include <sys/stat.h>

namespace Sonvia::Services {
namespace {

namespace Column = PlaylistViewColumn;

constexpr int LibraryTaskId = 1;

void LogQueueError(const std::wstring& text)
{
    LogManager::GetInstance()->LogError(L"Queue Manager: " + text);
}

void LogQueueWarning(const std::wstring& text)
{
    LogManager::GetInstance()->LogWarning(L"Queue Manager: " + text);
}

// stat follows symbolic links, so a link to a file counts as a file. Where stat fails, as for a
// path that does not exist, the answer is false.
bool IsRegularFile(const std::wstring& path)
{
    struct stat info;
    return stat(sonvia::PathBytes(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// False tells no more than that this is no folder: a plain file and a path stat cannot reach give
// the same answer. OpenSong therefore asks both questions.
bool IsFolder(const std::wstring& path)
{
    struct stat info;
    return stat(sonvia::PathBytes(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The path of a location read as a URI, without its query or fragment.
std::wstring UriPathOf(const std::wstring& location)
{
    std::string utf8;
    if (!Helpers::TryToUtf8(location, utf8))
        return std::wstring();
    return Helpers::FromUtf8(Helpers::UriParts::Parse(utf8).path);
}

// A web location's extension from its path; a file's from its whole name.
std::wstring ExtensionOfLocation(const std::wstring& location)
{
    return PlaylistSerializerRegistry::ExtensionOf(location);
}

// Takes its argument by value and hands back the changed copy, so the caller's text stays as
// written: "Music\a.mp3" gives "Music/a.mp3".
std::wstring WithForwardSlashes(std::wstring location)
{
    for (wchar_t& c : location) {
        if (c == L'\\')
            c = L'/';
    }
    return location;
}

// The entries of a list resolved from where the list is, in order; the
// entries that cannot be played are left out and told in one log line.
std::vector<API::MetaMap> PreparedEntries(std::vector<API::MetaMap>& records,
                                          const std::vector<std::vector<std::wstring>>& otherLocations,
                                          const PlaylistEntryLocations& locations, const std::wstring& list)
{
    // Needs a row in `otherLocations` for each record, since both are read with the same index. Of
    // five records with two refused, three come back in their old order and one warning counts the
    // two.
    std::vector<API::MetaMap> playable;
    LeftOutEntries leftOut;
    for (size_t index = 0; index < records.size(); ++index) {
        // Prepare works on the record in place, so what is moved out is the resolved one. The
        // caller's `records` keeps its length but should not be read for content afterwards.
        API::MetaMap& record = records[index];
        std::wstring why;
        if (locations.Prepare(record, why, nullptr, otherLocations[index]) == PlaylistEntryLocations::Entry::Ready)
            playable.push_back(std::move(record));
        else
            leftOut.Add(std::move(why));
    }
    if (leftOut.Count() > 0) {
        LogQueueWarning(L"the playlist " + Helpers::LogQuoted(list) + L": " +
                        leftOut.Told(L"entry was left out", L"entries were left out") + L".");
    }
    return playable;
}

// Playing a list from the web needs only its first entry that resolves to a
// web location and is no list itself (the engine would fetch that where it
// loads): the read stops there. The entries passed over on the way are
// gathered for one log line.
PlaylistReadLimits FirstWebEntryLimits(const std::wstring& location, std::shared_ptr<LeftOutEntries> passedOver)
{
    // The registry and the resolver are shared pointers because `wanted` keeps them: it is called
    // during the read on the import thread, long after this function has returned. A registry made
    // here also keeps that thread off the engine's own.
    auto formats = std::make_shared<PlaylistSerializerRegistry>();
    formats->RegisterStandardSerializers(PlaylistFileServices{});
    auto locations = std::make_shared<PlaylistEntryLocations>(
        location, PlaylistManager::WebListExtension(location, std::wstring()));
    PlaylistReadLimits limits;
    limits.maxEntries = 1;
    limits.wanted = [formats, locations, passedOver](const std::wstring& written,
                                                      const std::vector<std::wstring>& others) {
        // The test runs on a throwaway entry that holds just the written location, so the record
        // the reader stores stays unresolved. FirstWebEntry resolves it again for that reason.
        API::MetaMap entry;
        entry[API::LOCATION] = written;
        std::wstring why;
        if (locations->Prepare(entry, why, nullptr, others) != PlaylistEntryLocations::Entry::Ready) {
            passedOver->Add(std::move(why));
            return false;
        }
        // The resolved location decides, not the written one, because that is what the engine
        // would be given. An entry that resolves to a further list is refused, and the read goes
        // on to the next.
        const std::wstring& resolved = entry[API::LOCATION];
        if (formats->IsPlaylistExtension(PlaylistSerializerRegistry::ExtensionOf(resolved))) {
            passedOver->Add(Helpers::LogQuoted(resolved) + L" is a playlist itself");
            return false;
        }
        return true;
    };
    return limits;
}

// The location of the entry a list from the web was read for
// (FirstWebEntryLimits); "" with `failure` as the user is told when there is
// none.
std::wstring FirstWebEntry(const std::wstring& location, PlaylistManager::WebListEntries& list,
                           const LeftOutEntries& passedOver, std::wstring& failure)
{
    // Logged ahead of the failure test, so the entries passed over are told even where the read
    // found nothing to play.
    if (passedOver.Count() > 0) {
        LogQueueWarning(L"the playlist " + Helpers::LogQuoted(location) + L": " +
                        passedOver.Told(L"entry was passed over", L"entries were passed over") + L".");
    }
    if (!list.failure.empty()) {
        failure = list.failure;
        return std::wstring();
    }
    // Resolves with the extension the reader worked with, kept in the list, rather than deriving
    // it a second time.
    const PlaylistEntryLocations locations(location, list.extension);
    std::vector<API::MetaMap> playable = PreparedEntries(list.records, list.otherLocations, locations, location);
    // Has to come before the test for an empty list: entries that resolved but are not on the web
    // must not reach the front.
    KeepWebLocations(playable, location);
    if (playable.empty()) {
        failure = PlaylistSerializerRegistry::NoValidEntryMessage;
        return std::wstring();
    }
    return playable.front()[API::LOCATION];
}

}  // namespace

// `extension` goes both ways: an empty one is filled in from the location, a given one is kept. A
// file on this machine comes back unchanged, and so does a web location whose fetch failed, so a
// result equal to `location` means that no copy was made. The fetch runs on the calling thread,
// which waits for the server.
std::wstring PlaylistManager::GetLocalPlaylistFile(const std::wstring& location, std::wstring& extension)
{
    if (extension.empty())
        extension = ExtensionOfLocation(location);
    if (!IsWebLocation(location))
        return location;
    // Release gives up the fetch's hold on the copy, so the file is still there for the caller
    // when `fetch` goes out of scope.
    WebListFetch fetch(mHost, mHost.GetTempFolder());
    if (fetch.Run(location, extension, mWebListImports->GetStopFlag()))
        return fetch.Release();
    return location;
}

// Tells a failed fetch by the path coming back unchanged. A location that is not on the web
// therefore gives "" as well.
std::wstring PlaylistManager::FetchRemotePlaylist(const std::wstring& location)
{
    std::wstring extension;
    const std::wstring path = GetLocalPlaylistFile(location, extension);
    return path == location ? std::wstring() : path;
}

// Takes the choice first, because PlayWebList reads the choice that holds and must find this one.
// Just a playlist on the web takes the detour over the list import; a playlist file on this
// machine goes straight to the engine like a song.
void PlaylistManager::PlayFile(const std::wstring& location, Engine::LoadCallback callback, void* user)
{
    ChooseNow();
    Engine& engine = TheEngine();
    PlaylistSerializerRegistry& formats = engine.GetPlaylistSerializers();
    const std::wstring extension = ExtensionOfLocation(location);
    if (formats.IsPlaylistExtension(extension) && IsWebLocation(location)) {
        PlayWebList(location, extension, callback, user);
        return;
    }
    engine.LoadFileWithCallback(location, callback, user);
}

// Returns before anything is loaded. The callback is handed to the engine once an entry is found;
// with no entry the user gets a message instead, and after a stop or a later choice nothing
// happens.
void PlaylistManager::PlayWebList(const std::wstring& location, std::wstring extension, Engine::LoadCallback callback,
                                  void* user)
{
    // Read now, not in the step that follows the fetch: by then a later choice may hold, and
    // TakeChoice could not tell that this one is out of date.
    const unsigned choice = mChoices.Holding();
    // Filled by `wanted` during the read and read in the step after it. The two do not overlap, so
    // no lock is needed.
    auto passedOver = std::make_shared<LeftOutEntries>();
    ReadWebList(location, extension, FirstWebEntryLimits(location, passedOver),
                [this, choice, location, passedOver, callback, user](WebListEntries& list) {
                    // The user chose something else meanwhile.
                    if (list.stopped || !TakeChoice(choice))
                        return;
                    std::wstring failure;
                    const std::wstring first = FirstWebEntry(location, list, *passedOver, failure);
                    if (first.empty())
                        mHost.ShowMessage(failure);
                    else
                        TheEngine().LoadFileWithCallback(first, callback, user);
                });
}

bool PlaylistManager::IsWebList(const std::wstring& location)
{
    // The engine's own rule for a location that is a list (Engine::LoadFile).
    return IsWebLocation(location) &&
           TheEngine().GetPlaylistSerializers().IsPlaylistExtension(PlaylistSerializerRegistry::ExtensionOf(location));
}

// The counterpart of PlayWebList for an entry of a playlist. It makes no new choice, and a failure
// goes to OnLoadResult as a load that failed, so the playlist can move on instead of stopping at a
// message.
void PlaylistManager::PlayWebListEntry(const std::wstring& location)
{
    // The entry plays for the choice that holds: the user's pick of it, or
    // the one the playlist moved on for by itself.
    const unsigned choice = mChoices.Holding();
    auto passedOver = std::make_shared<LeftOutEntries>();
    ReadWebList(location, std::wstring(), FirstWebEntryLimits(location, passedOver),
                [this, choice, location, passedOver](WebListEntries& list) {
        // The user chose something else meanwhile.
        if (list.stopped || !TakeChoice(choice))
            return;
        // Three ways lead on from here: a load that starts returns at once, while a list with no
        // usable entry and an engine error both fall through to the shared failure report below.
        std::wstring failure;
        const std::wstring first = FirstWebEntry(location, list, *passedOver, failure);
        if (!first.empty()) {
            try {
                Engine& engine = TheEngine();
                engine.LoadFile(first);
                // A synchronous load is over by now, so the user's request is settled. An
                // asynchronous one is still open, and the flag must stay set until its result is
                // known.
                if (!engine.IsAsyncLoad())
                    mUserRequest = false;
                return;
            } catch (const AudioException& error) {
                // Kept for the report below. An error without text leaves `failure` empty, and the
                // general message for a list with no valid entry is used instead.
                failure = error.GetMessage();
            }
        }
        // As a stream that fails to open: the entry is passed over, and told
        // when the user asked for it.
        MessageEventArgs args(failure.empty() ? std::wstring(PlaylistSerializerRegistry::NoValidEntryMessage) : failure);
        OnLoadResult(&args);
    });
}

// A type the caller knows wins over the one the location suggests. This matters for web addresses
// whose path says nothing about the format.
std::wstring PlaylistManager::WebListExtension(const std::wstring& location, const std::wstring& type)
{
    return type.empty() ? ExtensionOfLocation(location) : type;
}

// The reader holds the host's address and a copy of the folder name, but not the manager, because
// it is meant to run on the import thread. The host must outlive it; the folder is asked for here,
// on the caller's thread.
PlaylistManager::WebListReader PlaylistManager::GetWebListReader()
{
    PlaylistHost* host = &mHost;
    const std::wstring folder = mHost.GetTempFolder();
    return [host, folder](const std::wstring& location, const std::wstring& type, const PlaylistReadLimits& limits) {
        WebListEntries list;
        list.extension = WebListExtension(location, type);
        WebListFetch fetch(*host, folder);
        // A failed fetch and a stopped one both end here with no records. `stopped` tells them
        // apart, and the callers test it first so that a stop shows no message.
        if (!fetch.Run(location, list.extension, limits.stop)) {
            list.failure = fetch.GetFailure();
            list.stopped = fetch.WasStopped();
            return list;
        }
        // A registry of its own for each read, so the engine's is not used from this thread.
        PlaylistSerializerRegistry formats;
        formats.RegisterStandardSerializers(PlaylistFileServices{});
        PlaylistHeader header;
        std::wstring problem;
        PlaylistReadOutcome outcome;
        formats.ReadPlaylistFile(fetch.GetPath(), list.records, header, &problem, &list.otherLocations, limits,
                                 &outcome);
        // The records are in memory by now, so the copy is no longer needed.
        fetch.Remove();
        // Keeps the two vectors the same length, which PreparedEntries relies on. With five
        // records and two rows of other locations, three empty rows are added.
        list.otherLocations.resize(list.records.size());
        list.stopped = outcome.stopped;
        // Empty records alone are no failure. If twelve entries were read and `wanted` refused
        // them all, `failure` stays empty here and FirstWebEntry reports that there is no valid
        // entry.
        list.notRead = outcome.notRead;
        // A list whose entries were only passed over holds some.
        if (list.records.empty() && !list.stopped && outcome.notRead == 0 && outcome.unwanted == 0)
            list.failure = ListImport::UnreadableMessage(location, problem.empty() ? L"it holds no entries" : problem);
        return list;
    };
}

// Posts the read and returns. `then` may be empty; otherwise it gets the list to change as it
// likes, since nobody else uses it after the read.
void PlaylistManager::ReadWebList(const std::wstring& location, const std::wstring& extension,
                                  PlaylistReadLimits limits, std::function<void(WebListEntries&)> then)
{
    // On the list-import thread: the server may take its time.
    auto list = std::make_shared<WebListEntries>();
    // Replaces whatever stop flag the caller set. It has to be set before the work below copies
    // the limits, or closing the queue could not end a read in progress.
    limits.stop = mWebListImports->GetStopFlag();
    mWebListImports->Post(
        [list, read = GetWebListReader(), location, extension, limits] { *list = read(location, extension, limits); },
        [list, then = std::move(then)] {
            if (then)
                then(*list);
        },
        ListImportQueue::Order::NotHolding);
}

// Adds what it can and skips the rest, so one bad location does not hold up the others. Returns
// the position of the first one added, in `playlistId`, or -1 when none was. A location given
// twice finds its own song the second time and, outside the library playlist, is appended twice.
int PlaylistManager::AddLocations(int playlistId, const std::vector<std::wstring>& locations, bool readTags)
{
    Library& library = TheLibrary();
    bool added = false;
    int firstSongId = -1;
    int firstEntryId = -1;
    {
        // One session spans all the locations and closes before the playlists are read again
        // below. PlayWebLocation has its own session open when it calls, so sessions nest here.
        LibrarySession session(library);
        for (const std::wstring& location : locations) {
            if (!IsWebLocation(location)) {
                // Passed over without a word: OpenSong has told the user about folders and absent
                // files before it calls.
                const FileNameParts parts = FileNameParts::Split(location);
                if ((parts.name.empty() && parts.extension.empty()) || !IsRegularFile(location))
                    continue;
            }
            // The library is searched with forward slashes, while AddSong further down gets the
            // location as it was given. An id below 1 means that the song is not known yet.
            int songId = library.FindSongId(WithForwardSlashes(location), false);
            if (songId < 1) {
                API::MetaMap record;
                // A file on this machine must open as audio to be added. What GetAudioFileInfo
                // returns for a web location is not tested, so a stream that gives no tags is
                // still added. Without `readTags` nothing is opened, and the record holds just the
                // file's name and location.
                if (readTags && IsWebLocation(location)) {
                    TheEngine().GetAudioFileInfo(location, &record);
                } else if (readTags) {
                    if (!TheEngine().OpensAsAudio(location, record)) {
                        LogQueueError(Helpers::LogQuoted(location) + L" is no audio file that can be played; it is not added.");
                        continue;
                    }
                } else {
                    record[API::NAME] = FileNameParts::Split(location).name;
                    record[API::LOCATION] = location;
                }
                songId = library.AddSong(location, record, true);
                if (songId < 1)
                    continue;
            }
            // Remembers the first song that went in, not the first one asked for: if the first two
            // of four locations are skipped, this is the third one's song.
            if (!added)
                firstSongId = songId;
            added = true;
            // A known song is appended again; into -2 a new song came with AddSong.
            if (playlistId != LibraryPlaylistId) {
                const int entryId = library.AppendPlaylistEntry(playlistId, songId, 0);
                if (firstEntryId == -1)
                    firstEntryId = entryId;
            }
        }
    }
    if (!added)
        return -1;

    // The reload must come before FindEntry, which looks for the new entry among the loaded ones.
    // The library playlist is reloaded as well, since a new song shows there too.
    ReloadPlaylist(playlistId);
    Fire(UpdatePlaylist, playlistId, -1);
    if (playlistId != LibraryPlaylistId) {
        const int position = FindEntry(playlistId, firstEntryId);
        ReloadPlaylist(LibraryPlaylistId);
        Fire(UpdatePlaylist, LibraryPlaylistId, -1);
        return position;
    }
    std::vector<PlaylistItem>& entries = Loaded(LibraryPlaylistId).GetEntries();
    // Metadata is text, so the id is compared as text: 42 as "42". If no loaded entry carries the
    // song, the answer is -1 although it was added.
    const std::wstring songText = std::to_wstring(firstSongId);
    for (size_t index = 0; index < entries.size(); ++index) {
        if (entries[index].GetMeta(Column::SONG_ID) == songText)
            return static_cast<int>(index);
    }
    return -1;
}

// Without a skin the location is added to the library playlist and played from there. With one,
// the pair of location and skin gets an entry in the streaming playlist, and the skin is played
// along with it.
void PlaylistManager::PlayWebLocation(const std::wstring& location, const std::wstring& skinLocation,
                                      const std::wstring&)
{
    Library& library = TheLibrary();
    LibrarySession session(library);
    int target = LibraryPlaylistId;
    int index = -1;
    bool withSkin = false;
    if (skinLocation.empty()) {
        index = AddLocations(LibraryPlaylistId, {location}, true);
    } else {
        target = StreamingPlaylistId;
        withSkin = true;
        // Both the song and the skin must match for an entry to be used again. The same stream
        // with another skin gets an entry of its own, while playing the same pair twice adds
        // nothing.
        std::vector<PlaylistItem>& streamed = Loaded(StreamingPlaylistId).GetEntries();
        for (size_t position = 0; position < streamed.size() && index < 0; ++position) {
            PlaylistItem& entry = streamed[position];
            if (sonvia::SameLocation(entry.GetMeta(Column::SONG_LOCATION), location) &&
                sonvia::SameLocation(entry.GetMeta(Column::SKIN_LOCATION), skinLocation))
                index = static_cast<int>(position);
        }
        const int skinId = library.FindSkinId(skinLocation);
        if (index < 0) {
            index = AddLocations(StreamingPlaylistId, {location}, true);
            // Nothing was added: there is no entry to pair or play.
            if (index < 0)
                return;
            // Reached just for a newly added entry; one found by the search above keeps the
            // protection its song already has.
            const int songId = library.FindSongId(location, true);
            if (songId > 0 && mHost.IsCurrentSkinAudioLocked())
                library.SetSongProtected(songId, 1);
            // Positions can shift when the entry is changed, ids do not. The id is therefore noted
            // before SetEntrySkin and turned back into a position after it.
            const int entryId = Loaded(StreamingPlaylistId).GetEntries()[static_cast<size_t>(index)].GetEntryId();
            SetEntrySkin(StreamingPlaylistId, index, skinId);
            index = FindEntry(StreamingPlaylistId, entryId);
        }
        // The song's first entry in the library playlist gets the skin too, unless it has one
        // already: a pairing that is there is not overwritten. The search ends at that entry
        // either way.
        std::vector<PlaylistItem>& all = Loaded(LibraryPlaylistId).GetEntries();
        for (size_t position = 0; position < all.size(); ++position) {
            if (sonvia::SameLocation(all[position].GetMeta(Column::SONG_LOCATION), location)) {
                if (!all[position].HasSkin())
                    SetEntrySkin(LibraryPlaylistId, static_cast<int>(position), skinId);
                break;
            }
        }
    }
    if (index < 0)
        return;
    // The playlist is made active and focused before the entry starts, so listeners told of the
    // change already see the playlist that `index` belongs to.
    SetActivePlaylist(target);
    mFocusedPlaylistId = target;
    Fire(FocusedPlaylistChange, target, -1);
    PlayEntry(target, index, withSkin);
}

// Returns as soon as the import is queued. `then` runs after the work with the new playlist's id,
// or a negative one when no playlist came of it.
void PlaylistManager::ImportPlaylistFile(const std::wstring& location, const std::wstring& extension,
                                         const std::wstring& referrer, std::function<void(int)> then)
{
    // A list from the web is fetched on the import's thread into a copy of its own.
    const bool web = IsWebLocation(location);
    std::wstring copyExtension = extension.empty() ? ExtensionOfLocation(location) : extension;
    std::shared_ptr<WebListFetch> fetch;
    if (web)
        fetch = std::make_shared<WebListFetch>(mHost, mHost.GetTempFolder());
    auto import = std::make_shared<ListImport>(location, location, referrer);
    // The work runs off the GUI thread and so gets a connection of its own. It is closed after a
    // fetch that failed as well as at the end of the work.
    std::shared_ptr<Library> library = TheLibrary().OpenAnotherConnection();

    ListImport::Services services;
    Engine* engine = &TheEngine();
    services.playable = [engine](const std::wstring& file, API::MetaMap& tags) {
        return engine->OpensAsAudio(file, tags);
    };
    // Lists from the web have their own queue, so a slow server does not hold up the songs and
    // playlist files that wait in the other one.
    ListImportQueue& imports = web ? *mWebListImports : *mListImports;
    // The work holds the queue's link, never the queue: it may outlive both
    // the queue and this manager once a close lets it go. Steps on the GUI
    // thread run only while the queue is open.
    std::shared_ptr<ListImportQueue::Link> queue = imports.GetLink();
    // Skins are added on the GUI thread. The step writes to a local by reference, which works
    // because the call waits for it; if the queue has closed, the step does not run and the id
    // stays -1.
    services.skinId = [this, queue](API::MetaMap& record) {
        int id = -1;
        queue->RunOnGuiThread([&] { id = mHost.AddSkinFromMetadata(record); });
        return id;
    };
    services.stop = queue->GetStopFlag();

    // A web location is named by its path, so a query does not end up in the title. An address
    // with no file name in its path shows as "playlist".
    std::wstring shown = FileNameParts::Split(web ? UriPathOf(location) : location).name;
    if (web && shown.empty())
        shown = L"playlist";
    // The number is kept to take this very line down again in the step after the work, whichever
    // way the import ended.
    const int status = mHost.PushStatus(L"Importing \"" + shown + L"\"");
    imports.Post(
        [this, queue, import, library, services, fetch, copyExtension] {
            // An error in here is logged and goes no further. The step after the work still runs,
            // so the status line is cleared and `then` is called.
            try {
                if (fetch && !import->Fetch(*fetch, copyExtension, queue->GetStopFlag())) {
                    library->Close();
                    return;
                }
                import->Run(*library, services);
                // The rows are read where they were written; the GUI thread only takes them.
                const int id = import->GetPlaylistId();
                if (id >= 0) {
                    // Used twice: `show` moves the new playlist's rows out, then the same object
                    // takes the library playlist's rows.
                    auto rows = std::make_shared<CppSQLite3Table>(ListImport::ReadPlaylistRows(*library, id));
                    Library::ChangeMark changes;
                    // The change mark is taken on the GUI thread before the library rows are read.
                    // A change made during that read then gives a different mark, and
                    // RefreshLibraryPlaylist does not use the outdated rows.
                    const auto show = [&] {
                        changes = TheLibrary().GetChangeMark();
                        ShowImportedList(id, std::move(*rows));
                    };
                    // False means that the queue has closed, and then the library rows need not be
                    // read at all.
                    if (queue->RunOnGuiThread(show)) {
                        *rows = ListImport::ReadPlaylistRows(*library, LibraryPlaylistId);
                        queue->RunOnGuiThread([&] { RefreshLibraryPlaylist(std::move(*rows), changes); });
                    }
                }
            } catch (const Exception& error) {
                LogQueueError(L"the playlist " + Helpers::LogQuoted(import->GetName()) + L" was not shown: " + error.GetMessage());
            }
            library->Close();
        },
        [this, import, status, then = std::move(then)] {
            mHost.ClearStatus(status);
            EndListImport(*import, then);
        },
        web ? ListImportQueue::Order::NotHolding : ListImportQueue::Order::Holding);
}

void PlaylistManager::ShowImportedList(int playlistId, CppSQLite3Table&& rows)
{
    LoadPlaylistRows(playlistId, std::move(rows));
    Fire(UpdatePlaylist, playlistId, -1);
}

// Uses the rows read on the worker when nothing has changed since `before`, which spares the GUI
// thread the query. Otherwise they are dropped and the playlist is read again here.
void PlaylistManager::RefreshLibraryPlaylist(CppSQLite3Table&& rows, const Library::ChangeMark& before)
{
    // Rows read before a later change (this thread's own, or a song import's
    // on its worker) would undo it in the view.
    if (TheLibrary().GetChangeMark() == before)
        ReloadPlaylistRows(LibraryPlaylistId, std::move(rows));
    else
        ReloadPlaylist(LibraryPlaylistId);
    Fire(UpdatePlaylist, LibraryPlaylistId, -1);
}

// An import without a playlist and without a refusal, such as a stopped one, ends silently. `then`
// comes last, so what was left out is told before the new playlist starts to play.
void PlaylistManager::EndListImport(ListImport& import, const std::function<void(int)>& then)
{
    const int id = import.GetPlaylistId();
    if (id < 0) {
        if (!import.GetRefusal().empty())
            mHost.ShowMessage(import.GetRefusal());
    } else {
        Fire(PlaylistListChange, id, -1);
        const std::wstring leftOut = import.GetLeftOutMessage();
        if (!leftOut.empty())
            mHost.ShowMessage(leftOut);
    }
    if (then)
        then(id);
}

bool PlaylistManager::IsImportingPlaylistFiles() const
{
    return mListImports->IsBusy() || mWebListImports->IsBusy();
}

bool PlaylistManager::OpenLocation(const std::wstring& location)
{
    std::wstring path = location;
    // `path` starts as the location itself, so anything that is not a file URI goes on unchanged.
    PlaylistEntryLocations::FileUriPath(location, path);
    // Lower case, so that "LIST.M3U" and "Pack.SNA" meet the comparisons below.
    const std::wstring extension = LowerText(ExtensionOfLocation(path));
    // A web location is never looked for on this machine, also one without a host.
    const bool web = IsWebLocation(path);
    const bool local = !web && PlaylistEntryLocations::IsLocal(path);
    // The scheme with its slashes is six characters long. A shorter text just gives a shorter
    // piece, which does not match.
    if (!web && !local && LowerText(path.substr(0, 6)) != L"sns://") {
        mHost.ShowMessage(L"\"" + Helpers::LogLine(path) +
                          L"\" cannot be opened: SONVIA opens files and web addresses (http, https, ftp).");
        return true;
    }
    const bool list = (local || web) && TheEngine().GetPlaylistSerializers().IsPlaylistExtension(extension);
    // Packages, "sns://" links and songs on the web are the command manager's.
    if (!list && (!local || extension == L"sns" || extension == L"sna"))
        return false;

    // Holds once it is opened: files opened after it wait behind it, but a
    // list that comes in after a later choice keeps to its place.
    const unsigned choice = ChooseLater();
    // A folder is told as one, whatever its name ends in.
    if (!list || (local && IsFolder(path))) {
        // In the order asked for: after the playlist files opened before it
        // (not those that wait for their server).
        mListImports->Then([this, path, choice] { OpenSong(path, choice); });
        return true;
    }
    // The id is tested before the choice: an import that failed has been reported by EndListImport
    // and must not use the choice up.
    ImportPlaylistFile(path, std::wstring(), std::wstring(), [this, path, choice](int playlistId) {
        if (playlistId < 0 || !TakeChoice(choice))
            return;
        // This runs from the queue after OpenLocation has returned, so no caller is left to catch
        // an error. It is logged and shown here.
        try {
            mHost.ShowTask(LibraryTaskId);
            SetActivePlaylist(playlistId);
            mFocusedPlaylistId = playlistId;
            Fire(FocusedPlaylistChange, playlistId, -1);
            StartEntry(playlistId, 0, true);
        } catch (const Exception& error) {
            LogQueueError(Helpers::LogQuoted(path) + L" cannot be played: " + error.GetMessage());
            mHost.ShowMessage(L"\"" + Helpers::LogLine(path) + L"\" cannot be played: " + error.GetMessage());
        }
    });
    return true;
}

// Runs as a step of the list-import queue, and deals with its own errors for that reason.
void PlaylistManager::OpenSong(const std::wstring& path, unsigned choice)
{
    try {
        // Read when the step runs, not when the song was asked for: if a playlist opened before it
        // has become active meanwhile, the song is added to that one.
        const int playlistId = GetActivePlaylistId();
        // Has to come before the next test, which a folder fails as well: it would be reported as
        // a file that cannot be found.
        if (IsFolder(path)) {
            mHost.ShowMessage(L"\"" + Helpers::LogLine(path) + L"\" is a folder, not a song or a playlist file.");
            return;
        }
        if (!IsRegularFile(path)) {
            mHost.ShowMessage(L"The file \"" + Helpers::LogLine(path) + L"\" cannot be found.");
            return;
        }
        // A missing path and a folder are ruled out by now, so a negative index is told as a file
        // that cannot be played.
        const int index = AddLocations(playlistId, {path}, true);
        if (index < 0) {
            mHost.ShowMessage(L"The file \"" + Helpers::LogLine(path) + L"\" is no song that SONVIA can play.");
            return;
        }
        // Added in any case; played unless the user chose something after it.
        PlayChosenEntry(choice, playlistId, index, true);
    } catch (const Exception& error) {
        LogQueueError(Helpers::LogQuoted(path) + L" cannot be played: " + error.GetMessage());
        mHost.ShowMessage(L"\"" + Helpers::LogLine(path) + L"\" cannot be played: " + error.GetMessage());
    }
}

// A playlist that is still being built is in the table but does not count as known, so
// SharePlaylist does not send out a half-filled list.
bool PlaylistManager::IsKnownPlaylist(int playlistId)
{
    CSQLiteDataTable table(TheLibrary().GetPlaylistTable());
    for (int row = 0; row < table.GetRowCount(); ++row) {
        if (table.GetIntValue(row, 0) == playlistId)
            return !mBuilding->Has(playlistId);
    }
    return false;
}

// True once the upload is queued; from then on the file is the upload's to remove. On each way out
// with false, no file of this call is meant to stay behind.
bool PlaylistManager::SharePlaylist(int playlistId, const PlaylistHeader& header)
{
    if (!IsKnownPlaylist(playlistId))
        return false;
    API::IPlaylist* playlist = GetPlaylistInterface(playlistId);
    // A fresh name for each call, so sharing the same playlist twice does not overwrite a file
    // that still waits for its upload.
    Guid guid;
    guid.Generate();
    std::wstring path = mHost.GetTempFolder() + L"/" + guid.GetText();
    // The upload removes it; a close that lets the upload go does too.
    const std::string made = Helpers::TemporaryFiles::Make([&] {
        // The file is written inside Make, which gets its path from the return value and so can
        // keep track of it. An empty result means that there is nothing to upload.
        TheEngine().GetPlaylistSerializers().SavePlaylistAsXspf(playlist, path, header);
        return sonvia::PathBytes(path);
    });
    if (made.empty())
        return false;
    if (mHost.QueuePlaylistUpload(header.title, path, false))
        return true;
    // The host did not take the upload, so the file is still this method's to remove.
    Helpers::TemporaryFiles::Remove(made);
    return false;
}

}  // namespace Sonvia::Services
