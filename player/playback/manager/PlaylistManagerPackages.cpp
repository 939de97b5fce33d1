// The playlist manager: playlist packages, written from a playlist with its
// songs and Echoverses, and installed as a new playlist.
#include "manager/PlaylistManager.h"

#include "errors/Exception.h"
#include "helpers/FileNameParts.h"
#include "helpers/LogText.h"
#include "manager/AddOnPackageReading.h"
#include "manager/PackageFiles.h"
#include "manager/PackageNames.h"
#include "manager/PlaylistHost.h"
#include "model/PlaylistViewColumn.h"
#include "serialization/SerializationHelper.h"
#include "services/LogManager.h"

#include "EntryText.h"
#include "Library.h"
#include "LibrarySession.h"
#include "PackageError.h"
#include "PackageManifest.h"
#include "ZipContainer.h"

#include <wx/stream.h>

#include <map>
#include <set>

namespace Sonvia::Services {
namespace {

namespace Column = PlaylistViewColumn;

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

}  // namespace

bool PlaylistManager::ExportPlaylistPackage(int playlistId, const std::wstring& path, const std::wstring& name,
                                            std::wstring* reason)
{
    auto fail = [&](const std::wstring& why) {
        LogManager::GetInstance()->LogError(L"Queue Manager: the playlist package " + Helpers::LogQuoted(path) +
                                            L" was not written: " + why);
        if (reason != nullptr)
            *reason = why;
        return false;
    };
    if (!IsKnownPlaylist(playlistId))
        return fail(L"there is no playlist " + std::to_wstring(playlistId) + L".");
    Playlist& playlist = Loaded(playlistId);

    // Each file once, in the order of the entries, each under a name of its
    // own: the import finds files by the names the manifest gives.
    std::vector<std::pair<std::wstring, std::wstring>> files;  // (path, entry name)
    std::map<std::wstring, std::wstring> entryOfPath;
    std::set<std::wstring> used{PackageNames::ManifestEntry};
    auto pack = [&](const std::wstring& file, const std::wstring& entryName) {
        const auto known = entryOfPath.find(file);
        if (known != entryOfPath.end())
            return known->second;
        const std::wstring unique = PackageNames::Unique(entryName, used);
        entryOfPath.emplace(file, unique);
        files.emplace_back(file, unique);
        return unique;
    };
    for (PlaylistItem& entry : playlist.GetEntries()) {
        const std::wstring song = entry.GetMeta(Column::SONG_LOCATION);
        entry.SetSkinFile(std::wstring());
        if (song.empty() || PackageNames::IsWebAddress(song)) {
            entry.SetSongFile(song);
            continue;
        }
        entry.SetSongFile(pack(song, FileNameParts::Split(song).Joined()));
        const std::wstring skin = entry.GetSkinLocation();
        if (entry.HasSkin() && !skin.empty() && !PackageNames::IsWebAddress(skin))
            entry.SetSkinFile(pack(skin, PackageNames::SkinEntryName(skin)));
    }

    try {
        IO::ZipContainer container;
        container.Create(path);
        IO::PackageManifest manifest;
        manifest.SetPlaylist(&playlist);
        manifest.name = name;
        std::wstring text;
        SerializationHelper().SaveToString(text, manifest);
        IO::WriteEntryText(*container.PutNextTextEntry(PackageNames::ManifestEntry), text);
        for (const auto& [file, entryName] : files)
            PackageFiles::CopyInto(file, *container.PutNextEntry(entryName));
        container.Save();
    } catch (const Exception& error) {
        return fail(error.GetMessage());
    }
    return true;
}

std::wstring PlaylistManager::ReadPackageManifest(IO::ZipContainer& container, IO::PackageManifest& manifest)
{
    // The manifest names the folder the songs go into, so it comes first.
    const std::wstring first = container.GetNextEntry();
    if (first.empty())
        return L"it holds nothing that can be read (damaged, or made with another key)";
    if (first != PackageNames::ManifestEntry)
        return L"it does not begin with its manifest";
    std::wstring text;
    if (!IO::ReadJoinedLines(container, text))
        return L"its manifest cannot be read";
    SerializationHelper().LoadFromString(text, manifest);
    if (dynamic_cast<Playlist*>(manifest.GetPlaylist()) == nullptr)
        return L"its manifest holds no playlist";
    return std::wstring();
}

std::wstring PlaylistManager::CheckPackage(const std::wstring& path, std::uint64_t entryLimit)
{
    bool opened = false;
    return InspectPackage(path, entryLimit, opened);
}

AddOnPackageReading PlaylistManager::PackageReading(IO::PackageManifest& manifest, const std::wstring& copyFolder)
{
    return AddOnPackageReading(*dynamic_cast<Playlist*>(manifest.GetPlaylist()),
                               PackageNames::FolderName(manifest.name),
                               [this](int descriptor) { return mHost.CheckSkinPackageFile(descriptor); }, copyFolder);
}

std::wstring PlaylistManager::InspectPackage(const std::wstring& path, std::uint64_t entryLimit, bool& opened)
{
    opened = false;
    try {
        IO::ZipContainer container;
        container.Open(path);
        opened = true;
        IO::PackageManifest manifest(MakePlaylist);
        const std::wstring why = ReadPackageManifest(container, manifest);
        if (!why.empty())
            return why;
        // An Echoverse reaches this whole, from the copy it was checked on.
        return PackageReading(manifest, mHost.GetTempFolder())
            .Read(container, entryLimit, [](const std::wstring&, bool echoverse, wxInputStream& data) {
                return echoverse || AddOnPackageReading::ReadThrough(data);
            });
    } catch (const IO::PackageRefused& error) {
        return error.Reason();
    } catch (const Exception& error) {
        return error.GetMessage();
    } catch (const std::exception&) {
        // The cipher's: cipher text that is not whole blocks.
        return L"it is damaged";
    }
}

struct PlaylistManager::PackageInstall {
    // Made by this install, each undone when it fails.
    std::vector<std::wstring> folders;  // outermost first
    std::vector<std::wstring> files;
    std::vector<std::wstring> echoverses;
};

int PlaylistManager::ImportPackage(const std::wstring& path, const std::wstring& shownAs, std::uint64_t entryLimit)
{
    const std::wstring shown = L"\"" + Helpers::LogLine(shownAs.empty() ? path : shownAs) + L"\"";
    // The check reads all that the install reads; the install reads it again
    // (the file may have changed since), undoing all it made on any failure.
    bool opened = false;
    const std::wstring why = InspectPackage(path, entryLimit, opened);
    if (!why.empty())
        throw Exception(L"The package " + shown + (opened ? L" cannot be installed: " : L" cannot be read: ") + why +
                        L".");

    Library& library = TheLibrary();
    PackageInstall made;
    int id = 0;
    std::wstring refused;
    try {
        IO::ZipContainer container;
        container.Open(path);
        IO::PackageManifest manifest(MakePlaylist);
        refused = ReadPackageManifest(container, manifest);
        const std::wstring songFolder = mHost.GetMusicFolder() + L"/" + mHost.GetApplicationFolderName() + L"/" +
                                        PackageNames::FolderName(manifest.name);
        library.BeginTransaction();
        if (refused.empty())
            refused = UnpackEntries(container, manifest, songFolder, entryLimit, made);
        if (!refused.empty())
            throw Exception(L"The package " + shown + L" cannot be installed: " + refused + L".");

        // Every name here is a plain file name or a web address: the reading refused any other.
        std::vector<API::MetaMap> records;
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
                const std::wstring local = mHost.FindLocalSkin(FileNameParts::Split(skin).name);
                if (!local.empty()) {
                    RecordEchoverse(local, skin, false);
                    record[API::SKIN_LOCATION] = local;
                }
            }
            records.push_back(std::move(record));
        }
        id = WritePlaylistFromEntries(records, manifest.name, std::wstring());
        library.CommitTransaction();
    } catch (const Exception& error) {
        UndoInstall(made);
        if (!refused.empty())
            throw;
        throw Exception(L"The package " + shown + L" cannot be installed: " + error.GetMessage());
    } catch (const std::exception&) {
        // The cipher's: the file changed since its check.
        UndoInstall(made);
        throw Exception(L"The package " + shown + L" cannot be installed: it is damaged.");
    } catch (...) {
        UndoInstall(made);
        throw;
    }
    AnnounceNewPlaylist(id);
    return id;
}

void PlaylistManager::UndoInstall(PackageInstall& made)
{
    Library& library = TheLibrary();
    if (library.IsInTransaction())
        library.RollbackTransaction();
    for (const std::wstring& echoverse : made.echoverses) {
        try {
            mHost.RemoveSkin(echoverse);
        } catch (const Exception& error) {
            LogManager::GetInstance()->LogError(L"Queue Manager: " + error.GetMessage());
        }
    }
    for (const std::wstring& file : made.files)
        PackageFiles::RemoveFile(file);
    for (auto folder = made.folders.rbegin(); folder != made.folders.rend(); ++folder)
        PackageFiles::RemoveEmptyFolder(*folder);
}

std::wstring PlaylistManager::UnpackEntries(IO::ZipContainer& container, IO::PackageManifest& manifest,
                                            const std::wstring& songFolder, std::uint64_t entryLimit,
                                            PackageInstall& made)
{
    Library& library = TheLibrary();
    const std::wstring skinsFolder = mHost.GetSkinsFolder();
    PackageFiles::MakeFolders(skinsFolder);
    made.folders = PackageFiles::MissingFolders(songFolder);
    PackageFiles::MakeFolders(songFolder);
    LibrarySession session(library);
    const AddOnPackageReading reading = PackageReading(manifest, skinsFolder);
    return reading.Read(container, entryLimit, [&](const std::wstring& name, bool echoverse, wxInputStream& data) {
        if (echoverse) {
            // Installed as "<name>.sns", the name by which packages are found.
            const std::wstring target = skinsFolder + L"/" + FileNameParts::Split(name).name + L".sns";
            if (PackageFiles::Exists(target))
                return true;
            const PackageFiles::Written written = PackageFiles::WriteNew(target, data);
            if (written == PackageFiles::Written::Damaged)
                return false;
            if (written == PackageFiles::Written::AlreadyThere)
                return true;
            made.files.push_back(target);
            made.echoverses.push_back(target);
            RecordEchoverse(target, name, true);
            return true;
        }
        const std::wstring target = songFolder + L"/" + name;
        if (!PackageFiles::Exists(target)) {
            const PackageFiles::Written written = PackageFiles::WriteNew(target, data);
            if (written == PackageFiles::Written::Damaged)
                return false;
            if (written == PackageFiles::Written::Placed)
                made.files.push_back(target);
        }
        if (library.FindSongId(WithForwardSlashes(target), false) < 0) {
            API::MetaMap record;
            TheEngine().GetAudioFileInfo(target, &record);
            // A file without tags is known by its name.
            if (record[API::NAME].empty())
                record[API::NAME] = FileNameParts::Split(name).name;
            if (library.AddSong(target, record, true) <= 0)
                throw Exception(L"its song " + Quoted(name) + L" could not be recorded in the library");
        }
        return true;
    });
}

void PlaylistManager::RecordEchoverse(const std::wstring& path, const std::wstring& name, bool installed)
{
    Library& library = TheLibrary();
    LibrarySession session(library);
    // The library keeps no row of a package it cannot read, and says nothing.
    if (installed || library.FindSkinId(path) < 0)
        mHost.AddSkin(path, std::wstring());
    if (installed)
        mHost.SetSkinShared(path, 1);
    if (library.FindSkinId(path) < 0 || (installed && !library.IsSkinShared(path)))
        throw Exception(L"its Echoverse " + Quoted(name) + L" could not be recorded in the library" +
                        (installed ? std::wstring() : L" (the copy " + path + L" already there cannot be read)"));
}

}  // namespace Sonvia::Services
