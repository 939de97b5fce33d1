/*
 * Brings a playlist file, or the downloaded copy of one on the web, into the library as a new
 * playlist. Read parses the list into records without touching the library, and Fetch downloads a
 * web list and reads it at once; Run reads only if neither was called before. Run then has
 * TakeEntries add the songs in batches and gather pairs of song and Echoverse ids, from which
 * MakePlaylist writes the playlist in one transaction. It ends with a playlist id or a refusal
 * text, or with neither when it was stopped. Entries left out are counted by kind on the way, for
 * the messages.
 */
#include "manager/ListImport.h"

#include "formats/LeftOutEntries.h"
#include "formats/PlaylistSerializerRegistry.h"
#include "helpers/FileNameParts.h"
#include "helpers/LogText.h"
#include "errors/Exception.h"
#include "helpers/RemoteTest.h"
#include "manager/WebListFetch.h"
#include "manager/WebListLocations.h"
#include "services/LogManager.h"

#include "ImportBatch.h"
#include "Library.h"
#include "LibrarySession.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

namespace Sonvia::Services {
namespace {

using Entry = PlaylistEntryLocations::Entry;

void LogQueueError(const std::wstring& text)
{
    LogManager::GetInstance()->LogError(L"Queue Manager: " + text);
}

void LogQueueWarning(const std::wstring& text)
{
    LogManager::GetInstance()->LogWarning(L"Queue Manager: " + text);
}

// Rows of a playlist read in one short statement.
constexpr int kRowsPerPart = 1000;

// Runs work that holds the library's lock, then leaves the other connection
// as long a turn: its waits are slept in steps of up to 100 ms, and without
// a pause it could find the lock held at every step.
template <class Work> void WithTurnAfter(Work&& work)
{
    // Work that took 80 ms is followed by a sleep of 80 ms. When the work throws, the pause is
    // left out and the exception goes on.
    const auto started = std::chrono::steady_clock::now();
    work();
    std::this_thread::sleep_for(std::chrono::steady_clock::now() - started);
}

// Made at first use, so it does not depend on the order in which static objects of other files are
// built. Hold it for any access to TheReadHook.
std::mutex& ReadHookLock()
{
    static std::mutex lock;
    return lock;
}

ListImport::ReadHook& TheReadHook()
{
    static ListImport::ReadHook hook;
    return hook;
}

// A UUID counts even when its text is empty, a location only when it has text.
bool NamesSkin(const API::MetaMap& record)
{
    const auto uuid = record.find(API::SKIN_UUID);
    const auto location = record.find(API::SKIN_LOCATION);
    return uuid != record.end() || (location != record.end() && !location->second.empty());
}

// "\"a\"", "\"a\" and \"b\"", "\"a\", \"b\" and \"c\"", "\"a\", \"b\", \"c\" and 2 more".
std::wstring Named(const ListImport::LeftOut& leftOut)
{
    std::wstring text;
    const std::size_t shown = leftOut.first.size();
    for (std::size_t index = 0; index < shown; ++index) {
        // The word "and" stands before the last name only when all are named; otherwise it is kept
        // for the "and 2 more" that follows.
        if (index > 0)
            text += index + 1 == shown && leftOut.count == shown ? L" and " : L", ";
        text += L"\"" + leftOut.first[index] + L"\"";
    }
    if (leftOut.count > shown)
        text += L" and " + std::to_wstring(leftOut.count - shown) + L" more";
    return text;
}

// A kind without entries adds nothing, not even the separator, so separators stand only between
// sentences.
void AddSentence(std::wstring& text, const wchar_t* separator, const ListImport::LeftOut& leftOut, const wchar_t* one,
                 const wchar_t* many)
{
    if (leftOut.count == 0)
        return;
    if (!text.empty())
        text += separator;
    text += Named(leftOut) + (leftOut.count == 1 ? one : many);
}

}  // namespace

ListImport::ListImport(std::wstring location, std::wstring path, std::wstring referrer)
    : mLocation(std::move(location)), mPath(std::move(path)), mReferrer(std::move(referrer))
{
}

void ListImport::SetReadHook(ReadHook hook)
{
    std::lock_guard<std::mutex> guard(ReadHookLock());
    TheReadHook() = std::move(hook);
}

void ListImport::Read(PlaylistSerializerRegistry& formats, const std::atomic<bool>* stop)
{
    // The hook is copied under the lock and called outside it: it may run long or set another
    // hook, which would block on a lock held here.
    ReadHook hook;
    {
        std::lock_guard<std::mutex> guard(ReadHookLock());
        hook = TheReadHook();
    }
    if (hook)
        hook(mLocation, stop);
    PlaylistReadLimits limits;
    limits.stop = stop;
    PlaylistReadOutcome outcome;
    formats.ReadPlaylistFile(mPath, mRecords, mHeader, &mProblem, &mOtherLocations, limits, &outcome);
    mRead = true;
    // A stopped reading is kept apart from a problem: Run then ends without a refusal, since the
    // list itself may be fine.
    mReadStopped = outcome.stopped;
    mLeftOutLines = outcome.leftOutLines;
}

std::wstring ListImport::UnreadableMessage(const std::wstring& location, const std::wstring& problem)
{
    return PlaylistSerializerRegistry::UnreadableMessage(location, problem);
}

// False means that the download failed, with the reason in mRefusal. True says only that the copy
// was fetched: a problem in reading it, or a stop, shows in Run.
bool ListImport::Fetch(WebListFetch& fetch, const std::wstring& extension, const std::atomic<bool>* stop)
{
    if (!fetch.Run(mLocation, extension, stop)) {
        mRefusal = fetch.GetFailure();
        return false;
    }
    mPath = fetch.GetPath();
    PlaylistSerializerRegistry formats;
    formats.RegisterStandardSerializers(PlaylistFileServices{});
    Read(formats, stop);
    // The copy is no longer needed, as the records are in memory and mRead keeps Run from opening
    // it again. mPath stays set because its extension is still used.
    fetch.Remove();
    return true;
}

void ListImport::Run(Library& library, const Services& services)
{
    if (!mRead) {
        PlaylistSerializerRegistry formats;
        formats.RegisterStandardSerializers(PlaylistFileServices{});
        Read(formats, services.stop);
    }
    if (mReadStopped || Stopped(services))
        return;
    // A list from the web without a title is "playlist", whatever its copy was called.
    const std::wstring untitled = IsWebLocation(mLocation) ? L"playlist" : FileNameParts::Split(mPath).name;
    mName = mHeader.title.empty() ? untitled : mHeader.title;
    const bool holdsEntries = !mRecords.empty();

    // Starts with what the reader found wrong; an exception from the library replaces it.
    std::wstring problem = mProblem;
    try {
        std::vector<std::pair<int, int>> entries;
        TakeEntries(library, services, entries);
        if (Stopped(services))
            return;
        MakePlaylist(library, entries);
    } catch (const Exception& error) {
        problem = L"the library did not take it (" + error.GetMessage() + L")";
        mPlaylistId = -1;
    }
    // Once a playlist was made the import counts as done, even if the reader had a problem with
    // part of the list; that problem matters only when nothing came of it.
    if (mPlaylistId >= 0 || Stopped(services))
        return;

    // A problem already known comes first, then an empty list, and only then the reasons why its
    // entries were left out.
    if (problem.empty() && !holdsEntries) {
        problem = L"it holds no entries";
    } else if (problem.empty()) {
        std::wstring details = LeftOutDetails(L"; ");
        // Lines the reader left out may have held the entries that would play.
        if (!mLeftOutLines.empty())
            details += (details.empty() ? L"" : L"; ") + mLeftOutLines;
        problem = L"none of its entries can be played" + (details.empty() ? details : L" (" + details + L")");
    }
    mRefusal = UnreadableMessage(mLocation, problem);
    LogQueueError(L"The playlist " + Helpers::LogQuoted(mLocation) + L" could not be read: " + problem + L".");
}

// Without a stop flag the import cannot be stopped and this is always false.
bool ListImport::Stopped(const Services& services)
{
    return services.stop != nullptr && services.stop->load();
}

void ListImport::TakeEntries(Library& library, const Services& services, std::vector<std::pair<int, int>>& entries)
{
    // Entries point from where the list is: a downloaded copy stands for its address.
    const bool remote = IsWebLocation(mLocation);
    // The base is the list's address or path, but the extension comes from the file that was read.
    const PlaylistEntryLocations locations(remote ? mLocation : mPath, PlaylistSerializerRegistry::ExtensionOf(mPath));
    // Nothing on this machine is opened for a list from the web.
    const PlaylistEntryLocations::AudioCheck check = remote ? nullptr : services.playable;
    // The loop below indexes both vectors alike, so this one gets an element for each record even
    // where the reader gave fewer.
    mOtherLocations.resize(mRecords.size());
    // (song, Echoverse) of each entry taken; held units point into it.
    entries.reserve(mRecords.size());

    LibrarySession session(library);
    ImportBatch batch(&library);
    LeftOutEntries leftOut;
    for (std::size_t index = 0; index < mRecords.size() && !Stopped(services); ++index) {
        // A reference, so what is changed here stays in mRecords, where the units held by the
        // batch still find it.
        API::MetaMap& record = mRecords[index];
        std::wstring why;
        const Entry entry = locations.Prepare(record, why, check, mOtherLocations[index]);
        if (entry != Entry::Ready) {
            // A file of this machine a web list names is left out for that, not counted.
            if (!remote)
                Count(entry, locations.Shown(locations.Resolve(record[API::LOCATION])));
            leftOut.Add(std::move(why));
            continue;
        }
        if (remote) {
            // KeepWebLocations works on a whole list, so the record goes in as a list of one. If
            // it comes back empty the entry is passed over, with neither a count nor a line in the
            // log.
            std::vector<API::MetaMap> kept(1, record);
            KeepWebLocations(kept, mLocation);
            if (kept.empty())
                continue;
            record = std::move(kept.front());
        }
        // The Echoverse's row is written on the other connection: never while
        // this one holds a transaction, which it does only inside Add.
        int skinId = 0;
        // A negative id becomes 0, the same as for an entry that names no Echoverse.
        if (services.skinId && NamesSkin(record))
            skinId = std::max(services.skinId(record), 0);
        record[API::REFERRER] = mReferrer;
        // The song id is 0 until the batch runs the unit below; MakePlaylist leaves out pairs
        // where it still is.
        entries.emplace_back(0, skinId);
        // Stays valid although entries grows: at most one pair is added per record and room for
        // that many was reserved, so the vector does not move.
        int& songId = entries.back().first;
        const std::wstring location = record[API::LOCATION];
        auto write = [&library, &record, &songId, location] { songId = library.AddSong(location, record, true); };
        // Only the Add that brings the batch up to MaxUnits is followed by a pause; pausing after
        // the others would gain the other connection nothing.
        if (batch.GetPendingCount() + 1 < ImportBatch::MaxUnits)
            batch.Add(location, std::move(write));
        else
            WithTurnAfter([&] { batch.Add(location, std::move(write)); });
    }
    // Writes the units still held, also after a stop. The song ids are complete only from here on.
    WithTurnAfter([&] { batch.Flush(); });
    if (leftOut.Count() > 0) {
        LogQueueWarning(L"the playlist " + Helpers::LogQuoted(mLocation) + L": " +
                        leftOut.Told(L"entry was left out", L"entries were left out") + L".");
    }
}

void ListImport::MakePlaylist(Library& library, const std::vector<std::pair<int, int>>& entries)
{
    std::vector<std::pair<int, int>> rows;
    rows.reserve(entries.size());
    for (const auto& entry : entries) {
        // Entries whose song got no id are dropped; the others keep the order of the list.
        if (entry.first > 0)
            rows.push_back(entry);
    }
    // No empty playlist is made. The id stays as it was, and Run turns that into a refusal.
    if (rows.empty())
        return;
    LibrarySession session(library);
    WithTurnAfter([&] {
        // The playlist and its entries go in together, so a failure between them leaves no empty
        // playlist behind.
        library.BeginTransaction();
        try {
            const int id = library.CreatePlaylist(mName);
            library.AppendPlaylistEntries(id, rows);
            library.CommitTransaction();
            // Set only after the commit, so that an id never stands for a playlist that was rolled
            // back.
            mPlaylistId = id;
        } catch (...) {
            library.RollbackTransaction();
            // Passed on after the rollback; Run turns an Exception into the text of the refusal.
            throw;
        }
    });
}

CppSQLite3Table ListImport::ReadPlaylistRows(Library& library, int playlistId)
{
    // Each part a short read, with a turn for the other connection after it.
    auto started = std::chrono::steady_clock::now();
    // Sleeps as long as the time since the last turn and then starts the clock anew, so the sleep
    // is not counted as reading: a part that took 30 ms is followed by 30 ms of pause.
    const auto turn = [&started] {
        std::this_thread::sleep_for(std::chrono::steady_clock::now() - started);
        started = std::chrono::steady_clock::now();
    };
    CppSQLite3Table rows = library.GetPlaylistEntryTableInParts(playlistId, kRowsPerPart, turn);
    // One more turn for what was read since the last one.
    turn();
    return rows;
}

void ListImport::Count(Entry entry, const std::wstring& location)
{
    LeftOut* kind = entry == Entry::Missing ? &mMissing
                    : entry == Entry::Folder ? &mFolders
                    : entry == Entry::NotAudio ? &mNotAudio
                                               : nullptr;
    // Other outcomes have no sentence of their own in the messages, so they are not counted.
    if (kind == nullptr)
        return;
    ++kind->count;
    // The count goes on after the names stop at NamedPerKind; from the difference Named makes its
    // "and 2 more".
    if (kind->first.size() < NamedPerKind)
        kind->first.push_back(location);
}

// With "; " as separator, one missing file and one folder give: "a.mp3" does not exist; "Old" is a
// folder. There is no full stop at the end, the callers add what they need.
std::wstring ListImport::LeftOutDetails(const wchar_t* separator) const
{
    std::wstring text;
    AddSentence(text, separator, mMissing, L" does not exist", L" do not exist");
    AddSentence(text, separator, mFolders, L" is a folder", L" are folders");
    AddSentence(text, separator, mNotAudio, L" is no song that SONVIA can play", L" are no songs that SONVIA can play");
    return text;
}

std::wstring ListImport::GetLeftOutMessage() const
{
    // Without a playlist the refusal carries these details instead.
    if (mPlaylistId < 0)
        return std::wstring();
    std::wstring text;
    const std::size_t total = mMissing.count + mFolders.count + mNotAudio.count;
    if (total > 0) {
        // One line for each kind of entry left out.
        const int kinds = (mMissing.count > 0) + (mFolders.count > 0) + (mNotAudio.count > 0);
        // One kind goes on the same line, several on a line each: two missing files and a folder
        // give "3 entries of the playlist ... were skipped:" and two lines below it. The separator
        // brings the full stop of each line but the last, which is added here.
        text = std::to_wstring(total) +
               (total == 1 ? L" entry of the playlist \"" + mName + L"\" was skipped"
                           : L" entries of the playlist \"" + mName + L"\" were skipped") +
               (kinds == 1 ? L": " : L":\n") + LeftOutDetails(L".\n") + L".";
    }
    // Lines the reader could not take may have named songs too.
    if (!mLeftOutLines.empty())
        text += (text.empty() ? L"" : L"\n") + std::wstring(L"In the file of the playlist \"") + mName + L"\", " +
                mLeftOutLines + L".";
    return text;
}

}  // namespace Sonvia::Services
