#pragma once

#include "api/ICore.h"
#include "api/IService.h"
#include "events/SnEvent.h"

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Sonvia {

namespace API {
class IInfoProvider;
class IMovieVisualizer;
}  // namespace API

namespace Services {
class ActionManager;
class CommandManager;
class ConfigurationManagerImpl;
class LogManager;
class PathManager;
class SearchManager;
class StatusManager;
class TaskManager;
// Services that live outside player/core; the core holds whatever the
// service catalog made for them (the real class, or a stand-in until it exists).
class Engine;
class EventManager;
class ImportManager;
class Library;
class PlaylistManager;
class PluginManager;
class SkinManager;
class SyncManager;
}  // namespace Services

class ExitEventArgs;
class IAppUpgrader;
class IEventMarshaller;
class IResourceStore;
class IServiceCatalog;

// The program's service registry: it owns one instance of each of the sixteen
// services, creates, initialises and closes them in fixed orders (timing each
// start and stop in the log), hands them out by interface id (plug-ins receive
// it as their ICore), keeps the GUI thread's event marshaller and fires the
// player-start and player-exit events. Every operation runs on the GUI thread.
//
// There is one program-wide instance, CoreImp::Get(), made on first use and
// living until the program ends. Life: Initialize (folders, settings,
// resources) -> CreateServices -> running -> CanClose -> CloseServices (which
// may be called again; it then does nothing).
//
// Services of player/core have typed accessors (GetStatusManager()...). For
// services of the other libraries, include the service's header and call the
// accessor template: CoreImp::Get().GetLibrary() answers the Library, or null
// while a stand-in holds its place (then GetLibraryService() is the stand-in).
class CoreImp : public API::ICore {
public:
    // The program's core object.
    static CoreImp& Get();

    CoreImp();
    ~CoreImp() override;
    CoreImp(const CoreImp&) = delete;
    CoreImp& operator=(const CoreImp&) = delete;

    // Makes and initialises the path manager and the configuration manager
    // (applicationDataPath: the application data folder, empty to let the path
    // manager find it), then, when asked, loads the resource store. Throws
    // Sonvia::Exception when a service fails to initialise.
    void Initialize(const std::wstring& applicationDataPath, bool loadResources, bool packagingMode);
    // Makes, initialises and registers the other fourteen services through the
    // service catalog, loads the plug-ins and fires PlayerStart. Throws
    // Sonvia::Exception when one fails; CloseServices then closes what was
    // brought up.
    void CreateServices();
    // Closes every service brought up, exactly once, and deletes them all, the
    // log manager also when its slot never held it. A service whose Close
    // throws is logged and the others are still closed; the first failure is
    // thrown afterwards.
    //
    // The services that own workers close first and let their workers go;
    // the rest, which the workers may still use (the log, the library, the
    // engine, the settings), closes once every worker of the program has
    // ended (Helpers::ThreadReaper), waiting at most WorkerEndLimit in all.
    // The temporary files work still had under way then go (told in the log;
    // Helpers::TemporaryFiles). Workers still running are named in the log
    // and left running, and make no such file any more (until Initialize): only
    // the library is closed (its file is kept whole), everything else stays
    // as it is for them, and the program is to end without running code
    // they may still use (WorkersLeftRunning).
    void CloseServices();
    static constexpr int WorkerEndLimitMilliseconds = 3000;
    // CloseServices left workers running.
    bool WorkersLeftRunning() const { return mWorkersLeftRunning; }

    // Id 40: a new web client each time (the caller releases it). Other ids:
    // the sub-object registered for the id, null when none.
    API::IBase* GetService(int id) override;

    // Fires PlayerExit; true (and from then on no event is delivered) unless
    // the close may be refused and a subscriber set its Cancel flag.
    bool CanClose(bool refusable = true);
    // A close from outside came while PlayerExit is being fired: that close
    // may no longer be refused, and a handler still waiting on the user sees
    // so once its box has ended. Nothing when no close is being asked about.
    void MakeCloseUnrefusable();
    // Lets the GUI dispatch its pending events (nothing while exiting or
    // before the shell set its pump).
    void ProcessPendingEvents();

    // Timed Initialize / Close of one service, logged at trace level; failures
    // are logged and thrown as Sonvia::Exception.
    void InitializeService(API::IService* service);
    void ShutdownService(API::IService* service);

    // ---- wiring, set by the application shell (or a test) ------------------
    void SetServiceCatalog(IServiceCatalog* catalog) { mCatalog = catalog; }
    IServiceCatalog* GetServiceCatalog() const { return mCatalog; }
    void SetResourceStore(IResourceStore* store) { mResourceStore = store; }
    // What ProcessPendingEvents runs: the GUI's "dispatch while pending".
    void SetEventPump(std::function<void()> pump) { mEventPump = std::move(pump); }

    // ---- state ----------------------------------------------------------------
    bool IsExiting() const;
    // The GUI thread's marshaller (EventDelivery); the main window sets it.
    IEventMarshaller* GetEventMarshaller() const;
    void SetEventMarshaller(IEventMarshaller* marshaller);
    // The scene's visualizer; the scene panel sets it (and id 17) and clears both.
    API::IMovieVisualizer* GetActiveVisualizer() const { return mActiveVisualizer; }
    void SetActiveVisualizer(API::IMovieVisualizer* visualizer) { mActiveVisualizer = visualizer; }
    // Set by the start-up routine before Initialize; also answered for id 43.
    API::IInfoProvider* GetInfoProvider() const { return mInfoProvider; }
    void SetInfoProvider(API::IInfoProvider* provider);
    IAppUpgrader* GetAppUpgrader() const { return mAppUpgrader; }
    void SetAppUpgrader(IAppUpgrader* upgrader) { mAppUpgrader = upgrader; }
    // Enters (or, with null, removes) an entry of the interface map.
    void RegisterInterface(int id, API::IBase* object);
    // What start-up did to the user's files that the user is to hear of (a
    // damaged settings file or library kept aside), held until the main
    // window can show it; Initialize starts with none.
    void AddUserNote(const std::wstring& text) { mUserNotes.push_back(text); }
    std::vector<std::wstring> TakeUserNotes();

    // ---- services of player/core ------------------------------------------------
    Services::ConfigurationManagerImpl* GetConfiguration() const;
    Services::PathManager* GetPathManager() const;
    Services::TaskManager* GetTaskManager() const;
    Services::StatusManager* GetStatusManager() const;
    Services::SearchManager* GetSearchManager() const;
    Services::ActionManager* GetActionManager() const;
    Services::LogManager* GetLogManager() const;
    Services::CommandManager* GetCommandManager() const;

    // ---- services of the other libraries: the object as made, and typed ------------
    API::IService* GetLibraryService() const { return mServices[LibrarySlot]; }
    API::IService* GetEngineService() const { return mServices[EngineSlot]; }
    API::IService* GetEventManagerService() const { return mServices[EventManagerSlot]; }
    API::IService* GetSkinManagerService() const { return mServices[SkinManagerSlot]; }
    API::IService* GetSyncManagerService() const { return mServices[SyncManagerSlot]; }
    API::IService* GetPlaylistManagerService() const { return mServices[PlaylistManagerSlot]; }
    API::IService* GetImportManagerService() const { return mServices[ImportManagerSlot]; }
    API::IService* GetPluginManagerService() const { return mServices[PluginManagerSlot]; }

    template <class T = Services::Library> T* GetLibrary() const { return As<T>(LibrarySlot); }
    template <class T = Services::Engine> T* GetEngine() const { return As<T>(EngineSlot); }
    template <class T = Services::EventManager> T* GetEventManager() const { return As<T>(EventManagerSlot); }
    template <class T = Services::SkinManager> T* GetSkinManager() const { return As<T>(SkinManagerSlot); }
    template <class T = Services::SyncManager> T* GetSyncManager() const { return As<T>(SyncManagerSlot); }
    template <class T = Services::PlaylistManager> T* GetPlaylistManager() const { return As<T>(PlaylistManagerSlot); }
    template <class T = Services::ImportManager> T* GetImportManager() const { return As<T>(ImportManagerSlot); }
    template <class T = Services::PluginManager> T* GetPluginManager() const { return As<T>(PluginManagerSlot); }

    // Fired once at the end of CreateServices, with null arguments.
    SnEvent PlayerStart;
    // Fired by CanClose with an ExitEventArgs.
    SnEvent PlayerExit;

    SONVIA_RESERVED_SLOTS

private:
    // The service members, in this order.
    enum Slot : int {
        ConfigurationSlot,
        LibrarySlot,
        EngineSlot,
        EventManagerSlot,
        SkinManagerSlot,
        SyncManagerSlot,
        PathSlot,
        TaskSlot,
        PlaylistManagerSlot,
        ImportManagerSlot,
        StatusSlot,
        SearchSlot,
        PluginManagerSlot,
        ActionSlot,
        LogSlot,
        CommandSlot,
        SlotCount
    };

    template <class T> T* As(Slot slot) const { return dynamic_cast<T*>(mServices[slot]); }

    // Deletes what the slot holds (without closing it) and stores the new service.
    void Store(Slot slot, API::IService* service);
    void InitializeSlot(Slot slot);
    void RegisterGroup(const char* prefix, Slot slot);
    void ShutdownSlot(Slot slot, std::vector<std::wstring>& failures);
    void DeleteSlot(Slot slot);
    void UnloadResources();
    static bool OwnsWorkers(Slot slot);
    // Waits for the program's workers (see CloseServices); false when some
    // are left running, which is then logged.
    bool WaitForWorkers();

    int mShutdownLogging = 0;
    API::IMovieVisualizer* mActiveVisualizer = nullptr;
    std::vector<std::wstring> mUserNotes;
    API::IInfoProvider* mInfoProvider = nullptr;
    IAppUpgrader* mAppUpgrader = nullptr;
    std::map<int, API::IBase*> mInterfaces;
    std::array<API::IService*, SlotCount> mServices{};
    // Slots whose Initialize succeeded, in that order; each is closed once.
    std::vector<Slot> mInitialized;
    bool mStarted = false;
    IServiceCatalog* mCatalog = nullptr;
    IResourceStore* mResourceStore = nullptr;
    bool mResourcesLoaded = false;
    std::function<void()> mEventPump;
    // The arguments of the PlayerExit being fired, else null.
    ExitEventArgs* mExitAsked = nullptr;
    bool mWorkersLeftRunning = false;
};

}  // namespace Sonvia
