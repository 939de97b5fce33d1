#pragma once

#include "CppSQLite3Table.h"
#include "formats/PlaylistEntryLocations.h"
#include "formats/PlaylistHeader.h"
#include "metadata/MetaMap.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Sonvia::Services {

class Library;
class PlaylistSerializerRegistry;
class WebListFetch;

// One playlist file brought in as a new playlist, away from the GUI thread:
// its entries resolved from where the list is (an XSPF track's first location
// that can be had), every local file opened by the engine (a file it cannot
// play, a folder and a missing file are left out and counted), the songs
// written in short transactions and the playlist with its entries in one, so
// that it appears whole or not at all. A list from the web keeps only its web
// locations. The owner reads the results once Run has returned.
class ListImport {
public:
    struct Services {
        // Whether the engine plays a local file, with its tags; on Run's thread.
        PlaylistEntryLocations::AudioCheck playable;
        // The library's row of the Echoverse an entry names (found or added);
        // -1 when none. Called before any song is written.
        std::function<int(API::MetaMap& record)> skinId;
        // Set once the import is to stop (the queue closes): the read ends
        // where it is, and nothing more is written.
        const std::atomic<bool>* stop = nullptr;
    };

    // location: the list as given (a path or web address), from where its
    // entries point; path: the file read (for a list from the web, its
    // downloaded copy); referrer: what the new songs carry as REFERRER.
    ListImport(std::wstring location, std::wstring path, std::wstring referrer);

    // Reads the list with those readers, until `stop` (when given) is set.
    // Run reads it itself with readers of its own when this was not called
    // (the engine service's belong to the GUI thread).
    void Read(PlaylistSerializerRegistry& formats, const std::atomic<bool>* stop = nullptr);
    // Runs as a list is about to be read, on the import's thread, with where
    // the list is and the import's stop flag (tests hold an import there);
    // null for none. Set while no import runs.
    using ReadHook = std::function<void(const std::wstring& location, const std::atomic<bool>* stop)>;
    static void SetReadHook(ReadHook hook);
    // A list from the web: fetched into the fetch's copy and read from it
    // with readers of its own, then the copy goes. False when it could not
    // be had: the failure is the refusal (none when the fetch was stopped),
    // and Run is not to follow. On Run's thread.
    bool Fetch(WebListFetch& fetch, const std::wstring& extension, const std::atomic<bool>* stop);
    // Checks the entries and writes through `library`, a connection of the
    // calling thread's own. A library error leaves no playlist (the songs
    // written before it stay) and is told as the refusal; a stop leaves no
    // playlist and tells nothing.
    void Run(Library& library, const Services& services);

    // A playlist's rows as the views read them, read through `library`; the
    // other connection then gets as long a turn.
    static CppSQLite3Table ReadPlaylistRows(Library& library, int playlistId);

    // The new playlist's id; -1 when none was made.
    int GetPlaylistId() const { return mPlaylistId; }
    const std::wstring& GetName() const { return mName; }
    // Why no playlist was made, as the user is told; empty when one was, or
    // when the import was stopped.
    const std::wstring& GetRefusal() const { return mRefusal; }
    // "The playlist "<location>" could not be read: <problem>.", as the user is told.
    static std::wstring UnreadableMessage(const std::wstring& location, const std::wstring& problem);
    // What was left out, as the user is told ("3 entries of the playlist ...
    // were skipped: ...", a line for each kind, then "In the file of the
    // playlist ..., 2 lines were left out, ..." for lines of the file that
    // gave no entry); empty when nothing was.
    std::wstring GetLeftOutMessage() const;

    // How many of each kind of entry were left out, and the first few of their locations.
    struct LeftOut {
        std::size_t count = 0;
        std::vector<std::wstring> first;
    };
    static constexpr std::size_t NamedPerKind = 3;

private:
    static bool Stopped(const Services& services);
    // Resolves and checks each entry, and writes the song of each one taken
    // (in batches, leaving the other connection turns between them).
    void TakeEntries(Library& library, const Services& services, std::vector<std::pair<int, int>>& entries);
    // The playlist with the entries whose song was written, in one transaction.
    void MakePlaylist(Library& library, const std::vector<std::pair<int, int>>& entries);
    void Count(PlaylistEntryLocations::Entry entry, const std::wstring& location);
    // What was left out, kind by kind, without the count before it.
    std::wstring LeftOutDetails(const wchar_t* separator) const;

    std::wstring mLocation;
    std::wstring mPath;
    std::wstring mReferrer;
    bool mRead = false;
    // The read ended early: the records are not the list's.
    bool mReadStopped = false;
    std::vector<API::MetaMap> mRecords;
    std::vector<std::vector<std::wstring>> mOtherLocations;
    PlaylistHeader mHeader;
    std::wstring mProblem;
    // Lines of the file that gave no entry, as the reader told them.
    std::wstring mLeftOutLines;

    int mPlaylistId = -1;
    std::wstring mName;
    std::wstring mRefusal;
    LeftOut mMissing;
    LeftOut mFolders;
    LeftOut mNotAudio;
};

}  // namespace Sonvia::Services
