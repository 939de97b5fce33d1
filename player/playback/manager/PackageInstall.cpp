#include "manager/PackageInstall.h"

#include "errors/Exception.h"
#include "helpers/FileNameParts.h"
#include "helpers/LogText.h"
#include "manager/AddOnPackageReading.h"
#include "manager/InstallList.h"
#include "manager/PackageFiles.h"
#include "manager/PackageNames.h"
#include "manager/PlaylistManager.h"
#include "manager/UnfinishedInstalls.h"
#include "model/Playlist.h"
#include "services/LogManager.h"

#include "Library.h"
#include "LibrarySession.h"
#include "PackageManifest.h"
#include "ZipContainer.h"

#include <wx/stream.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <set>
#include <thread>
#include <utility>

namespace Sonvia::Services {
namespace {

std::wstring Quoted(const std::wstring& name)
{
    return L"\"" + Helpers::LogLine(name) + L"\"";
}

API::IXMLSerializable* MakePlaylist()
{
    return new Playlist();
}

std::wstring WithForwardSlashes(std::wstring location)
{
    for (wchar_t& c : location) {
        if (c == L'\\')
            c = L'/';
    }
    return location;
}

// Its Echoverse package in the skins folder, by the name a manifest gives; "" when none.
std::wstring LocalEchoverse(const std::wstring& skinsFolder, const std::wstring& name)
{
    if (!PackageNames::IsSingleName(name))
        return std::wstring();
    const std::wstring path = skinsFolder + L"/" + name + L".sns";
    return PackageFiles::Exists(path) ? path : std::wstring();
}

// A stop while the rows are written: they are rolled back.
class Stopped : public Exception {
public:
    Stopped() : Exception(IO::ZipContainer::StoppedText) {}
};

using Clock = std::chrono::steady_clock;

// A step of rows: at most this many units, and no more once it took this
// long. The window's writes wait for one step at most.
constexpr std::size_t UnitsPerStep = 512;
constexpr Clock::duration StepTime = std::chrono::milliseconds(10);
// A turn outlasts the pause of a connection that began to wait during the step.
constexpr Clock::duration ShortestTurn = std::chrono::milliseconds(20);

// Work on the library in steps, each a transaction of its own: `begin` and
// `end` inside it around its units (`end` told whether the last unit is in),
// `committed` after it. A connection that waited for a step gets a turn after
// it, until it wrote: it sleeps between its tries, in pauses that grow from
// 1 ms (15 ms at most while it waited for one step), and without a turn
// could find the lock held at every try.
struct Steps {
    std::function<void()> begin;
    std::function<void(std::size_t unit)> unit;
    std::function<void(bool last)> end;
    std::function<void()> committed;

    void Run(Library& library, std::size_t count) const
    {
        for (std::size_t next = 0; next < count;) {
            library.BeginTransaction();
            const Clock::time_point started = Clock::now();
            const std::uint64_t waits = library.GetOthersWaits();
            try {
                if (begin)
                    begin();
                const std::size_t first = next;
                do {
                    unit(next++);
                } while (next < count && next - first < UnitsPerStep && Clock::now() - started < StepTime);
                if (end)
                    end(next == count);
                library.CommitTransaction();
            } catch (...) {
                library.RollbackTransaction();
                throw;
            }
            if (committed)
                committed();
            if (next < count && library.GetOthersWaits() != waits) {
                const Clock::time_point until = Clock::now() + std::max(Clock::now() - started, ShortestTurn);
                const long long written = library.GetChangeMark().second;
                while (Clock::now() < until && library.GetChangeMark().second == written)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    }
};

}  // namespace

PackageInstall::PackageInstall(std::wstring path, std::wstring shownAs)
    : mPath(std::move(path)),
      mShownName(shownAs.empty() ? mPath : shownAs),
      mShown(L"\"" + Helpers::LogLine(mShownName) + L"\"")
{
}

PackageInstall::~PackageInstall() = default;

std::function<std::wstring(int)> PackageInstall::EchoverseCheckOf(
    const std::function<std::wstring(int descriptor, const IO::ReadWatch* watch)>& check, const IO::ReadWatch* watch)
{
    IO::ReadWatch stopOnly;
    if (watch != nullptr)
        stopOnly.stopped = watch->stopped;
    return [check, stopOnly](int descriptor) {
        return check ? check(descriptor, &stopOnly) : std::wstring(L"no Echoverse can be read now");
    };
}

std::wstring PackageInstall::Refused(bool opened, const std::wstring& why) const
{
    return L"The package " + mShown + (opened ? L" cannot be installed: " : L" cannot be read: ") + why + L".";
}

void PackageInstall::Run(Library& library, const Services& services)
{
    // The check reads all that the install reads; the install reads it again
    // (the file may have changed since), undoing all it made on any failure.
    if (services.step)
        services.step(L"check");
    bool opened = false;
    const std::wstring why = PlaylistManager::InspectPackage(mPath, services.entryLimit, opened, services.checkEchoverse,
                                                             services.tempFolder, &services.watch);
    if (services.watch.IsStopped()) {
        mStopped = true;
        return;
    }
    if (!why.empty()) {
        mRefusal = Refused(opened, why);
        return;
    }

    if (services.step)
        services.step(L"install");
    // What an earlier install left, because its undo could not finish then,
    // goes before this one looks at the library: this one would take its
    // rows for songs it found there.
    if (!UnfinishedInstalls::Undo(library, services.listFolder, services.musicFolder, services.skinsFolder)) {
        mRefusal = L"The package " + mShown +
                   L" cannot be installed: what an earlier install made could not be removed from the library yet.";
        return;
    }
    std::wstring failure;
    try {
        IO::ZipContainer container;
        container.SetReadWatch(services.watch);
        container.Open(mPath);
        IO::PackageManifest manifest(MakePlaylist);
        std::wstring refused = PlaylistManager::ReadPackageManifest(container, manifest);
        const std::wstring songFolder = services.musicFolder + L"/" + PackageNames::FolderName(manifest.name);
        mSongFolder = songFolder;
        if (refused.empty()) {
            // Named on the disk before anything is made.
            mList = std::make_unique<InstallList>(services.listFolder, songFolder, services.skinsFolder, mShownName);
            refused = Unpack(library, container, manifest, songFolder, services);
        }
        if (!refused.empty())
            failure = L"The package " + mShown + L" cannot be installed: " + refused + L".";
        else
            Record(library, manifest, songFolder, services);
    } catch (const Exception& error) {
        failure = L"The package " + mShown + L" cannot be installed: " + error.GetMessage();
    } catch (const std::exception&) {
        // The cipher's: the file changed since its check.
        failure = L"The package " + mShown + L" cannot be installed: it is damaged.";
    } catch (...) {
        Undo(library);
        throw;
    }
    if (mPlaylistId >= 0)
        return;
    Undo(library);
    mStopped = services.watch.IsStopped();
    if (!mStopped)
        mRefusal = failure;
}

std::wstring PackageInstall::Unpack(Library& library, IO::ZipContainer& container, IO::PackageManifest& manifest,
                                    const std::wstring& songFolder, const Services& services)
{
    PackageFiles::MakeFolders(services.skinsFolder);
    std::set<std::wstring> songs;
    // Each Echoverse is checked again on its copy before it is written.
    const AddOnPackageReading reading(*dynamic_cast<Playlist*>(manifest.GetPlaylist()),
                                      PackageNames::FolderName(manifest.name),
                                      EchoverseCheckOf(services.checkEchoverse, &services.watch), services.skinsFolder);
    Prepare(library, manifest, reading, songFolder, services);
    // A file is written only under a name the list gives it, into the
    // temporary file whose identity the list on the disk names.
    const auto write = [this](const std::wstring& target, wxInputStream& data) {
        if (!mList->Names(target)) {
            mList->NameFile(target);
            mList->Flush();
        }
        if (mTemporaries.count(target) == 0) {
            MakeTemporary(target);
            mList->Flush();
        }
        const Temporary temporary = mTemporaries[target];
        PackageFiles::Identity placed;
        const PackageFiles::Written written =
            PackageFiles::WriteNew(target, data, temporary.path, temporary.identity,
                                   [&](const PackageFiles::Identity& identity) {
                                       mList->Placing(target, identity.size, identity.modified);
                                       placed = identity;
                                   });
        // Renamed into place or removed.
        mTemporaries.erase(target);
        if (written == PackageFiles::Written::Placed)
            mMade.files.push_back(Placed{target, placed});
        return written;
    };
    const auto use = [&](const std::wstring& name, bool echoverse, wxInputStream& data) {
        if (echoverse) {
            // Installed as "<name>.sns", the name by which packages are found.
            const std::wstring target = services.skinsFolder + L"/" + FileNameParts::Split(name).name + L".sns";
            if (!PackageFiles::Exists(target)) {
                const PackageFiles::Written written = write(target, data);
                if (written == PackageFiles::Written::Damaged)
                    return false;
                if (written == PackageFiles::Written::Placed) {
                    mEchoverses.push_back(target);
                    mEchoverseEntries.push_back(name);
                }
            }
        } else {
            const std::wstring target = songFolder + L"/" + name;
            if (!PackageFiles::Exists(target)) {
                const PackageFiles::Written written = write(target, data);
                if (written == PackageFiles::Written::Damaged)
                    return false;
            }
            if (songs.insert(target).second) {
                mSongs.emplace_back();
                mSongs.back().path = target;
                mSongs.back().entry = name;
            }
        }
        if (services.step)
            services.step(name);
        return true;
    };
    const std::wstring refused = reading.Read(container, services.entryLimit, use);
    RemoveTemporaries();
    return refused;
}

void PackageInstall::MakeTemporary(const std::wstring& target)
{
    Temporary temporary;
    temporary.path = mList->TemporaryOf(target);
    temporary.identity = PackageFiles::MakeEmpty(temporary.path);
    mTemporaries[target] = temporary;
    mList->Made(target, temporary.identity.device, temporary.identity.inode);
}

void PackageInstall::RemoveTemporaries()
{
    for (const auto& [target, temporary] : mTemporaries)
        PackageFiles::RemoveIfSame(temporary.path, temporary.identity.device, temporary.identity.inode);
    mTemporaries.clear();
}

void PackageInstall::Prepare(Library& library, IO::PackageManifest& manifest, const AddOnPackageReading& reading,
                             const std::wstring& songFolder, const Services& services)
{
    const std::vector<std::wstring> songs = reading.SongTargets(songFolder);
    const std::vector<std::wstring> echoverses = reading.EchoverseTargets(services.skinsFolder);
    {
        LibrarySession session(library);
        mMade.folders = PackageFiles::MissingFolders(songFolder);
        mList->NameFolders(mMade.folders);
        for (const std::vector<std::wstring>* targets : {&songs, &echoverses}) {
            for (const std::wstring& target : *targets) {
                if (!PackageFiles::Exists(target))
                    mList->NameFile(target);
            }
        }
        // The rows it may add: whatever of these has a row once the install is
        // cut short was added since. Its web songs go as entries of its playlist.
        std::vector<std::string> songKeys;
        for (const std::wstring& song : songs) {
            if (library.FindSongId(WithForwardSlashes(song), false) < 0)
                songKeys.push_back(Library::StoredKey(Library::RowTable::Song, song));
            else
                mKnownSongs.insert(song);
        }
        std::vector<std::string> echoverseKeys;
        for (const std::wstring& echoverse : echoverses) {
            if (library.FindSkinId(echoverse) == -1)
                echoverseKeys.push_back(Library::StoredKey(Library::RowTable::Skin, echoverse));
        }
        mList->NameRowKeys(Library::RowTable::Song, songKeys);
        mList->NameRowKeys(Library::RowTable::Skin, echoverseKeys);
        mList->NamePlaylist(Library::StoredKey(Library::RowTable::Playlist, manifest.name));
        mList->NameMarks(library.MarkRows());
    }
    mList->Flush();
    PackageFiles::MakeFolders(songFolder);
    // Every file that may take a name is known by its identity on the disk
    // before the first does.
    for (const std::vector<std::wstring>* targets : {&songs, &echoverses}) {
        for (const std::wstring& target : *targets) {
            if (mList->Names(target) && mTemporaries.count(target) == 0)
                MakeTemporary(target);
        }
    }
    mList->Flush();
}

void PackageInstall::Record(Library& library, IO::PackageManifest& manifest, const std::wstring& songFolder,
                            const Services& services)
{
    LibrarySession session(library);
    // What takes long comes first, outside the transaction: the tags of the
    // songs the library does not know yet, and what it records of each
    // Echoverse.
    for (Song& song : mSongs) {
        if (services.watch.IsStopped())
            throw Stopped();
        // As the list named them: one added meanwhile the step finds.
        song.known = mKnownSongs.count(song.path) != 0;
        if (song.known)
            continue;
        if (services.readTags)
            services.readTags(song.path, song.tags);
        // A file without tags is known by its name.
        if (song.tags[API::NAME].empty())
            song.tags[API::NAME] = FileNameParts::Split(song.entry).name;
    }
    // What cannot be read gets no row, as the library records it.
    const auto readEchoverse = [&](const std::wstring& path) {
        SkinPackageInfo info;
        try {
            if (services.readEchoverse)
                info = services.readEchoverse(path);
        } catch (const Exception&) {
            info = SkinPackageInfo();
        }
        return info;
    };
    std::vector<SkinPackageInfo> echoverses;
    for (const std::wstring& path : mEchoverses)
        echoverses.push_back(readEchoverse(path));

    // The playlist's entries. Every name here is a plain file name or a web
    // address: the reading refused any other.
    std::vector<API::MetaMap> records;
    struct Found {
        std::wstring entry;  // as the playlist names it
        SkinPackageInfo info;
    };
    std::map<std::wstring, Found> found;
    for (PlaylistItem& item : dynamic_cast<Playlist*>(manifest.GetPlaylist())->GetEntries()) {
        const std::wstring& song = item.GetSongFile();
        const std::wstring& skin = item.GetSkinLocation();
        const bool webSong = PackageNames::IsWebAddress(song);
        API::MetaMap record;
        if (!song.empty())
            record[API::LOCATION] = webSong ? song : songFolder + L"/" + song;
        // A stream the library does not know yet is known by its address's name.
        if (webSong) {
            const FileNameParts parts = FileNameParts::Split(song);
            const std::wstring name = parts.extension.empty() ? parts.name : parts.Joined();
            record[API::NAME] = name.empty() ? song : name;
        }
        if (!skin.empty()) {
            const std::wstring local = LocalEchoverse(services.skinsFolder, FileNameParts::Split(skin).name);
            if (!local.empty()) {
                record[API::SKIN_LOCATION] = local;
                // One there before the package names it: its row is made here when it has none.
                if (found.count(local) == 0 && library.FindSkinId(local) == -1)
                    found.emplace(local, Found{skin, readEchoverse(local)});
            }
        }
        records.push_back(std::move(record));
    }
    if (services.watch.IsStopped())
        throw Stopped();

    // The units of the steps, in order: the songs it wrote, its Echoverses,
    // the Echoverses there before, the playlist, then the playlist's entries.
    std::vector<Song*> newSongs;
    for (Song& song : mSongs) {
        if (!song.known)
            newSongs.push_back(&song);
    }
    const std::size_t echoversesAt = newSongs.size();
    const std::size_t foundAt = echoversesAt + mEchoverses.size();
    std::vector<const std::pair<const std::wstring, Found>*> foundList;
    for (const auto& entry : found)
        foundList.push_back(&entry);
    const std::size_t playlistAt = foundAt + foundList.size();
    const std::size_t entriesAt = playlistAt + 1;

    int playlistId = -1;
    std::vector<std::pair<int, int>> entries;
    Library::RowMarks marks{};
    std::vector<Library::MadeRow> made;
    Steps steps;
    steps.begin = [&] {
        if (services.watch.IsStopped())
            throw Stopped();
        marks = library.MarkRows();
    };
    steps.unit = [&](std::size_t unit) {
        if (unit < echoversesAt) {
            // What it wrote must be recorded: a file no row names would stay unseen.
            Song& song = *newSongs[unit];
            if (library.AddSong(song.path, song.tags, true) <= 0)
                throw Exception(L"its song " + Quoted(song.entry) + L" could not be recorded in the library");
        } else if (unit < foundAt) {
            const std::size_t i = unit - echoversesAt;
            const int id = library.AddSkin(mEchoverses[i], L"", echoverses[i]);
            if (id != -1)
                library.SetSkinShared(id, 1);
            if (id == -1 || !library.IsSkinShared(mEchoverses[i]))
                throw Exception(L"its Echoverse " + Quoted(mEchoverseEntries[i]) +
                                L" could not be recorded in the library");
        } else if (unit < playlistAt) {
            // One there already that cannot be recorded would leave its entries without it.
            const auto& [path, echoverse] = *foundList[unit - foundAt];
            if (library.AddSkin(path, L"", echoverse.info) == -1)
                throw Exception(L"its Echoverse " + Quoted(echoverse.entry) +
                                L" could not be recorded in the library (the copy " + path +
                                L" already there cannot be read)");
        } else if (unit == playlistAt) {
            playlistId = library.CreatePlaylist(manifest.name);
            // Out of view until it is whole.
            if (services.building)
                services.building(playlistId);
        } else {
            API::MetaMap& record = records[unit - entriesAt];
            const auto location = record.find(API::LOCATION);
            const int songId =
                location == record.end() || location->second.empty() ? 0 : library.AddSong(location->second, record, true);
            const auto skin = record.find(API::SKIN_LOCATION);
            const int skinId = skin == record.end() ? -1 : library.FindSkinId(skin->second);
            if (songId > 0)
                entries.emplace_back(songId, skinId == -1 ? 0 : skinId);
        }
    };
    steps.end = [&](bool last) {
        if (!entries.empty())
            library.AppendPlaylistEntries(playlistId, entries);
        entries.clear();
        if (last && services.watch.IsStopped())
            throw Stopped();
        made = library.RowsMadeSince(marks);
        // By their ids before they are in: a kill after the commit finds them.
        mList->NameRows(made);
    };
    steps.committed = [&] {
        mMade.rows.insert(mMade.rows.end(), made.begin(), made.end());
        if (services.step)
            services.step(L"recorded");
    };
    steps.Run(library, entriesAt + records.size());
    EndList(library);
    mPlaylistId = playlistId;
}

void PackageInstall::EndList(Library& library)
{
    // The library writes without waiting for the disk: what it took or gave
    // back is on the disk before the list goes.
    PackageFiles::SyncFile(library.GetDatabasePath());
    mList->Remove();
    mList.reset();
}

std::size_t PackageInstall::RemoveRows(Library& library, std::vector<Library::MadeRow>& rows)
{
    // What holds a name goes before the name.
    std::stable_sort(rows.begin(), rows.end(), [](const Library::MadeRow& a, const Library::MadeRow& b) {
        return a.table < b.table;
    });
    std::size_t removed = 0;
    std::size_t inStep = 0;
    std::size_t done = 0;
    std::size_t reached = 0;
    Steps steps;
    steps.begin = [&] { inStep = 0; };
    steps.unit = [&](std::size_t unit) {
        inStep += library.RemoveMadeRow(rows[unit]) ? 1 : 0;
        reached = unit + 1;
    };
    steps.committed = [&] {
        removed += inStep;
        done = reached;
    };
    try {
        steps.Run(library, rows.size());
    } catch (...) {
        rows.erase(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(done));
        throw;
    }
    rows.clear();
    return removed;
}

void PackageInstall::Undo(Library& library)
{
    if (library.IsInTransaction())
        library.RollbackTransaction();
    std::vector<Library::MadeRow> left = mMade.rows;
    try {
        RemoveRows(library, left);
    } catch (const Exception& error) {
        LogManager::GetInstance()->LogError(L"Queue Manager: the rows the install of " + mShown +
                                            L" made could not be removed (the next install or start removes them): " +
                                            error.GetMessage());
    }
    // Only the files it placed, as it placed them: a file that took such a
    // name since, or whose bytes changed, is the user's.
    for (const Placed& file : mMade.files) {
        if (PackageFiles::RemoveIfUnchanged(file.path, file.identity) == PackageFiles::Removal::Changed)
            LogManager::GetInstance()->LogWarning(L"Queue Manager: " + Quoted(file.path) +
                                                  L" changed since the install of " + mShown +
                                                  L" placed it; it stays.");
    }
    RemoveTemporaries();
    for (auto folder = mMade.folders.rbegin(); folder != mMade.folders.rend(); ++folder)
        PackageFiles::RemoveEmptyFolder(*folder);
    if (mList) {
        try {
            // What the undo removed stays removed before the list tells what is left.
            PackageFiles::SyncFile(library.GetDatabasePath());
            if (left.empty())
                mList->Remove();
            else
                mList->Settle(left);
        } catch (const Exception& error) {
            LogManager::GetInstance()->LogError(L"Queue Manager: the list of what the install of " + mShown +
                                                L" made stays (the next install or start undoes it again): " +
                                                error.GetMessage());
            try {
                mList->Settle(left);
            } catch (const Exception&) {
            }
        }
    }
    mList.reset();
    mMade = Made();
    mEchoverses.clear();
    mEchoverseEntries.clear();
}

}  // namespace Sonvia::Services
