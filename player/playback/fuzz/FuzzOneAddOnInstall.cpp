/*
 * Feeds arbitrary bytes to an add-on package's check and then to its install, and aborts the
 * process when the two disagree. Run wraps the bytes as a package in a fresh state folder, sets up
 * a library, an engine and a playlist manager around it, and calls the check before the install.
 * Files and row counts noted between the two calls show what a refused install left behind.
 * AddOnInstallSeeds builds the starting inputs by writing small packages and reading their
 * archives back, in the form Run takes.
 */
#include "FileSystemPath.h"
#include "FuzzOneAddOnInstall.h"

#include "ArchiveBytes.h"
#include "FuzzEchoverses.h"
#include "PackageArchive.h"
#include "PlaylistManagerTestSupport.h"

#include "Library.h"
#include "LibrarySession.h"
#include "SkinManager.h"
#include "ZipContainer.h"
#include "errors/Exception.h"
#include "metadata/MetaMap.h"
#include "helpers/Utf8Text.h"
#include "manager/PlaylistManager.h"
#include "model/PlaylistViewColumn.h"

#include <wx/stream.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <random>
#include <unistd.h>

namespace fs = std::filesystem;

namespace Sonvia::Testing {
namespace {

// Aborting, rather than returning a failure, makes a broken rule a crash that the fuzzer reports
// together with the input that caused it.
[[noreturn]] void Broken(const std::string& rule, const std::wstring& detail)
{
    std::fprintf(stderr, "add-on install: %s: %s\n", rule.c_str(), Helpers::ToUtf8(detail).c_str());
    std::abort();
}

// Every file and folder under the folder, with its size.
std::map<std::string, std::uintmax_t> Listing(const fs::path& folder)
{
    std::map<std::string, std::uintmax_t> found;
    std::error_code error;
    // The error code forms are used so that a folder that does not exist gives an empty listing
    // instead of an exception.
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        const bool file = it->is_regular_file(error);
        // Folders are listed with size 0, so an empty folder left behind also shows up as a
        // difference.
        found[it->path().string()] = file ? it->file_size(error) : 0;
    }
    return found;
}

// The rows of everything an install may add, through the library's own tables.
std::string Rows(Services::Library& library)
{
    Services::LibrarySession session(library);
    std::string rows;
    CppSQLite3Table songs = library.GetPlaylistEntryTable(Services::PlaylistManager::LibraryPlaylistId);
    // Only the counts go into the text, as in "songs 3 skins 1 playlists 2", so two states can be
    // compared as plain strings.
    rows += "songs " + std::to_string(songs.numRows());
    CppSQLite3Table skins = library.GetSkinTable();
    rows += " skins " + std::to_string(skins.numRows());
    CppSQLite3Table playlists = library.GetPlaylistTable();
    rows += " playlists " + std::to_string(playlists.numRows());
    return rows;
}

}  // namespace

AddOnInstallTarget::AddOnInstallTarget(const std::string& folder) : mFolder(folder)
{
    // As the program's start does: the library names its columns by them.
    API::MetaMap::InitTables();
}

AddOnInstallTarget::~AddOnInstallTarget() = default;

// Returns the check's reason for refusing the package, empty when it passed. The state folder is
// rebuilt on each call, so a result depends on this input and not on those before it.
std::wstring AddOnInstallTarget::Run(const uint8_t* data, size_t size)
{
    const fs::path state = fs::path(mFolder) / "state";
    std::error_code ignored;
    // Also clears what a run that ended early by an exception may have left.
    fs::remove_all(state, ignored);
    fs::create_directories(state / "Temp");
    const std::wstring package = sonvia::FromPath(state / "in.sna");
    try {
        WritePackageArchive(package, std::vector<unsigned char>(data, data + size));
    } catch (const std::exception&) {
        // The cipher takes no empty text: the bytes as they are, no package.
        IO::ZipContainer::WriteFile(package, data, size);
    }
    std::wstring why;
    std::wstring failure;
    int id = -1;
    std::map<std::string, std::uintmax_t> filesBefore;
    std::string rowsBefore;
    {
        // Echoverses are checked and recorded as the program does it.
        IO::Fuzz::EchoverseReader echoverses((state / "echoverses").string());
        // The callbacks below hold a reference to this manager. Its owner is declared before the
        // library and the playlist manager, so it is destroyed after them.
        Services::SkinManager& skins = echoverses.Manager();
        Services::LibraryServices services;
        services.readPackage = [&skins](const std::wstring& path) { return skins.ReadLibraryPackageInfo(path); };
        services.busyTimeoutMs = 10000;
        Services::Library library(sonvia::FromPath(state / "SONVIA.db"), services);
        library.Initialize();
        TestEngineHost engineHost((state / "Temp").string(), (state / "Temp").string());
        Services::Engine engine(L"/nonexistent", engineHost);
        TestPlaylistHost host;
        host.library = &library;
        host.engine = &engine;
        host.tempFolder = sonvia::FromPath(state / "Temp");
        host.checkSkinFile = [&skins](int descriptor) { return skins.CheckPackageFile(descriptor); };
        Services::PlaylistManager manager(host);

        // The check comes before the snapshot, so a difference found later is due to the install
        // alone. Both calls get the same EntryLimit, as otherwise they could rightly disagree
        // about an entry's size.
        why = manager.CheckPackage(package, EntryLimit);
        // The listing covers the whole state folder with Temp in it, so temporary files left by a
        // refused install count as well.
        filesBefore = Listing(state);
        rowsBefore = Rows(library);
        try {
            id = manager.ImportPackage(package, L"", EntryLimit);
        } catch (const Exception& error) {
            failure = error.GetMessage();
        } catch (const std::exception&) {
            // A refusal has to arrive as the program's own Exception; another standard exception
            // breaks the rule even for a package the check refused.
            Broken("the install threw what is no Exception", why);
        }
        if (why.empty()) {
            if (!failure.empty())
                Broken("what the check passed did not install", failure);
            // Each song the playlist names is in the library and on disk.
            for (Services::PlaylistItem& entry : manager.GetPlaylist(id)->GetEntries()) {
                const std::wstring location = entry.GetMeta(Services::PlaylistViewColumn::SONG_LOCATION);
                // Only locations that begin with the music folder are looked up on disk. A stream
                // address such as the one in the "whole" seed has no file and is passed over.
                if (location.rfind(host.GetMusicFolder(), 0) == 0 && !fs::is_regular_file(sonvia::ToPath(location)))
                    Broken("a song of the installed playlist is missing", location);
            }
            // Each Echoverse it installed is one the library recorded, shared.
            for (const auto& [file, size] : Listing(sonvia::ToPath(host.GetSkinsFolder()))) {
                Services::LibrarySession session(library);
                if (!library.IsSkinShared(sonvia::PathText(file)))
                    Broken("an Echoverse the install wrote is not recorded", sonvia::PathText(file));
            }
        } else {
            if (failure.empty())
                Broken("what the check refused installed", why);
            // The check's reason need only be contained in the install's message, which may put
            // more words around it.
            if (failure.find(why) == std::wstring::npos)
                Broken("the install refused for another reason than the check", failure + L" / " + why);
            if (Listing(state) != filesBefore)
                Broken("a refused package left files", why);
            if (Rows(library) != rowsBefore)
                Broken("a refused package left rows", why);
        }
    }
    // The block above has ended, so the library, the engine and the manager are gone before their
    // folder is removed.
    fs::remove_all(state, ignored);
    return why;
}

// Gives each seed as a name and its archive bytes. The packages share nearly the same manifest and
// differ in which entries they carry and how large these are, so the fuzzer starts from several
// distinct cases.
std::vector<std::pair<std::string, std::string>> AddOnInstallSeeds()
{
    using Entries = std::vector<std::pair<std::wstring, std::string>>;
    const auto manifest = [](const std::string& items) {
        return "<PackageManifest version=\"1\" name=\"Seed\" id=\"0b0f8ac4-5d1e-4d6c-9a0e-3f1d2c4b5a69\"><mPlaylist>" +
               items + "</mPlaylist></PackageManifest>";
    };
    // Two items: the first names a song and an Echoverse, the second only a song. A package has to
    // carry one.mp3, Room.sns and two.mp3 to hold everything named here.
    const std::string item = "<item><song><location>one.mp3</location></song><skin><location>Room.sns</location>"
                             "</skin></item><item><song><location>two.mp3</location></song></item>";
    // An Echoverse as the program writes one, and bytes that are none (their CRC right all the same).
    const std::string room = IO::Fuzz::EncipherArchive(IO::Fuzz::MakeArchive(
        {{L"manifest.xml", "<manifest version=\"1.0.8.6\"><name>Room</name><uuid>u-room</uuid></manifest>"},
         {L"motion/listrotate.htbin", std::string("\1\0\0\0\0\0\0\0", 8)}}));
    std::string noise(5000, '\0');
    // The fixed seed gives the same noise each time, so the written seeds do not change from run
    // to run.
    std::mt19937 random(76);
    for (char& c : noise)
        c = static_cast<char>(random());
    const std::string stream = "<item><song><location>http://127.0.0.1:1/live.mp3</location></song></item>";
    // "unnamed" carries zeros.bin, which the manifest does not mention, at four times the entry
    // limit; "lacking" leaves out two.mp3; "over" has a song one byte above the limit;
    // "unreadable-echoverse" puts the noise in place of Room.sns.
    const std::vector<std::pair<std::string, Entries>> packages = {
        {"whole",
         {{L"manifest.xml", manifest(item + stream)},
          {L"one.mp3", std::string(3000, 'a')},
          {L"Room.sns", room},
          {L"two.mp3", std::string(5000, 'b')}}},
        {"unnamed",
         {{L"manifest.xml", manifest(item)},
          {L"one.mp3", "1"},
          {L"zeros.bin", std::string(AddOnInstallTarget::EntryLimit * 4, '\0')},
          {L"two.mp3", "2"}}},
        {"lacking", {{L"manifest.xml", manifest(item)}, {L"one.mp3", "1"}}},
        {"over", {{L"manifest.xml", manifest(item)}, {L"one.mp3", std::string(AddOnInstallTarget::EntryLimit + 1, 'o')}, {L"two.mp3", "2"}}},
        {"unreadable-echoverse",
         {{L"manifest.xml", manifest(item)}, {L"one.mp3", "1"}, {L"Room.sns", noise}, {L"two.mp3", "2"}}},
    };

    // The process id keeps two writers running at the same time out of each other's folder.
    const fs::path scratch = fs::temp_directory_path() / ("sonvia-addon-seeds-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    std::vector<std::pair<std::string, std::string>> seeds;
    for (const auto& [name, entries] : packages) {
        const std::wstring path = sonvia::FromPath(scratch / "seed.sna");
        {
            // The writer lives in its own block so that it is destroyed before the package is read
            // back.
            IO::ZipContainer writer(IO::PackageKeys::Current());
            writer.Create(path);
            for (const auto& [entry, bytes] : entries)
                writer.PutNextEntry(entry)->Write(bytes.data(), bytes.size());
            writer.Save();
        }
        const std::vector<unsigned char> archive = ReadPackageArchive(path);
        seeds.emplace_back(name, std::string(archive.begin(), archive.end()));
    }
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    return seeds;
}

}  // namespace Sonvia::Testing
