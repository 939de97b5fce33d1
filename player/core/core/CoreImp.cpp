/*
 * Brings the player's services up, hands them out and takes them down again. Each service sits in
 * a numbered slot that owns it: Store fills a slot, InitializeSlot starts it and notes it in
 * mInitialized, ShutdownSlot closes it and DeleteSlot frees it. Initialize must come before
 * CreateServices, which makes every remaining object before starting the first of them, so a
 * service being started can already find the others. CloseServices reads mStarted and mInitialized
 * to choose its order, and waits for worker threads before it frees what they may still use. The
 * interface map only points into these objects, so entries go when their service does.
 */
#include "core/CoreImp.h"

#include "core/IResourceStore.h"
#include "core/IServiceCatalog.h"
#include "errors/Exception.h"
#include "events/EventDelivery.h"
#include "events/ExitEventArgs.h"
#include "helpers/TemporaryFiles.h"
#include "helpers/ThreadReaper.h"
#include "helpers/Utf8Text.h"
#include "metadata/MetaMap.h"
#include "api/ICommandGroup.h"
#include "api/IInfoProvider.h"
#include "services/ActionManager.h"
#include "services/CommandManager.h"
#include "services/ConfigurationManagerImpl.h"
#include "services/LogManager.h"
#include "services/PathManager.h"
#include "services/SearchManager.h"
#include "services/StatusManager.h"
#include "services/TaskManager.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iomanip>
#include <sstream>
#include <time.h>

namespace Sonvia {
namespace {

// The monotonic clock is not moved when the system time is set, so a difference of two readings is
// a true duration.
int64_t Microseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// "%f" of a number of seconds, whatever locale the toolkit has set.
std::wstring Seconds(int64_t microseconds)
{
    std::wostringstream text;
    // A new stream takes the global locale, which could write a decimal comma; with the classic
    // one 1500000 microseconds always gives "1.500000".
    text.imbue(std::locale::classic());
    text << std::fixed << std::setprecision(6) << static_cast<double>(microseconds) / 1000000.0;
    return text.str();
}

// Folds only A to Z, independent of the locale. "TRUE" and "True" match; "true " with a trailing
// blank has five characters and fails at the length test, which also keeps the loop within the
// text.
bool IsTrueIgnoringCase(const std::wstring& text)
{
    static const wchar_t word[] = L"true";
    if (text.size() != 4)
        return false;
    for (size_t i = 0; i < 4; ++i) {
        const wchar_t c = text[i] >= L'A' && text[i] <= L'Z' ? static_cast<wchar_t>(text[i] - L'A' + L'a') : text[i];
        if (c != word[i])
            return false;
    }
    return true;
}

// The service must not be null; a null name becomes empty text.
std::wstring NameOf(API::IService* service)
{
    const char* name = service->GetName();
    return Helpers::FromUtf8(name != nullptr ? name : "");
}

}  // namespace

CoreImp& CoreImp::Get()
{
    static CoreImp core;
    return core;
}

CoreImp::CoreImp() = default;

CoreImp::~CoreImp()
{
    // Workers left running may still use the services: they stay.
    if (mWorkersLeftRunning)
        return;
    // Whatever is still held goes without being closed, last member first.
    for (int slot = SlotCount - 1; slot >= 0; --slot)
        DeleteSlot(static_cast<Slot>(slot));
}

// Storing over an earlier service deletes that one without closing it, so CloseServices should
// have run before a second Initialize. Both objects are in their slots before either is started,
// the path manager first.
void CoreImp::Initialize(const std::wstring& applicationDataPath, bool loadResources, bool packagingMode)
{
    EventDelivery::SetExiting(false);
    mWorkersLeftRunning = false;
    mUserNotes.clear();
    Helpers::TemporaryFiles::Reopen();
    Store(PathSlot, new Services::PathManager(applicationDataPath));
    Store(ConfigurationSlot, new Services::ConfigurationManagerImpl());
    InitializeSlot(PathSlot);
    InitializeSlot(ConfigurationSlot);
    if (loadResources && mResourceStore != nullptr) {
        mResourceStore->Load(packagingMode);
        mResourcesLoaded = true;
    }
}

// A throw part way leaves mStarted false and the slots as filled so far. CloseServices then closes
// those that were started and merely deletes the rest.
void CoreImp::CreateServices()
{
    if (mCatalog == nullptr)
        throw Exception(L"Core: the program has no service catalog; no service can be created.");

    // A trace of the whole start-up when asked for, then the level as it was.
    Services::ConfigurationManagerImpl* configuration = GetConfiguration();
    const std::wstring traceStartup =
        configuration != nullptr ? configuration->GetConfiguration().GetSection(L"appSettings")->Get(L"TraceStartup")
                                 : std::wstring();
    // The level is read before it is changed, so that it can be put back once the plug-ins are
    // loaded.
    const int level = Services::LogManager::GetLogLevel();
    Services::LogManager::SetLogLevel(IsTrueIgnoringCase(traceStartup) ? 1 : level);

    mActiveVisualizer = nullptr;
    // An earlier CanClose or CloseServices leaves the exiting flag set, and with it no event would
    // be delivered, PlayerStart included.
    EventDelivery::SetExiting(false);
    EventDelivery::SetMarshaller(nullptr);
    API::MetaMap::InitTables();

    Services::PathManager* paths = GetPathManager();
    const std::wstring executableFolder = paths != nullptr ? paths->GetExecutableFolder() : std::wstring();
    const std::wstring databaseFile = paths != nullptr ? paths->GetMediaDatabaseFile() : std::wstring();

    Store(CommandSlot, new Services::CommandManager());
    Store(EventManagerSlot, mCatalog->CreateEventManager());
    Store(EngineSlot, mCatalog->CreateEngine(executableFolder));
    // The log manager is the one instance the program already logs through; from here on its slot
    // owns it and DeleteSlot deletes it.
    Store(LogSlot, Services::LogManager::GetInstance());
    Store(SkinManagerSlot, mCatalog->CreateSkinManager());
    Store(SyncManagerSlot, mCatalog->CreateSyncManager());
    Store(TaskSlot, new Services::TaskManager());
    Store(PlaylistManagerSlot, mCatalog->CreatePlaylistManager());
    Store(ImportManagerSlot, mCatalog->CreateImportManager());
    Store(StatusSlot, new Services::StatusManager());
    Store(SearchSlot, new Services::SearchManager());
    Store(PluginManagerSlot, mCatalog->CreatePluginManager());
    Store(ActionSlot, new Services::ActionManager());
    API::IService* library = nullptr;
    // An Exception keeps its own message; anything else is turned into one, so the caller has a
    // single type to catch.
    try {
        library = mCatalog->CreateLibrary(databaseFile);
    } catch (const Exception&) {
        throw;
    } catch (...) {
        throw Exception(L"Library Manager: An unknown error occurred during creation.");
    }
    Store(LibrarySlot, library);

    // The starting order differs from the order of creation above. Each command group is
    // registered only after its own service has started.
    InitializeSlot(CommandSlot);
    InitializeSlot(ActionSlot);
    InitializeSlot(EngineSlot);
    RegisterGroup("ae", EngineSlot);
    InitializeSlot(LogSlot);
    InitializeSlot(LibrarySlot);
    InitializeSlot(SkinManagerSlot);
    RegisterGroup("ev", SkinManagerSlot);
    InitializeSlot(SyncManagerSlot);
    InitializeSlot(TaskSlot);
    InitializeSlot(PlaylistManagerSlot);
    RegisterGroup("qm", PlaylistManagerSlot);
    InitializeSlot(ImportManagerSlot);
    InitializeSlot(StatusSlot);
    InitializeSlot(EventManagerSlot);
    InitializeSlot(SearchSlot);

    // These entries are made before the plug-in manager starts, so plug-ins can reach the services
    // through GetService. A null, such as an info provider nobody set, leaves no entry.
    RegisterInterface(API::IID_ITaskManager, static_cast<API::ITaskManager*>(GetTaskManager()));
    RegisterInterface(API::IID_ILibrary, mCatalog->GetInterface(mServices[LibrarySlot], API::IID_ILibrary));
    RegisterInterface(API::IID_IEngine, mCatalog->GetInterface(mServices[EngineSlot], API::IID_IEngine));
    RegisterInterface(API::IID_IActionManager, static_cast<API::IActionManager*>(GetActionManager()));
    RegisterInterface(API::IID_IMediaDatabase, mCatalog->GetInterface(mServices[LibrarySlot], API::IID_IMediaDatabase));
    RegisterInterface(API::IID_ITransport, mCatalog->GetInterface(mServices[PlaylistManagerSlot], API::IID_ITransport));
    RegisterInterface(API::IID_IPlaylistManager,
                      mCatalog->GetInterface(mServices[PlaylistManagerSlot], API::IID_IPlaylistManager));
    RegisterInterface(API::IID_IStatusManager, static_cast<API::IStatusManager*>(GetStatusManager()));
    RegisterInterface(API::IID_IInfoProvider, mInfoProvider);

    InitializeSlot(PluginManagerSlot);
    RegisterGroup("pm", PluginManagerSlot);

    if (configuration != nullptr && configuration->HasOptionsFile())
        configuration->GetOptions().FireChanged(0);
    mCatalog->LoadPlugins(mServices[PluginManagerSlot]);
    Services::LogManager::SetLogLevel(level);
    // Set only when everything above succeeded; it makes CloseServices use the fixed order instead
    // of the reverse one.
    mStarted = true;
    PlayerStart.Fire(nullptr, false);
}

API::IBase* CoreImp::GetService(int id)
{
    // Tested before the map, so an entry registered under this id would never be answered. The new
    // client is not entered in the map either, and no slot deletes it.
    if (id == API::IID_IWebClient)
        return mCatalog != nullptr ? mCatalog->CreateWebClient() : nullptr;
    const auto found = mInterfaces.find(id);
    return found != mInterfaces.end() ? found->second : nullptr;
}

bool CoreImp::CanClose(bool refusable)
{
    ExitEventArgs args;
    args.Refusable = refusable;
    {
        // Puts back the previous pointer on leaving the block, also when a handler throws, so
        // mExitAsked never points to arguments that are gone. The second initialiser copies the
        // old value before it is overwritten, which lets one close question run inside another.
        struct Asking {
            ExitEventArgs*& slot;
            ExitEventArgs* const outer;
            ~Asking() { slot = outer; }
        } asking{mExitAsked, mExitAsked};
        mExitAsked = &args;
        PlayerExit.Fire(&args, false);
    }
    // Refusable is read from the arguments, not the parameter, because MakeCloseUnrefusable may
    // have cleared it during the event. With Cancel at 1 the answer is false while Refusable
    // holds, but true once it was cleared.
    const bool close = !args.Refusable || args.Cancel == 0;
    // A refused close sets the flag to false, so events go on being delivered.
    EventDelivery::SetExiting(close);
    return close;
}

// When close questions are nested, only the innermost one is changed.
void CoreImp::MakeCloseUnrefusable()
{
    if (mExitAsked != nullptr)
        mExitAsked->Refusable = false;
}

void CoreImp::ProcessPendingEvents()
{
    // Calling an empty std::function would throw, hence the test of the pump.
    if (!IsExiting() && mEventPump)
        mEventPump();
}

// A null service is passed over without a failure. Whatever Initialize throws leaves here as an
// Exception, after being logged.
void CoreImp::InitializeService(API::IService* service)
{
    if (service == nullptr)
        return;
    const std::wstring name = NameOf(service);
    std::wstring failure;
    const int64_t start = Microseconds();
    try {
        service->Initialize();
    } catch (const Exception& error) {
        failure = name + L": failed to initialize service.\nReason: " + error.GetMessage();
    } catch (...) {
        failure = name + L": failed to initialize service";
    }
    // Both handlers always put text into failure, even for a service without a name, so an empty
    // text means success.
    if (!failure.empty()) {
        Services::LogManager::GetInstance()->LogError(failure);
        throw Exception(failure);
    }
    Services::LogManager::GetInstance()->LogTrace(name + L": initialized successfully in " +
                                                  Seconds(Microseconds() - start) + L" seconds");
}

// Unlike at the start, logging depends on mShutdownLogging, since the log may be closing or gone.
// A failure is thrown whether or not it was logged.
void CoreImp::ShutdownService(API::IService* service)
{
    if (service == nullptr)
        return;
    const std::wstring name = NameOf(service);
    std::wstring failure;
    const int64_t start = Microseconds();
    try {
        service->Close();
    } catch (const Exception& error) {
        failure = name + L": failed to close service.\nReason: " + error.GetMessage();
    } catch (...) {
        failure = name + L": failed to close service";
    }
    const int64_t end = Microseconds();
    if (!failure.empty()) {
        if (mShutdownLogging == 1)
            Services::LogManager::GetInstance()->LogError(failure);
        throw Exception(failure);
    }
    if (mShutdownLogging == 1)
        Services::LogManager::GetInstance()->LogTrace(name + L": shutdown successfully in " + Seconds(end - start) +
                                                      L" seconds");
}

void CoreImp::CloseServices()
{
    EventDelivery::SetExiting(true);
    // Services can be held without having been started, when creation failed half way; they still
    // have to be deleted below.
    const bool holdsAny = std::any_of(mServices.begin(), mServices.end(), [](API::IService* s) { return s != nullptr; });
    if (mWorkersLeftRunning || (mInitialized.empty() && !holdsAny)) {
        if (!mWorkersLeftRunning)
            Services::LogManager::EndInstance();
        return;
    }

    // After a complete start the fixed order; after a start that failed half
    // way, what came up closes in reverse. The log service, the engine service
    // and the configuration close without timing lines (the log is going).
    std::vector<Slot> order;
    if (mStarted) {
        order = {PluginManagerSlot, EventManagerSlot, ImportManagerSlot, SkinManagerSlot, SyncManagerSlot,
                 TaskSlot,          PlaylistManagerSlot, StatusSlot,     SearchSlot,      LibrarySlot,
                 PathSlot,          ActionSlot,          CommandSlot,    LogSlot,         EngineSlot,
                 ConfigurationSlot};
    } else {
        order.assign(mInitialized.rbegin(), mInitialized.rend());
    }

    std::vector<std::wstring> failures;
    mShutdownLogging = 1;
    bool waited = false;
    for (auto next = order.begin(); next != order.end(); ++next) {
        const Slot slot = *next;
        // The workers of the services closed so far were let go; what they
        // may still use goes once they have ended.
        if (!waited && std::none_of(next, order.end(), &CoreImp::OwnsWorkers)) {
            waited = true;
            const bool ended = WaitForWorkers();
            // What the works let go still had under way goes with the close.
            const std::size_t removed = Helpers::TemporaryFiles::RemoveAll();
            if (removed > 0)
                Services::LogManager::GetInstance()->LogWarning(
                    L"Closing: removed " + std::to_wstring(removed) +
                    L" temporary file(s) that work still under way had made.");
            if (!ended) {
                // Only closed, not deleted, and the other slots stay filled for the workers. The
                // flag set below makes a later CloseServices return at once and the destructor
                // leave everything in place.
                ShutdownSlot(LibrarySlot, failures);
                mShutdownLogging = 0;
                mWorkersLeftRunning = true;
                if (!failures.empty())
                    throw Exception(failures.front());
                return;
            }
            // Every work has ended: none is left to keep from making files.
            Helpers::TemporaryFiles::Reopen();
        }
        if (slot == LogSlot || slot == EngineSlot || slot == ConfigurationSlot) {
            // The logging flag also serves as a once-only mark: the first of these three slots
            // clears the tables and resources, the later ones find it at 0.
            if (mShutdownLogging == 1) {
                API::MetaMap::ClearTables();
                UnloadResources();
            }
            mShutdownLogging = 0;
        }
        // A failed Close is collected rather than thrown, so the slot is still deleted and the
        // loop goes on. Services closing later find null in the slots already gone.
        ShutdownSlot(slot, failures);
        DeleteSlot(slot);
    }
    mShutdownLogging = 0;
    // Covers an order that was empty, where the loop never got to this; after a normal pass the
    // resources are already unloaded and the second call does nothing.
    API::MetaMap::ClearTables();
    UnloadResources();
    // Made but never brought up: deleted without a Close.
    for (int slot = SlotCount - 1; slot >= 0; --slot)
        DeleteSlot(static_cast<Slot>(slot));
    // The log exists from its first line on, held in its slot or not (a start
    // that ended before the slot was filled): its kept lines belong to this
    // start and must not be written into the next one's log.
    Services::LogManager::EndInstance();
    mInitialized.clear();
    // Also drops entries that belong to no slot, such as the info provider.
    mInterfaces.clear();
    mStarted = false;

    if (!failures.empty())
        throw Exception(failures.front());
}

// A service that starts workers must be listed here, otherwise the wait could come before it has
// let them go.
bool CoreImp::OwnsWorkers(Slot slot)
{
    switch (slot) {
    case PluginManagerSlot:
    case EventManagerSlot:
    case ImportManagerSlot:
    case SyncManagerSlot:
    case PlaylistManagerSlot:
        return true;
    default:
        return false;
    }
}

bool CoreImp::WaitForWorkers()
{
    // The limit covers all workers together; 3000 milliseconds is written as 3 seconds in the log
    // line.
    const std::vector<std::wstring> running =
        Helpers::ThreadReaper::WaitForAll(std::chrono::milliseconds(WorkerEndLimitMilliseconds));
    if (running.empty())
        return true;
    std::wstring names;
    for (const std::wstring& name : running)
        names += (names.empty() ? L"" : L", ") + name;
    Services::LogManager::GetInstance()->LogError(
        L"Closing: " + std::to_wstring(running.size()) + L" worker(s) did not end within " +
        std::to_wstring(WorkerEndLimitMilliseconds / 1000) + L" seconds and are left running as the program ends: " +
        names);
    return false;
}

bool CoreImp::IsExiting() const
{
    return EventDelivery::IsExiting();
}

IEventMarshaller* CoreImp::GetEventMarshaller() const
{
    return EventDelivery::GetMarshaller();
}

void CoreImp::SetEventMarshaller(IEventMarshaller* marshaller)
{
    EventDelivery::SetMarshaller(marshaller);
}

// Only keeps the pointer. CreateServices enters it in the interface map, so it has to be set
// before that to be answered by id.
void CoreImp::SetInfoProvider(API::IInfoProvider* provider)
{
    mInfoProvider = provider;
}

std::vector<std::wstring> CoreImp::TakeUserNotes()
{
    std::vector<std::wstring> notes;
    // Swapping empties the member, so each note is handed out once.
    notes.swap(mUserNotes);
    return notes;
}

// The map does not own its objects: replacing or removing an entry deletes nothing.
void CoreImp::RegisterInterface(int id, API::IBase* object)
{
    if (object == nullptr)
        mInterfaces.erase(id);
    else
        mInterfaces[id] = object;
}

// The static casts in these accessors hold because the slots are filled only by Initialize and
// CreateServices, with these very types. An empty slot gives null.
Services::ConfigurationManagerImpl* CoreImp::GetConfiguration() const
{
    return static_cast<Services::ConfigurationManagerImpl*>(mServices[ConfigurationSlot]);
}

Services::PathManager* CoreImp::GetPathManager() const
{
    return static_cast<Services::PathManager*>(mServices[PathSlot]);
}

Services::TaskManager* CoreImp::GetTaskManager() const
{
    return static_cast<Services::TaskManager*>(mServices[TaskSlot]);
}

Services::StatusManager* CoreImp::GetStatusManager() const
{
    return static_cast<Services::StatusManager*>(mServices[StatusSlot]);
}

Services::SearchManager* CoreImp::GetSearchManager() const
{
    return static_cast<Services::SearchManager*>(mServices[SearchSlot]);
}

Services::ActionManager* CoreImp::GetActionManager() const
{
    return static_cast<Services::ActionManager*>(mServices[ActionSlot]);
}

Services::CommandManager* CoreImp::GetCommandManager() const
{
    return static_cast<Services::CommandManager*>(mServices[CommandSlot]);
}

// Null until CreateServices fills the slot, although LogManager::GetInstance() is already in use
// before that.
Services::LogManager* CoreImp::GetLogManager() const
{
    return static_cast<Services::LogManager*>(mServices[LogSlot]);
}

void CoreImp::Store(Slot slot, API::IService* service)
{
    // Storing the object already held must not delete it, or the slot would keep a dangling
    // pointer.
    if (mServices[slot] != service)
        DeleteSlot(slot);
    mServices[slot] = service;
}

void CoreImp::RegisterGroup(const char* prefix, Slot slot)
{
    // A service that is no command group, or an empty slot, gives null here and is skipped
    // quietly.
    auto* group = dynamic_cast<Services::ICommandGroup*>(mServices[slot]);
    if (group != nullptr && GetCommandManager() != nullptr)
        GetCommandManager()->RegisterCommandGroup(prefix, group);
}

void CoreImp::InitializeSlot(Slot slot)
{
    // Throws on failure, so a service that did not start is never noted and will be deleted
    // without a Close.
    InitializeService(mServices[slot]);
    if (mServices[slot] != nullptr)
        mInitialized.push_back(slot);
}

void CoreImp::ShutdownSlot(Slot slot, std::vector<std::wstring>& failures)
{
    const auto found = std::find(mInitialized.begin(), mInitialized.end(), slot);
    if (found == mInitialized.end())
        return;
    // Removed before the Close, so a service whose Close throws is not closed a second time.
    mInitialized.erase(found);
    try {
        ShutdownService(mServices[slot]);
    } catch (const Exception& error) {
        failures.push_back(error.GetMessage());
    }
}

void CoreImp::DeleteSlot(Slot slot)
{
    API::IService* service = mServices[slot];
    if (service == nullptr)
        return;
    // Emptied before the delete, so code run by the destructor that asks the core for this service
    // gets null.
    mServices[slot] = nullptr;
    mInitialized.erase(std::remove(mInitialized.begin(), mInitialized.end(), slot), mInitialized.end());
    // Nothing handed out under an id may outlive its service.
    void* const object = dynamic_cast<void*>(service);
    // Casting to void* gives the address of the whole object, so pointers to different interfaces
    // of one service compare equal and all its ids go. The cast reads each registered object, so
    // this must run before the delete, and an object registered from outside must be taken out of
    // the map before it is destroyed.
    for (auto entry = mInterfaces.begin(); entry != mInterfaces.end();) {
        if (dynamic_cast<void*>(entry->second) == object)
            entry = mInterfaces.erase(entry);
        else
            ++entry;
    }
    delete service;
}

void CoreImp::UnloadResources()
{
    // The flag keeps Unload paired with one Load, as CloseServices may come here twice.
    if (mResourcesLoaded && mResourceStore != nullptr)
        mResourceStore->Unload();
    mResourcesLoaded = false;
}

}  // namespace Sonvia
