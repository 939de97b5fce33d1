#pragma once

#include "IImporter.h"
#include "ImportRequest.h"
#include "Library.h"

#include "api/IEvent.h"
#include "api/IEventHandler.h"
#include "api/IProgressCallback.h"
#include "api/IService.h"
#include "events/SnEvent.h"

#include <wx/thread.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Sonvia
{
class PropertyCollection;
class PropertyEventArgs;
} // namespace Sonvia

namespace Sonvia::Services
{

class ImportWorker;
class StatusManager;

// What the import manager takes from the rest of the program. Empty members
// fall back to the core's services (CoreImp::Get()).
struct ImportManagerServices
{
    // Progress sinks and status texts.
    StatusManager* status = nullptr;
    // The "options" collection, whose section "import" holds the settings.
    PropertyCollection* options = nullptr;
    // True once an options file was loaded or saved in this run.
    std::function<bool()> hasOptionsFile;
    // The media database file, read at each start of the worker.
    std::function<std::wstring()> databasePath;
    // The user's Music folder (no trailing separator).
    std::function<std::wstring()> musicFolder;
    // The core's player-exit event.
    API::IEvent* playerExit = nullptr;
    // What the worker's own library asks of the program (the core's library
    // gets the same); an empty unescapeLocation means the path manager's.
    LibraryServices library;
    // Runs the calls other threads wait to have run on the GUI thread; the
    // GUI thread calls it while it waits for the worker to end.
    std::function<void()> runPendingCalls;
    // Of the worker thread, 0 (lowest) to 100; 50 is the normal priority.
    int workerPriority = 10;
};

// The import service: a registry of importers with their paths, a queue of
// import requests, and one worker thread at a time that takes the requests in
// order and runs them against a library connection of its own, so the GUI
// keeps working on the core's library meanwhile. Reports through ImportStarted,
// ImportProgress and ImportDone (delivered on the GUI thread) and through the
// status service's progress stack, where it is the sink that the status bar
// can cancel; what its importers left out is told in one message at the end
// of the run. Keeps its settings in the options section "import".
//
// Everything but the worker runs on the GUI thread; StartImport and the
// options handler never wait for the queue lock. Close and destruction cancel
// a running worker and wait for it to end, running the GUI thread's pending
// calls meanwhile; the worker thread is never killed. wxWidgets must be
// initialised (the application does it; headless users call wxInitialize).
class ImportManager : public API::IService, public API::IProgressCallback
{
public:
    explicit ImportManager(ImportManagerServices services = {});
    ~ImportManager() override;
    ImportManager(const ImportManager&) = delete;
    ImportManager& operator=(const ImportManager&) = delete;

    // Subscribes to the options' change event and to the player exit, and
    // empties the registry and the queue.
    void Initialize() override;
    // Unsubscribes, cancels and waits for a running worker, then empties the
    // registry and the queue.
    void Close() override;
    const char* GetName() override { return "Import Manager"; }

    // ---- registry -------------------------------------------------------------
    // Importers are not owned; each stays registered once.
    void RegisterImporter(API::IImporter* importer);
    // Cancels, waits for a running worker, and forgets the importer and its paths.
    void UnregisterImporter(API::IImporter* importer);
    // By exact name; null when none.
    API::IImporter* FindImporter(const std::wstring& name);
    bool IsImporterEnabled(const std::wstring& name);
    void SetImporterEnabled(const std::wstring& name, bool enabled);
    // Only for a registered name; a path stored already is stored again.
    void AddImportPath(const std::wstring& name, const std::wstring& path);
    void ClearImportPaths(const std::wstring& name);
    // Appends the name's paths in the order they were added.
    void GetImportPaths(const std::wstring& name, std::vector<std::wstring>& paths);

    // ---- requests -------------------------------------------------------------
    // Queues a rescan (unless explicit, or one is waiting already) and starts a
    // worker when none runs. Gives up at once when the queue lock is busy.
    void StartImport(bool isExplicit);
    // Queues one importer's run over the paths into the playlist (-2: the
    // library only), then StartImport(true).
    void QueueImport(const std::wstring& importer, const std::vector<std::wstring>& paths, int playlistId,
                     const std::wstring& referrer);
    // True from the moment a worker is decided on until it has emptied the queue.
    bool IsRunning();

    // ---- progress sink --------------------------------------------------------
    bool IsCancelled() override;
    // Ends the running worker after its current file; drops the queued requests.
    void Cancel() override;
    // Fires ImportProgress (unless cancelled); the number is not used.
    void NotifyProgress(int percent) override;
    std::wstring GetProgressText() override { return L"Importing"; }

    // Reads (reason 0) or writes (reason 1) the section "import".
    void OnOptionsUpdate(PropertyEventArgs* args);

    SONVIA_RESERVED_SLOTS

    // Fired on the GUI thread by StartImport when a worker starts.
    SnEvent ImportStarted;
    // Fired from the worker (delivered on the GUI thread) when an importer
    // asks the views to show what came in so far.
    SnEvent ImportProgress;
    // Fired from the worker (delivered on the GUI thread) once it has run out
    // of requests and closed its library.
    SnEvent ImportDone;

private:
    friend class ImportWorker;

    class OnOptionsUpdateHandler : public API::IEventHandler
    {
    public:
        explicit OnOptionsUpdateHandler(ImportManager& owner) : mOwner(owner) {}
        int Invoke(API::IBase* sender, API::IEventArgs* args) override;
        SONVIA_RESERVED_SLOTS

    private:
        ImportManager& mOwner;
    };

    class Core_PlayerExitHandler : public API::IEventHandler
    {
    public:
        explicit Core_PlayerExitHandler(ImportManager& owner) : mOwner(owner) {}
        int Invoke(API::IBase* sender, API::IEventArgs* args) override;
        SONVIA_RESERVED_SLOTS

    private:
        ImportManager& mOwner;
    };

    // The worker's body.
    int Entry();
    // One request of the worker; an exception leaving an importer ends it.
    // What the importers left out is added to leftOut.
    void RunRequest(const ImportRequest& request, const std::vector<API::IImporter*>& importers,
                    const std::multimap<std::wstring, std::wstring>& paths, Library& library,
                    std::vector<std::wstring>& leftOut);
    void WorkerFinished();
    // On the GUI thread: the worker threads that have ended are joined and freed.
    void ReapWorkers();
    // On the GUI thread: waits until no worker thread is left.
    void WaitForWorkers();
    // With the queue lock held.
    API::IImporter* FindImporterLocked(const std::wstring& name);

    StatusManager* Status();
    PropertyCollection* Options();
    API::IEvent* PlayerExit();
    std::wstring MusicFolder();
    bool HasOptionsFile();
    std::wstring DatabasePath();
    LibraryServices WorkerLibraryServices();
    void RunPendingCalls();

    ImportManagerServices mServices;

    // Guards the importers, the paths, the queue and the flags.
    wxMutex mQueueLock;
    // Held by the worker while an importer runs.
    wxMutex mImportLock;
    std::vector<API::IImporter*> mImporters;
    // Ordered by name; the paths of one name in the order added.
    std::multimap<std::wstring, std::wstring> mPaths;
    std::deque<ImportRequest> mQueue;
    std::wstring mDatabasePath;
    bool mCancelled = true;
    bool mRunning = false;
    // Set by Close and destruction; a starting worker does not clear it.
    bool mClosing = false;

    // Worker threads not joined yet; GUI thread only.
    std::vector<std::unique_ptr<ImportWorker>> mWorkers;
    std::mutex mFinishLock;
    std::condition_variable mFinished;

    OnOptionsUpdateHandler mOptionsHandler{*this};
    Core_PlayerExitHandler mPlayerExitHandler{*this};
    PropertyCollection* mSubscribedOptions = nullptr;
    API::IEvent* mSubscribedExit = nullptr;
};

} // namespace Sonvia::Services
