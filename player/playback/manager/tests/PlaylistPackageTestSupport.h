#pragma once

// Playlist packages and the "qm" commands in the program: the core with the
// catalog's real services (the engine service rendering into a WAV file, the
// library on a real SONVIA.db, the Echoverse manager with its handlers, the
// synchronisation service, the playlist manager) in a private home, with the
// online service faked on 127.0.0.1. Songs are generated WAV and MP3 files,
// Echoverses real packages written through the container.
#include "CoreTestSupport.h"
#include "ServiceCatalog.h"

#include "api/IEventHandler.h"
#include "IStreamHandler.h"
#include "ManifestStreamHandler.h"
#include "api/ITask.h"
#include "events/QueuedEventMarshaller.h"
#include "events/SnEvent.h"
#include "support/FakeOnlineService.h"

#include <gtest/gtest.h>

#include <wx/init.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Sonvia {
namespace Services {
class Engine;
class Library;
class PlaylistManager;
class SkinManager;
}  // namespace Services

namespace Testing {

// A task of the task area that only keeps its place, so that the task
// manager can show it.
class PlaceholderTask : public API::ITask {
public:
    explicit PlaceholderTask(int id) : mId(id) {}
    bool CanShow() override { return true; }
    bool IsMainTask() override { return true; }
    void GetInfo(API::IInfo*) override {}
    int GetId() override { return mId; }
    int GetSearchKind() override { return 0; }
    API::IComponent* GetComponent() override { return nullptr; }
    API::ISearcheable* GetSearcheable() override { return nullptr; }
    API::INavigateable* GetNavigateable() override { return nullptr; }
    wxWindow* GetView(wxWindow*) override { return nullptr; }
    void OnShown() override {}
    void OnHidden() override {}
    void ReservedHook() override {}
    bool IsEmbedded() override { return false; }
    void EmbedView(wxWindow*, int, bool) override {}
    SONVIA_RESERVED_SLOTS

private:
    int mId;
};

// "thumbnail.jpg" without a display: reads the entry's bytes, writes none.
class ThumbnailBytesHandler : public API::IStreamHandler {
public:
    bool IsSingleEntry() override { return true; }
    void BeginRead() override {}
    void EndRead() override {}
    void* Read(const std::wstring& name, API::IStreamContainer& container) override;
    void Write(API::IStreamContainer&) override {}
    std::wstring GetName() override { return L"thumbnail.jpg"; }
    void DeleteReadResult(void* result) override;
    SONVIA_RESERVED_SLOTS
};

// Every firing of the events it is given, in order, as "Name(a,b)" (queue
// events: playlist id and index; online playlist requests: id, address, flag;
// status texts "status:<text>", message boxes "message:<text>").
class EventLog {
public:
    EventLog();
    ~EventLog();
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    void Follow(SnEvent& event, const std::wstring& name);
    // Unsubscribes from every event: before the services that own them close.
    void StopFollowing();
    std::vector<std::wstring> Take();
    // The entries that begin with the text.
    std::vector<std::wstring> Starting(const std::wstring& prefix) const;
    const std::vector<std::wstring>& Entries() const { return mEntries; }

private:
    class Recorder;
    std::vector<std::unique_ptr<Recorder>> mRecorders;
    std::vector<std::wstring> mEntries;
};

// One entry of a package: its name and bytes.
using PackageEntry = std::pair<std::wstring, std::string>;

// A file found under a folder: its path relative to the folder, and its
// modification time in nanoseconds.
using Listing = std::map<std::string, long long>;

class PlaylistPackageTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // ---- files -------------------------------------------------------------------------------
    // A WAV of a tone in <home>/songs (or the given folder); its path.
    std::wstring Song(const std::string& name, double seconds = 1.0, const std::string& folder = "songs");
    // A tagged MP3 in <home>/songs.
    std::wstring TaggedMp3(const std::string& name, const std::string& title, const std::string& artist,
                           const std::string& album);
    // An Echoverse package (manifest and thumbnail) at the path, by the container.
    std::wstring Skin(const std::filesystem::path& path, const std::wstring& name, const std::wstring& uuid);
    // A package of exactly these entries, in order, at the path.
    std::wstring Package(const std::filesystem::path& path, const std::vector<PackageEntry>& entries);
    // The manifest text of a playlist package: (song, skin) per entry, "" for none.
    static std::string ManifestText(const std::string& name,
                                    const std::vector<std::pair<std::string, std::string>>& items);
    // The entries of a package, in order, read by the container.
    static std::vector<PackageEntry> Entries(const std::wstring& path);
    static std::vector<std::wstring> EntryNames(const std::wstring& path);
    static std::string Bytes(const std::wstring& path);
    // Every file and folder under the folder (links not followed).
    static Listing List(const std::filesystem::path& folder);

    // ---- the program's state -------------------------------------------------------------------
    // A playlist of these (song, Echoverse) pairs, the Echoverse "" for none,
    // made through the manager; its id.
    int MakePlaylist(const std::wstring& name, const std::vector<std::pair<std::wstring, std::wstring>>& entries);
    // (song location, Echoverse location) of each entry of the cached playlist.
    std::vector<std::pair<std::wstring, std::wstring>> EntriesOf(int playlistId);
    // Ids of the playlists of exactly that name.
    std::vector<int> PlaylistsNamed(const std::wstring& name);
    // Rows of a query through a connection of its own, fields joined by "|".
    std::vector<std::string> Query(const std::string& sql);
    // The message of the exception the action throws; "(none)" when none.
    static std::wstring ErrorOf(const std::function<void()>& action);

    // ---- playing ----------------------------------------------------------------------------------
    // Runs the engine's calls to this thread until the condition holds (false after 20 s).
    bool PumpUntil(const std::function<bool()>& condition);
    // The largest sample of the engine's output file (read once the engine stopped).
    float OutputPeak();

    std::filesystem::path Home() const { return home.Root() / "home"; }
    std::filesystem::path MusicFolder() const { return Home() / "Music" / "SONVIA"; }
    std::filesystem::path SkinsFolder() const;
    std::filesystem::path OutputFile() const;

    wxInitializer wx;
    sonvia::test::FakeOnlineService service;
    TemporaryHome home;
    DeliveryReset delivery;
    Helpers::QueuedEventMarshaller marshaller;
    ServiceCatalog catalog;
    Services::PlaylistManager* playlists = nullptr;
    Services::Library* library = nullptr;
    Services::Engine* engine = nullptr;
    Services::SkinManager* skins = nullptr;
    std::unique_ptr<IO::ManifestStreamHandler> manifestHandler;
    ThumbnailBytesHandler thumbnailHandler;
    PlaceholderTask homeTask{0};
    PlaceholderTask libraryTask{1};
    EventLog events;
};

}  // namespace Testing
}  // namespace Sonvia
