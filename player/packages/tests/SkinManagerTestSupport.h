#pragma once

// The Echoverse manager in the program: the core with the catalog's real
// services (the engine service on the "Null" device, the library on a real
// SONVIA.db in a private home, synchronisation downloading from a fake of the
// online service on 127.0.0.1, the manager itself) and the four stream
// handlers registered as the main window does, with a thumbnail handler that
// needs no display. The playlist manager's web streams are only recorded.
#include "CoreTestSupport.h"
#include "HandlerHarness.h"
#include "ManifestStreamHandler.h"
#include "MotionStreamHandler.h"
#include "ICookieSource.h"
#include "ServiceCatalog.h"
#include "SkinEventArgs.h"
#include "SkinManager.h"
#include "SkinManagerHost.h"
#include "VisualStreamHandler.h"

#include "api/IEventHandler.h"
#include "events/QueuedEventMarshaller.h"
#include "events/SnEvent.h"
#include "support/FakeOnlineService.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Sonvia::Testing {

// What the manager asks of the online services (the program's answers,
// recorded) and of the playlist manager (only recorded).
class TestSkinHost : public Services::SkinManagerHost {
public:
    std::wstring FetchSkin(const std::wstring& location, const std::wstring& referrer,
                           Helpers::FetchDone done) override;
    std::wstring GetLoginUserName() override;
    void PlayWebLocation(const std::wstring& stream, const std::wstring& skinLocation,
                         const std::wstring& name) override;
    void PlayCurrentEntryWhenIdle() override;
    void ShowEchoverse() override;
    Services::PlayChoices::Echoverse AskEchoverse() override;
    bool TakeEchoverse(const Services::PlayChoices::Echoverse& echoverse) override;
    bool TakeChoice(unsigned choice) override;
    unsigned GetEchoversesShown() override;

    // "location|referrer" per download asked for.
    std::vector<std::wstring> downloads;
    // "stream|package|name" per stream played.
    std::vector<std::wstring> played;
};

// The embedded browser's login cookie, as far as the user name goes.
class LoginName : public Net::ICookieSource {
public:
    LoginName();
    ~LoginName() override;
    std::wstring GetCookieValue(const std::wstring& url, const std::wstring& name) override;
    std::wstring user;
};

// The catalog of the program, with the manager over the test host.
class TestCatalog : public ServiceCatalog {
public:
    explicit TestCatalog(TestSkinHost& host) : mHost(host) {}
    API::IService* CreateSkinManager() override;

private:
    TestSkinHost& mHost;
};

// "thumbnail.jpg" without a display: writes the bytes it is given (nothing
// when they are empty); Read gives a new std::string of the entry.
class FixedThumbnailHandler : public API::IStreamHandler {
public:
    bool IsSingleEntry() override { return true; }
    void BeginRead() override {}
    void EndRead() override {}
    void* Read(const std::wstring& name, API::IStreamContainer& container) override;
    void Write(API::IStreamContainer& container) override;
    std::wstring GetName() override { return L"thumbnail.jpg"; }
    void DeleteReadResult(void* result) override;
    SONVIA_RESERVED_SLOTS

    std::string bytes = std::string("\xff\xd8\xff\xe0 thumbnail \xff\xd9", 16);
    int reads = 0;
    int deleted = 0;
};

// A handler whose Write and Read fail.
class FailingHandler : public API::IStreamHandler {
public:
    bool IsSingleEntry() override { return false; }
    void BeginRead() override { ++begun; }
    void EndRead() override { ++ended; }
    void* Read(const std::wstring&, API::IStreamContainer&) override;
    void Write(API::IStreamContainer& container) override;
    std::wstring GetName() override { return L"zzz"; }
    void DeleteReadResult(void*) override {}
    SONVIA_RESERVED_SLOTS

    int begun = 0;
    int ended = 0;
};

// Keeps "<event>:<name>|<location>|<manifest or ->" for each firing of the
// manager's events; may run a reaction inside the handler.
class SkinEventLog {
public:
    explicit SkinEventLog(Services::SkinManager& manager);
    ~SkinEventLog();

    std::vector<std::wstring> Entries() const { return mEntries; }
    // Entries of one event.
    std::vector<std::wstring> Of(const std::wstring& event) const;
    void Clear() { mEntries.clear(); }

    // Runs inside the handler of the named event.
    std::map<std::wstring, std::function<void(Services::SkinEventArgs&)>> reactions;

private:
    class Handler : public API::IEventHandler {
    public:
        Handler(SkinEventLog& log, std::wstring event) : mLog(log), mEvent(std::move(event)) {}
        int Invoke(API::IBase*, API::IEventArgs* args) override;
        SONVIA_RESERVED_SLOTS

    private:
        SkinEventLog& mLog;
        std::wstring mEvent;
    };

    Services::SkinManager& mManager;
    std::vector<std::pair<SnEvent*, std::unique_ptr<Handler>>> mHandlers;
    std::vector<std::wstring> mEntries;
};

// Message boxes ("message:<text>") and status texts ("status:<text>") of the
// core's status manager, in order.
class StatusLog : public API::IEventHandler {
public:
    StatusLog();
    ~StatusLog() override;
    int Invoke(API::IBase*, API::IEventArgs* args) override;
    std::vector<std::wstring> Messages() const;
    std::vector<std::wstring> entries;
    SONVIA_RESERVED_SLOTS
};

// One "manifest.xml" text.
struct ManifestText {
    ManifestText(std::wstring name = L"Room", std::wstring uuid = L"u-room", std::string version = "1.0.8.6",
                 int room = 3, int intensity = 4, std::vector<std::wstring> songs = {})
        : name(std::move(name)), uuid(std::move(uuid)), version(std::move(version)), room(room),
          intensity(intensity), songs(std::move(songs))
    {
    }
    std::wstring name;
    std::wstring uuid;
    std::string version;
    int room;
    int intensity;
    std::vector<std::wstring> songs;  // "fileName" of each song
    std::string Xml() const;
};

class SkinManagerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A package of the given entries; `name` lies in the skins folder unless absolute.
    std::wstring MakePackage(const std::string& name, const std::vector<PackageEntry>& entries);
    // A package with a manifest, the motion defaults and a thumbnail.
    std::wstring MakeSkin(const std::string& name, const ManifestText& manifest = {});
    std::filesystem::path SkinsFolder() const;
    std::wstring Skins(const std::string& name) const;
    std::wstring skinsFolder;

    Services::Library& TheLibrary() const;
    // SQL answers from the library's own connection (inside a session).
    int CountSkinRows();
    int SkinId(const std::wstring& location);
    std::string SkinColumn(const std::wstring& location, const char* column);
    // A playlist with one song whose entry is paired with the SKIN row.
    int AddPairedEntry(int skinId);
    // The entry's Echoverse; 0 for none, -1 for no such entry.
    int EntrySkinId(int entryId);

    void RegisterHandlers();
    void UnregisterHandlers();

    // The package's address on the fake online service, where it is served.
    std::wstring Serve(const std::string& path, const std::wstring& package);

    // From here on the test's thread plays the GUI thread, as the main
    // window's does in the program: the engine's events (a song's end among
    // them) and the last steps of the workers' jobs run on it while
    // RunGuiThreadUntil runs them, never on their own threads behind the
    // test's back. For tests that play songs.
    void PlayTheGuiThread();
    // Runs the GUI thread's calls until the condition holds; false when it
    // does not within a minute.
    bool RunGuiThreadUntil(const std::function<bool()>& condition);

    sonvia::test::FakeOnlineService service;
    TemporaryHome home;
    DeliveryReset delivery;
    std::optional<Helpers::QueuedEventMarshaller> guiThread;
    LoginName login;
    TestSkinHost host;
    TestCatalog catalog{host};
    Services::SkinManager* skins = nullptr;
    std::unique_ptr<IO::ManifestStreamHandler> manifestHandler;
    std::unique_ptr<IO::MotionStreamHandler> motionHandler;
    std::unique_ptr<IO::VisualStreamHandler> visualHandler;
    std::unique_ptr<FixedThumbnailHandler> thumbnailHandler;
    // Registered as "thumbnail.jpg" in place of thumbnailHandler when set.
    API::IStreamHandler* realThumbnailHandler = nullptr;
    bool registered = false;
};

// A head rotation of `count` samples starting at `first`, as its entry holds it.
std::string RotationEntry(int count, float first);
// The head rotation the engine service holds now.
std::vector<float> RotationHeld();

// The files in the folder and below it, by their names relative to it.
std::set<std::string> FilesBelow(const std::filesystem::path& folder);
// Anything beside the folder whose name begins with its own and more: what
// a load reads into before it is current.
std::vector<std::string> Beside(const std::filesystem::path& folder);

// A 16-bit PCM WAV of a 440 Hz tone.
void WriteWav(const std::filesystem::path& path, int channels, double seconds, int rate = 44100);

// The message of the SkinException (or Exception) that `action` throws;
// "(none)" when it throws nothing. `flag` gets a SkinException's flag.
std::wstring SkinErrorText(const std::function<void()>& action, int* flag = nullptr);

}  // namespace Sonvia::Testing
