/*
 * Hands the core scripted services and writes their work into one program-wide list that tests
 * compare afterwards. Each service passes through Make, where the test's "adjust" can set hooks
 * before the core sees it; CreateEngine then wraps those hooks with the connect and disconnect of
 * the real engine. Calls are written down before a hook runs or a failure is thrown, so a failing
 * call leaves its entry too. The catalog must outlive the engine service, whose hook refers back
 * to it.
 */
#pragma once

// A service catalog for the core's own tests: every outside service is a
// recording stand-in that can be told to fail, the engine service connects
// the real engine (so the log service writes "app.log"), and the command host
// records what links and commands ask of playback and packages.
#include "FileSystemPath.h"
#include "api/ICommandGroup.h"
#include "api/IWebClient.h"
#include "core/CoreImp.h"
#include "core/ICommandHost.h"
#include "core/IServiceCatalog.h"
#include "errors/Exception.h"
#include "errors/SkinException.h"
#include "services/PathManager.h"

#include "SonviaAPI.h"

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Sonvia::Testing {

// Everything the fakes were asked, in order ("init Audio Engine", "close
// Library Manager", "delete Sync Manager", "PlayFile x", ...).
inline std::vector<std::string>& Journal()
{
    // Static inside an inline function, so all sources that include the header share one list.
    // Nothing here empties it; a test does that itself.
    static std::vector<std::string> journal;
    return journal;
}

inline std::string Narrow(const std::wstring& text)
{
    return sonvia::PathBytes(text);
}

// Both a service and a command group, so the same object can be started by the core and receive
// its commands.
class FakeService : public API::IService, public Services::ICommandGroup {
public:
    explicit FakeService(std::string name) : mName(std::move(name)) {}
    // Writes the entry by which tests see that the core has freed the service.
    ~FakeService() override { Journal().push_back("delete " + mName); }

    void Initialize() override
    {
        // Written before the hook, so an initialization that throws still shows up as attempted.
        Journal().push_back("init " + mName);
        if (onInitialize)
            onInitialize();
    }
    void Close() override
    {
        Journal().push_back("close " + mName);
        if (onClose)
            onClose();
    }
    // The pointer is valid only as long as the service lives.
    const char* GetName() override { return mName.c_str(); }

    bool ExecuteCommand(const std::wstring& command, const std::vector<std::wstring>& arguments) override
    {
        // Each positional argument gets its own brackets: command "Seek" with "10" on the engine
        // gives "Audio Engine Seek [10]".
        std::string line = mName + " " + Narrow(command);
        for (const std::wstring& argument : arguments)
            line += " [" + Narrow(argument) + "]";
        Journal().push_back(line);
        return answer;
    }
    bool ExecuteCommand(const std::wstring& command, std::map<std::wstring, std::wstring>& parameters) override
    {
        // The map is sorted, so the "key=value" parts come in key order, whatever the order they
        // were given in.
        std::string line = mName + " " + Narrow(command);
        for (const auto& [key, value] : parameters)
            line += " " + Narrow(key) + "=" + Narrow(value);
        Journal().push_back(line);
        // Added after the line was written, so the result does not appear in the journal. An empty
        // value leaves the caller's map as it was.
        if (!returnValue.empty())
            parameters[L"returnValue"] = returnValue;
        return answer;
    }

    std::function<void()> onInitialize;
    std::function<void()> onClose;
    bool answer = true;
    std::wstring returnValue;
    SONVIA_RESERVED_SLOTS

private:
    std::string mName;
};

class FakeWebClient : public API::IWebClient {
public:
    // Deletes the object itself, so it must live on the heap and must not be touched after this
    // call.
    int Release() override
    {
        delete this;
        return 0;
    }
    int GetLastResultCode() override { return 0; }
    bool Get(const char*, std::ostream&) override { return false; }
    bool IsOnline() override { return false; }
    SONVIA_RESERVED_SLOTS
};

class FakeServiceCatalog : public IServiceCatalog, public Services::ICommandHost {
public:
    // Set before CreateServices to change a service as it is made.
    std::function<void(FakeService&)> adjust;
    // Where the engine keeps its module folder (none: a connect is quick).
    std::filesystem::path appFolder;
    // Read when the engine service is made; changing it later has no effect on that service.
    bool connectEngine = true;
    int addedIndex = 0;
    bool playing = false;
    std::wstring downloadedPath;
    // Makes LoadSkin and OpenSkinFile throw a SkinException, and InstallPackageFile a plain
    // Exception.
    bool skinFails = false;

    API::IService* CreateEngine(const std::wstring&) override
    {
        FakeService* engine = Make("Audio Engine");
        if (connectEngine) {
            // Make has already run "adjust", so this is the test's own hook. It is copied because
            // the next statement replaces it.
            std::function<void()> then = engine->onInitialize;
            engine->onInitialize = [this, then] {
                // Fetched when the hook runs and not when the service is made: the folders are
                // needed only at the connect, and the path manager starts before the engine.
                Services::PathManager* paths = CoreImp::Get().GetPathManager();
                EnginePaths engine;
                engine.AppPath = sonvia::FromPath(appFolder);
                engine.LogPath = paths->GetLogFolder();
                engine.TempPath = paths->GetTempFolder();
                std::filesystem::create_directories(appFolder / "Modules");
                // Anything but zero is a failed connect and fails the service's initialization.
                // The test's hook runs after a successful connect, so if it throws, the engine is
                // left connected.
                if (SNV_Connect(&engine) != 0)
                    throw Exception(L"no engine");
                if (then)
                    then();
            };
            std::function<void()> closeThen = engine->onClose;
            // Disconnects first, so a test's hook that throws cannot leave the engine connected.
            engine->onClose = [closeThen] {
                SNV_Disconnect();
                if (closeThen)
                    closeThen();
            };
        }
        return engine;
    }
    API::IService* CreateEventManager() override { return Make("Event Manager"); }
    API::IService* CreateSkinManager() override { return Make("Echoverse Manager"); }
    API::IService* CreateSyncManager() override { return Make("Sync Manager"); }
    API::IService* CreatePlaylistManager() override { return Make("Queue Manager"); }
    API::IService* CreateImportManager() override { return Make("Import Manager"); }
    API::IService* CreatePluginManager() override { return Make("Plugin Manager"); }
    API::IService* CreateLibrary(const std::wstring& databaseFile) override
    {
        // Stands ahead of the library's "init" entry, since the service is made only afterwards.
        Journal().push_back("library file " + Narrow(databaseFile));
        return Make("Library Manager");
    }
    API::IBase* CreateWebClient() override { return new FakeWebClient(); }
    API::IBase* GetInterface(API::IService* service, int interfaceId) override
    {
        // A null service gets an empty name, matches none of the pairs below and so yields null.
        const std::string name = service != nullptr ? service->GetName() : "";
        const bool answers = (name == "Library Manager" && (interfaceId == 21 || interfaceId == 31)) ||
                             (name == "Audio Engine" && interfaceId == 24) ||
                             (name == "Queue Manager" && (interfaceId == 39 || interfaceId == 41));
        // The cast is unchecked and done only after a name matched, so a service with one of these
        // names must be a FakeService.
        return answers ? static_cast<Services::ICommandGroup*>(static_cast<FakeService*>(service)) : nullptr;
    }
    void LoadPlugins(API::IService*) override { Journal().push_back("load plug-ins"); }
    Services::ICommandHost* GetCommandHost() override { return this; }

    bool IsPlaying() override { return playing; }
    void PlayCurrentEntry() override { Journal().push_back("PlayCurrentEntry"); }
    void PlayFile(const std::wstring& location) override { Journal().push_back("PlayFile " + Narrow(location)); }
    // A fixed number that is easy to spot in the journal, as in "PlayEntry 7 0".
    int GetActivePlaylistId() override { return 7; }
    int AddLocations(int playlistId, const std::vector<std::wstring>& locations) override
    {
        // List 7 with "/a" and "/b" gives "AddLocations 7 /a /b". The return value is whatever the
        // test put in "addedIndex".
        std::string line = "AddLocations " + std::to_string(playlistId);
        for (const std::wstring& location : locations)
            line += " " + Narrow(location);
        Journal().push_back(line);
        return addedIndex;
    }
    void PlayEntry(int playlistId, int index) override
    {
        Journal().push_back("PlayEntry " + std::to_string(playlistId) + " " + std::to_string(index));
    }
    void LoadSkin(const std::wstring& path) override
    {
        // Written before the possible throw, so a test can tell a failed load from one that was
        // not tried.
        Journal().push_back("LoadSkin " + Narrow(path));
        if (skinFails)
            throw Services::SkinException(L"a bad package", 0);
    }
    std::wstring OpenSkinFile(const std::wstring& path) override
    {
        Journal().push_back("OpenSkinFile " + Narrow(path));
        if (skinFails)
            throw Services::SkinException(L"a bad package", 0);
        return downloadedPath;
    }
    void InstallPackageFile(const std::wstring& path) override
    {
        Journal().push_back("InstallPackageFile " + Narrow(path));
        if (skinFails)
            throw Exception(L"a bad add-on package");
    }

private:
    // Returns a plain pointer and keeps none, so whoever asked for the service has to delete it.
    FakeService* Make(const char* name)
    {
        auto* service = new FakeService(name);
        if (adjust)
            adjust(*service);
        return service;
    }
};

}  // namespace Sonvia::Testing
