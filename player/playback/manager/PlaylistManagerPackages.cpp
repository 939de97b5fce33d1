// The playlist manager: playlist packages, written from a playlist with its
// songs and Echoverses, and installed as a new playlist.
#include "manager/PlaylistManager.h"

#include "errors/Exception.h"
#include "helpers/FileNameParts.h"
#include "helpers/LogText.h"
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

#include <map>
#include <set>

namespace Sonvia::Services {
namespace {

namespace Column = PlaylistViewColumn;

void LogRefused(const std::wstring& package, const std::wstring& what)
{
    LogManager::GetInstance()->LogError(L"Queue Manager: the package " + Helpers::LogQuoted(package) + L" holds " +
                                        what +
                                        L", which is not a plain file name; it was passed over.");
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

std::wstring PlaylistManager::CheckPackage(const std::wstring& path)
{
    try {
        IO::ZipContainer container;
        container.Open(path);
        IO::PackageManifest manifest(MakePlaylist);
        return ReadPackageManifest(container, manifest);
    } catch (const IO::PackageRefused& error) {
        return error.Reason();
    } catch (const Exception& error) {
        return error.GetMessage();
    } catch (const std::exception&) {
        // The cipher's: cipher text that is not whole blocks.
        return L"it is damaged";
    }
}

int PlaylistManager::ImportPackage(const std::wstring& path)
{
    IO::ZipContainer container;
    container.Open(path);
    IO::PackageManifest manifest(MakePlaylist);
    const std::wstring why = ReadPackageManifest(container, manifest);
    if (!why.empty())
        throw Exception(L"The package " + path + L" cannot be installed: " + why + L".");
    auto* carried = dynamic_cast<Playlist*>(manifest.GetPlaylist());

    const std::wstring songFolder = mHost.GetMusicFolder() + L"/" + mHost.GetApplicationFolderName() + L"/" +
                                    PackageNames::FolderName(manifest.name);
    PackageFiles::MakeFolders(songFolder);
    UnpackEntries(container, path, songFolder);

    std::vector<API::MetaMap> records;
    for (PlaylistItem& item : carried->GetEntries()) {
        const std::wstring& song = item.GetSongFile();
        const std::wstring& skin = item.GetSkinLocation();
        const bool webSong = PackageNames::IsWebAddress(song);
        if (!song.empty() && !webSong && !PackageNames::IsSingleName(song)) {
            LogRefused(path, L"the song " + Helpers::LogQuoted(song));
            continue;
        }
        if (!skin.empty() && !PackageNames::IsSingleName(skin)) {
            LogRefused(path, L"the Echoverse " + Helpers::LogQuoted(skin));
            continue;
        }
        API::MetaMap record;
        if (!song.empty())
            record[API::LOCATION] = webSong ? song : songFolder + L"/" + song;
        if (!skin.empty()) {
            const std::wstring local = mHost.FindLocalSkin(FileNameParts::Split(skin).name);
            if (!local.empty())
                record[API::SKIN_LOCATION] = local;
        }
        records.push_back(std::move(record));
    }
    return CreatePlaylistFromEntries(records, manifest.name, std::wstring());
}

void PlaylistManager::UnpackEntries(IO::ZipContainer& container, const std::wstring& path,
                                    const std::wstring& songFolder)
{
    Library& library = TheLibrary();
    const std::wstring skinsFolder = mHost.GetSkinsFolder();
    PackageFiles::MakeFolders(skinsFolder);
    LibrarySession session(library);
    for (std::wstring name = container.GetNextEntry(); !name.empty(); name = container.GetNextEntry()) {
        if (name == PackageNames::ManifestEntry)
            continue;
        if (!PackageNames::IsSingleName(name)) {
            LogRefused(path, L"the entry " + Helpers::LogQuoted(name));
            continue;
        }
        if (PackageNames::IsSkinEntry(name)) {
            // Installed as "<name>.sns", the name by which packages are found.
            const std::wstring target = skinsFolder + L"/" + FileNameParts::Split(name).name + L".sns";
            if (PackageFiles::Exists(target))
                continue;
            PackageFiles::WriteNew(target, *container.GetInputStream());
            mHost.AddSkin(target, std::wstring());
            mHost.SetSkinShared(target, 1);
            continue;
        }
        const std::wstring target = songFolder + L"/" + name;
        if (!PackageFiles::Exists(target))
            PackageFiles::WriteNew(target, *container.GetInputStream());
        if (library.FindSongId(WithForwardSlashes(target), false) < 0) {
            API::MetaMap record;
            TheEngine().GetAudioFileInfo(target, &record);
            // A file without tags is known by its name.
            if (record[API::NAME].empty())
                record[API::NAME] = FileNameParts::Split(name).name;
            library.AddSong(target, record, true);
        }
    }
}

}  // namespace Sonvia::Services
