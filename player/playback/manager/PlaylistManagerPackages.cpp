// The playlist manager: playlist packages, written from a playlist with its
// songs and Echoverses, and installed as a new playlist.
#include "manager/PlaylistManager.h"

#include "errors/Exception.h"
#include "helpers/FileNameParts.h"
#include "helpers/LogText.h"
#include "helpers/JobProgress.h"
#include "helpers/Utf8Text.h"
#include "manager/AddOnPackageReading.h"
#include "manager/InstallList.h"
#include "manager/ListImport.h"
#include "manager/ListImportQueue.h"
#include "manager/PackageFiles.h"
#include "manager/PackageInstall.h"
#include "manager/PackageNames.h"
#include "manager/PlaylistHost.h"
#include "manager/UnfinishedInstalls.h"
#include "model/PlaylistViewColumn.h"
#include "serialization/SerializationHelper.h"
#include "services/LogManager.h"

#include "EntryText.h"
#include "FileSystemPath.h"
#include "Library.h"
#include "LibrarySession.h"
#include "PackageError.h"
#include "PackageManifest.h"
#include "ZipContainer.h"

#include <wx/stream.h>

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>

namespace Sonvia::Services {
namespace {

namespace Column = PlaylistViewColumn;

// Factory handed to the manifest in InspectPackage, where no playlist exists yet to be filled. The
// export sets an existing one with SetPlaylist instead.
API::IXMLSerializable* MakePlaylist()
{
    return new Playlist();
}

}  // namespace

// Names the files first, storing each name on its entry, and only then writes the manifest and the
// files, because the manifest carries those names. The names are set on the loaded playlist
// itself, not on a copy. A failure is logged, put into reason if one is given, and returned as
// false.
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
    // The manifest's own name counts as taken from the start, so a song of the same name gets
    // another one.
    std::set<std::wstring> used{PackageNames::ManifestEntry};
    auto pack = [&](const std::wstring& file, const std::wstring& entryName) {
        // Two entries with the same path share one packed file and one name.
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
        // Cleared for every entry first, so that a name from an earlier export does not stay on an
        // entry that packs no Echoverse this time.
        entry.SetSkinFile(std::wstring());
        // A web address goes into the manifest as it is and nothing is packed for it. The entry's
        // Echoverse is passed over as well.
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
        // Must be the first entry written, since ReadPackageManifest refuses a package that begins
        // with anything else.
        IO::WriteEntryText(*container.PutNextTextEntry(PackageNames::ManifestEntry), text);
        for (const auto& [file, entryName] : files)
            PackageFiles::CopyInto(file, *container.PutNextEntry(entryName));
        // Inside the try block, so that an error on finishing the container is reported like one
        // on writing an entry.
        container.Save();
    } catch (const Exception& error) {
        return fail(error.GetMessage());
    }
    return true;
}

// Returns an empty string on success and otherwise the reason as a phrase. The container is left
// just behind the manifest, so the caller can go on with the songs. Errors thrown while parsing
// pass through to the caller.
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
    // The cast gives null both for a missing playlist and for an object of another type, so
    // callers may cast again without a test after an empty result.
    if (dynamic_cast<Playlist*>(manifest.GetPlaylist()) == nullptr)
        return L"its manifest holds no playlist";
    return std::wstring();
}

std::wstring PlaylistManager::CheckPackage(const std::wstring& path, std::uint64_t entryLimit,
                                           const IO::ReadWatch* watch)
{
    bool opened = false;
    return InspectPackage(path, entryLimit, opened, mHost.GetSkinPackageFileCheck(), mHost.GetTempFolder(), watch);
}

// Returns the same check as CheckPackage in a form that can be kept. The host's file check and
// temp folder are taken now and held by value, so the function does not use this manager when it
// runs.
PlaylistManager::PackageCheck PlaylistManager::GetPackageCheck(std::uint64_t entryLimit)
{
    return [entryLimit, check = mHost.GetSkinPackageFileCheck(), copyFolder = mHost.GetTempFolder()](
               const std::wstring& path, const IO::ReadWatch* watch) {
        bool opened = false;
        return InspectPackage(path, entryLimit, opened, check, copyFolder, watch);
    };
}

// Reads the package through without installing it. An empty result means it passed, anything else
// is the reason against it. opened tells the caller whether a failure came before or after the
// container could be opened.
std::wstring PlaylistManager::InspectPackage(const std::wstring& path, std::uint64_t entryLimit, bool& opened,
                                             const EchoverseFileCheck& checkEchoverse, const std::wstring& copyFolder,
                                             const IO::ReadWatch* watch)
{
    opened = false;
    try {
        IO::ZipContainer container;
        // Set before Open, so that the reads made while opening are watched too.
        if (watch != nullptr)
            container.SetReadWatch(*watch);
        container.Open(path);
        opened = true;
        IO::PackageManifest manifest(MakePlaylist);
        const std::wstring why = ReadPackageManifest(container, manifest);
        if (!why.empty())
            return why;
        // The cast cannot give null here, because ReadPackageManifest has already refused a
        // manifest without a playlist.
        const AddOnPackageReading reading(*dynamic_cast<Playlist*>(manifest.GetPlaylist()),
                                          PackageNames::FolderName(manifest.name),
                                          PackageInstall::EchoverseCheckOf(checkEchoverse, watch), copyFolder);
        // An Echoverse reaches this whole, from the copy it was checked on.
        return reading.Read(container, entryLimit, [](const std::wstring&, bool echoverse, wxInputStream& data) {
            // A song has to be read to its end to show that its data is sound, while an Echoverse
            // needs no second reading here.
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

namespace {

// Where installs put their songs' folders.
std::wstring PackageMusicFolder(PlaylistHost& host)
{
    // Shared by the installs and UndoUnfinishedInstalls, so that both work in the same folder.
    return host.GetMusicFolder() + L"/" + host.GetApplicationFolderName();
}

// What an install needs of the program, taken on the GUI thread for any thread.
PackageInstall::Services InstallServicesOf(PlaylistHost& host, Library& library, Engine& engine,
                                           std::uint64_t entryLimit)
{
    PackageInstall::Services services;
    services.musicFolder = PackageMusicFolder(host);
    services.listFolder = InstallList::FolderOf(library);
    services.skinsFolder = host.GetSkinsFolder();
    services.tempFolder = host.GetTempFolder();
    services.entryLimit = entryLimit;
    // The services keep a plain pointer to the engine, so the engine must outlive every install
    // that uses them.
    Engine* tags = &engine;
    services.readTags = [tags](const std::wstring& file, API::MetaMap& record) { tags->GetAudioFileInfo(file, &record); };
    services.readEchoverse = host.GetEchoverseReader();
    services.checkEchoverse = host.GetSkinPackageFileCheck();
    return services;
}

// The bytes an install reads: the package's data, once for the check and
// once for the install.
std::uint64_t InstallBytes(const std::wstring& path)
{
    struct stat info;
    // A file that cannot be examined counts as 0 bytes. That affects only the progress total and
    // is not reported from here.
    if (::stat(sonvia::PathBytes(path).c_str(), &info) != 0)
        return 0;
    return 2 * static_cast<std::uint64_t>(info.st_size);
}

}  // namespace

// Runs the whole install on the calling thread and returns the new playlist's id. Unlike
// InstallPackage it shows no progress, and a refusal is thrown as an Exception instead of being
// shown.
int PlaylistManager::ImportPackage(const std::wstring& path, const std::wstring& shownAs, std::uint64_t entryLimit)
{
    PackageInstall install(path, shownAs);
    install.Run(TheLibrary(), InstallServicesOf(mHost, TheLibrary(), TheEngine(), entryLimit));
    const int id = install.GetPlaylistId();
    if (id < 0)
        throw Exception(install.GetRefusal());
    AnnounceNewPlaylist(id);
    for (const std::wstring& echoverse : install.GetEchoverses())
        mHost.AddSkin(echoverse, std::wstring());
    return id;
}

// Returns as soon as the work is queued. The first function given to Post installs through a
// library connection of its own, and the second ends the install. The outcome reaches the caller
// through then, whose argument is negative if no playlist was made.
void PlaylistManager::InstallPackage(const std::wstring& path, const std::wstring& shownAs,
                                     std::function<void(int)> then, std::uint64_t entryLimit)
{
    // A queue that is closing is replaced, not used again, so an install asked for after a close
    // still gets one that is open.
    if (!mPackageInstalls || mPackageInstalls->IsClosing())
        mPackageInstalls =
            std::make_unique<ListImportQueue>([this] { mHost.RunPendingCalls(); }, L"add-on package install");
    // The work holds the queue's link, never the queue: it may outlive both
    // the queue and this manager once a close lets it go. Steps on the GUI
    // thread run only while the queue is open.
    std::shared_ptr<ListImportQueue::Link> queue = mPackageInstalls->GetLink();
    const std::wstring name = FileNameParts::Split(shownAs.empty() ? path : shownAs).name;
    // Built on the queue's stop flag, so the watch below, which asks progress, also sees a stop of
    // the queue.
    auto progress = std::make_shared<Helpers::JobProgress>(L"Installing \"" + Helpers::LogLine(name) + L"\"",
                                                           queue->GetStopFlag());
    progress->SetTotal(InstallBytes(path));
    auto install = std::make_shared<PackageInstall>(path, shownAs);
    // The work gets its own connection, which it closes when it ends.
    std::shared_ptr<Library> library = TheLibrary().OpenAnotherConnection();
    PackageInstall::Services services = InstallServicesOf(mHost, TheLibrary(), TheEngine(), entryLimit);
    // The new playlist stays out of the playlist list until the install ended.
    std::shared_ptr<PlaylistsBeingBuilt> building = mBuilding;
    // Holds -1 until the install reports its playlist. It is shared, since both the building
    // callback and the clean-up after Run need the id.
    auto built = std::make_shared<std::atomic<int>>(-1);
    services.building = [building, built](int id) {
        *built = id;
        building->Add(id);
    };
    services.watch.stopped = [progress] { return progress->IsStopped(); };
    services.watch.read = [progress, queue](std::uint64_t bytes) {
        // Advance decides when a step to the GUI thread is worth making, so not every read causes
        // one.
        if (progress->Advance(bytes)) {
            const int percent = progress->GetPercent();
            // progress is captured by reference, which relies on RunOnGuiThread not returning
            // while the step could still run. The steps that show the lists rely on the same.
            queue->RunOnGuiThread([&progress, percent] { progress->ShowPercent(percent); });
        }
    };
    services.step = [progress](const std::wstring& step) { progress->Step(step); };
    // Added before the work is posted, so IsInstallingPackages is true from here until the closing
    // function removes it.
    mInstallProgress.push_back(progress);
    progress->Show();

    mPackageInstalls->Post(
        [this, queue, install, library, services, building, built] {
            try {
                try {
                    install->Run(*library, services);
                } catch (...) {
                    // Whatever was thrown, the id must leave the list of playlists being built, or
                    // it would stay held back. The error then goes on to the outer handler.
                    building->Remove(*built);
                    throw;
                }
                // Whole or gone by now.
                building->Remove(*built);
                // The rows are read where they were written; the GUI thread only takes them.
                const int id = install->GetPlaylistId();
                // A negative id means the install was refused or stopped. There are no rows to
                // show, and EndPackageInstall does the reporting.
                if (id >= 0) {
                    auto rows = std::make_shared<CppSQLite3Table>(ListImport::ReadPlaylistRows(*library, id));
                    Library::ChangeMark changes;
                    const auto show = [&] {
                        // Taken before the rows of the library playlist are read, so that
                        // RefreshLibraryPlaylist can tell whether the library changed after this
                        // point.
                        changes = TheLibrary().GetChangeMark();
                        ShowImportedList(id, std::move(*rows));
                    };
                    // False means the step did not run because the queue was let go, and then
                    // reading the library playlist would be wasted.
                    if (queue->RunOnGuiThread(show)) {
                        *rows = ListImport::ReadPlaylistRows(*library, LibraryPlaylistId);
                        queue->RunOnGuiThread([&] { RefreshLibraryPlaylist(std::move(*rows), changes); });
                    }
                }
            } catch (const Exception& error) {
                LogManager::GetInstance()->LogError(L"Queue Manager: the package " + Helpers::LogQuoted(install->GetPath()) +
                                                    L" was not shown: " + error.GetMessage());
            }
            library->Close();
        },
        [this, install, progress, then = std::move(then)] {
            // The entry goes first, so IsInstallingPackages no longer counts this install when
            // then is called.
            mInstallProgress.erase(std::remove(mInstallProgress.begin(), mInstallProgress.end(), progress),
                                   mInstallProgress.end());
            progress->Hide();
            EndPackageInstall(*install, then);
        });
}

void PlaylistManager::UndoUnfinishedInstalls()
{
    Library& library = TheLibrary();
    // The folders are obtained the same way as in InstallServicesOf, so the undo looks where the
    // installs wrote.
    UnfinishedInstalls::Undo(library, InstallList::FolderOf(library), PackageMusicFolder(mHost), mHost.GetSkinsFolder());
}

bool PlaylistManager::IsInstallingPackages() const
{
    return !mInstallProgress.empty();
}

// Last step of InstallPackage, reporting one of three outcomes: stopped, refused or installed.
void PlaylistManager::EndPackageInstall(PackageInstall& install, const std::function<void(int)>& then)
{
    const int id = install.GetPlaylistId();
    if (id < 0) {
        // A stop was asked for, so it goes to the debug log without a message to the user. A
        // refusal is logged as an error and shown.
        if (install.WasStopped()) {
            LogManager::GetInstance()->LogDebug(L"Queue Manager: the install of " + Helpers::LogQuoted(install.GetPath()) +
                                               L" was stopped; nothing of it stays.");
        } else {
            LogManager::GetInstance()->LogError(L"Queue Manager: " + install.GetRefusal());
            mHost.ShowMessage(install.GetRefusal());
        }
    } else {
        // Fired only now, when the playlist is no longer marked as being built and may appear in
        // the list.
        Fire(PlaylistListChange, id, -1);
        // The Echoverse lists show what came with it.
        for (const std::wstring& echoverse : install.GetEchoverses())
            mHost.AddSkin(echoverse, std::wstring());
    }
    // Called after every outcome, also a stop or refusal, so the receiver must test for a negative
    // id. An empty function is allowed.
    if (then)
        then(id);
}

}  // namespace Sonvia::Services
