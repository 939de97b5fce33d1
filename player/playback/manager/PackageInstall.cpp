#include "manager/PackageInstall.h"

#include "errors/Exception.h"
#include "helpers/FileNameParts.h"
#include "helpers/LogText.h"
#include "manager/AddOnPackageReading.h"
#include "manager/PackageFiles.h"
#include "manager/PackageNames.h"
#include "manager/PlaylistManager.h"
#include "model/Playlist.h"
#include "services/LogManager.h"

#include "Library.h"
#include "LibrarySession.h"
#include "PackageManifest.h"
#include "ZipContainer.h"

#include <wx/stream.h>

#include <exception>
#include <set>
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

}  // namespace

PackageInstall::PackageInstall(std::wstring path, std::wstring shownAs)
    : mPath(std::move(path)), mShown(L"\"" + Helpers::LogLine(shownAs.empty() ? mPath : shownAs) + L"\"")
{
}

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
    std::wstring failure;
    try {
        IO::ZipContainer container;
        container.SetReadWatch(services.watch);
        container.Open(mPath);
        IO::PackageManifest manifest(MakePlaylist);
        std::wstring refused = PlaylistManager::ReadPackageManifest(container, manifest);
        const std::wstring songFolder = services.musicFolder + L"/" + PackageNames::FolderName(manifest.name);
        if (refused.empty())
            refused = Unpack(container, manifest, songFolder, services);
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

std::wstring PackageInstall::Unpack(IO::ZipContainer& container, IO::PackageManifest& manifest,
                                    const std::wstring& songFolder, const Services& services)
{
    PackageFiles::MakeFolders(services.skinsFolder);
    mMade.folders = PackageFiles::MissingFolders(songFolder);
    PackageFiles::MakeFolders(songFolder);
    std::set<std::wstring> songs;
    // Each Echoverse is checked again on its copy before it is written.
    const AddOnPackageReading reading(*dynamic_cast<Playlist*>(manifest.GetPlaylist()),
                                      PackageNames::FolderName(manifest.name),
                                      EchoverseCheckOf(services.checkEchoverse, &services.watch), services.skinsFolder);
    return reading.Read(container, services.entryLimit, [&](const std::wstring& name, bool echoverse,
                                                            wxInputStream& data) {
        if (echoverse) {
            // Installed as "<name>.sns", the name by which packages are found.
            const std::wstring target = services.skinsFolder + L"/" + FileNameParts::Split(name).name + L".sns";
            if (!PackageFiles::Exists(target)) {
                const PackageFiles::Written written = PackageFiles::WriteNew(target, data);
                if (written == PackageFiles::Written::Damaged)
                    return false;
                if (written == PackageFiles::Written::Placed) {
                    mMade.files.push_back(target);
                    mEchoverses.push_back(target);
                    mEchoverseEntries.push_back(name);
                }
            }
        } else {
            const std::wstring target = songFolder + L"/" + name;
            if (!PackageFiles::Exists(target)) {
                const PackageFiles::Written written = PackageFiles::WriteNew(target, data);
                if (written == PackageFiles::Written::Damaged)
                    return false;
                if (written == PackageFiles::Written::Placed)
                    mMade.files.push_back(target);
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
    });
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
        song.known = library.FindSongId(WithForwardSlashes(song.path), false) >= 0;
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

    library.BeginTransaction();
    try {
        // What it wrote must be recorded: a file no row names would stay unseen.
        for (Song& song : mSongs) {
            if (!song.known && library.AddSong(song.path, song.tags, true) <= 0)
                throw Exception(L"its song " + Quoted(song.entry) + L" could not be recorded in the library");
        }
        for (std::size_t i = 0; i < mEchoverses.size(); ++i) {
            const int id = library.AddSkin(mEchoverses[i], L"", echoverses[i]);
            if (id != -1)
                library.SetSkinShared(id, 1);
            if (id == -1 || !library.IsSkinShared(mEchoverses[i]))
                throw Exception(L"its Echoverse " + Quoted(mEchoverseEntries[i]) +
                                L" could not be recorded in the library");
        }
        // One there already that cannot be recorded would leave its entries without it.
        for (const auto& [path, echoverse] : found) {
            if (library.AddSkin(path, L"", echoverse.info) == -1)
                throw Exception(L"its Echoverse " + Quoted(echoverse.entry) +
                                L" could not be recorded in the library (the copy " + path +
                                L" already there cannot be read)");
        }
        const int id = library.CreatePlaylist(manifest.name);
        std::vector<std::pair<int, int>> entries;
        entries.reserve(records.size());
        for (API::MetaMap& record : records) {
            const auto location = record.find(API::LOCATION);
            const int songId =
                location == record.end() || location->second.empty() ? 0 : library.AddSong(location->second, record, true);
            const auto skin = record.find(API::SKIN_LOCATION);
            const int skinId = skin == record.end() ? -1 : library.FindSkinId(skin->second);
            if (songId > 0)
                entries.emplace_back(songId, skinId == -1 ? 0 : skinId);
        }
        library.AppendPlaylistEntries(id, entries);
        if (services.watch.IsStopped())
            throw Stopped();
        library.CommitTransaction();
        mPlaylistId = id;
    } catch (...) {
        library.RollbackTransaction();
        throw;
    }
}

void PackageInstall::Undo(Library& library)
{
    if (library.IsInTransaction())
        library.RollbackTransaction();
    for (const std::wstring& file : mMade.files)
        PackageFiles::RemoveFile(file);
    for (auto folder = mMade.folders.rbegin(); folder != mMade.folders.rend(); ++folder)
        PackageFiles::RemoveEmptyFolder(*folder);
    mMade = Made();
    mEchoverses.clear();
    mEchoverseEntries.clear();
}

}  // namespace Sonvia::Services
