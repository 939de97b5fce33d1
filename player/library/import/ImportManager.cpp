/*
 * Runs imports on a worker thread and keeps the registry, paths and request queue it works from.
 * StartImport, on the GUI thread, marks a worker as running and starts it; Entry then opens a
 * library, takes requests from the front of the queue through RunRequest and clears the mark when
 * none is left. The two threads share the queue and flags under mQueueLock, which is not
 * recursive, so methods that lock must not be called with it held. Code that waits for the worker
 * must keep running pending calls, because the worker may itself be waiting for the GUI thread.
 */
#include "ImportManager.h"

#include "ImportLeftOut.h"
#include "ImportWorker.h"
#include "LibrarySchema.h"

#include "core/CoreImp.h"
#include "errors/Exception.h"
#include "helpers/CoreLog.h"
#include "helpers/Utf8Text.h"
#include "services/ConfigurationManagerImpl.h"
#include "services/PathManager.h"
#include "services/StatusManager.h"
#include "settings/PropertyCollection.h"
#include "settings/PropertyEventArgs.h"

#include <algorithm>
#include <chrono>
#include <cwctype>
#include <exception>

namespace Sonvia::Services
{

namespace
{

const wchar_t* const ITunesName = L"itunes";
const wchar_t* const FilesName = L"files";
const wchar_t* const MyMusic = L"My Music";
const wchar_t* const ITunesLibraryFile = L"iTunes/iTunes Music Library.xml";

// Ignores case but not length: "True" and "TRUE" count, while "1", "yes" or "true " with a
// trailing space do not.
bool IsTrue(const std::wstring& text)
{
    const wchar_t* const expected = L"true";
    if (text.size() != 4)
        return false;
    for (size_t at = 0; at < 4; ++at)
    {
        if (static_cast<wchar_t>(std::towlower(text[at])) != expected[at])
            return false;
    }
    return true;
}

// The value's leading decimal digits; 0 when it starts with none.
long long LeadingNumber(const std::wstring& text)
{
    long long number = 0;
    for (wchar_t character : text)
    {
        if (character < L'0' || character > L'9')
            break;
        // Further digits are dropped once the number has reached 1000000000000, so the largest
        // result is 9999999999999 and a long run of digits cannot overflow. "12abc" gives 12.
        if (number < 1000000000000LL)
            number = number * 10 + (character - L'0');
    }
    return number;
}

// Keys count from zero: Path0, Path1 and so on.
std::wstring PathKey(size_t index)
{
    return L"Path" + std::to_wstring(index);
}

const wchar_t* TrueOrFalse(bool value)
{
    return value ? L"true" : L"false";
}

void LogError(const std::wstring& text)
{
    Helpers::CoreLog::LogError(L"Import Manager: " + text);
}

} // namespace

ImportManager::ImportManager(ImportManagerServices services) : mServices(std::move(services)) {}

ImportManager::~ImportManager()
{
    // The handlers are members of this object, so the events must let go of them before it is
    // destroyed. After Close both pointers are null and this does nothing.
    if (mSubscribedOptions != nullptr)
        mSubscribedOptions->Changed.Unsubscribe(&mOptionsHandler);
    if (mSubscribedExit != nullptr)
        mSubscribedExit->Unsubscribe(&mPlayerExitHandler);
    {
        // The lock is held for the flags alone. The worker needs it to see them and to finish, so
        // waiting with it held would deadlock.
        wxMutexLocker lock(mQueueLock);
        mClosing = true;
        mCancelled = true;
    }
    WaitForWorkers();
}

// ---- life cycle -----------------------------------------------------------------

void ImportManager::Initialize()
{
    // The subscribed object is remembered so that unsubscribing reaches the same one, even if
    // Options() would answer differently by then.
    mSubscribedOptions = Options();
    if (mSubscribedOptions != nullptr)
        mSubscribedOptions->Changed.Subscribe(&mOptionsHandler);
    mSubscribedExit = PlayerExit();
    if (mSubscribedExit != nullptr)
        mSubscribedExit->Subscribe(&mPlayerExitHandler);

    wxMutexLocker lock(mQueueLock);
    mImporters.clear();
    mPaths.clear();
    mQueue.clear();
    // Lets StartImport work again after an earlier Close.
    mClosing = false;
}

void ImportManager::Close()
{
    // Unsubscribed before the wait below, which runs pending calls: an options change or player
    // exit arriving then no longer reaches this object.
    if (mSubscribedOptions != nullptr)
        mSubscribedOptions->Changed.Unsubscribe(&mOptionsHandler);
    mSubscribedOptions = nullptr;
    if (mSubscribedExit != nullptr)
        mSubscribedExit->Unsubscribe(&mPlayerExitHandler);
    mSubscribedExit = nullptr;

    {
        wxMutexLocker lock(mQueueLock);
        mClosing = true;
        mCancelled = true;
    }
    // A killed thread could leave the database locked: the worker stops at
    // its next file and is joined.
    WaitForWorkers();

    // Emptied after the wait, since a running worker still uses the importers and expects its
    // current request at the front of the queue.
    wxMutexLocker lock(mQueueLock);
    mImporters.clear();
    mPaths.clear();
    mQueue.clear();
}

// ---- registry -------------------------------------------------------------------

void ImportManager::RegisterImporter(API::IImporter* importer)
{
    if (importer == nullptr)
        return;
    wxMutexLocker lock(mQueueLock);
    // Compares pointers, not names. Of two importers with the same name, lookups by name find the
    // one registered first.
    if (std::find(mImporters.begin(), mImporters.end(), importer) == mImporters.end())
        mImporters.push_back(importer);
}

void ImportManager::UnregisterImporter(API::IImporter* importer)
{
    if (importer == nullptr)
        return;
    Cancel();
    // The worker holds the importer while it runs; it must be done with it
    // before the caller may destroy it.
    for (;;)
    {
        if (!IsRunning())
            break;
        // Run on every turn and without a lock held: the worker may be blocked until the GUI
        // thread has handled its call, and would otherwise never clear mRunning.
        RunPendingCalls();
        std::unique_lock<std::mutex> lock(mFinishLock);
        // The timeout bounds the delay if the notification came between the check above and this
        // wait; the loop then simply checks again.
        mFinished.wait_for(lock, std::chrono::milliseconds(5));
    }

    wxMutexLocker lock(mQueueLock);
    // The name is read while the importer is still valid, as the paths are filed under it and not
    // under the pointer.
    const std::wstring name = importer->GetName();
    mPaths.erase(name);
    mImporters.erase(std::remove(mImporters.begin(), mImporters.end(), importer), mImporters.end());
}

API::IImporter* ImportManager::FindImporterLocked(const std::wstring& name)
{
    for (API::IImporter* importer : mImporters)
    {
        if (importer->GetName() == name)
            return importer;
    }
    return nullptr;
}

API::IImporter* ImportManager::FindImporter(const std::wstring& name)
{
    wxMutexLocker lock(mQueueLock);
    return FindImporterLocked(name);
}

bool ImportManager::IsImporterEnabled(const std::wstring& name)
{
    wxMutexLocker lock(mQueueLock);
    API::IImporter* importer = FindImporterLocked(name);
    return importer != nullptr && importer->IsEnabled();
}

void ImportManager::SetImporterEnabled(const std::wstring& name, bool enabled)
{
    wxMutexLocker lock(mQueueLock);
    if (API::IImporter* importer = FindImporterLocked(name))
        importer->SetEnabled(enabled);
}

void ImportManager::AddImportPath(const std::wstring& name, const std::wstring& path)
{
    wxMutexLocker lock(mQueueLock);
    // Paths for an unknown name are dropped, so an importer must be registered before its settings
    // are read. A multimap puts a new entry behind those with the same key, which keeps the order
    // of adding.
    if (FindImporterLocked(name) != nullptr)
        mPaths.emplace(name, path);
}

void ImportManager::ClearImportPaths(const std::wstring& name)
{
    wxMutexLocker lock(mQueueLock);
    mPaths.erase(name);
}

void ImportManager::GetImportPaths(const std::wstring& name, std::vector<std::wstring>& paths)
{
    wxMutexLocker lock(mQueueLock);
    const auto range = mPaths.equal_range(name);
    for (auto entry = range.first; entry != range.second; ++entry)
        paths.push_back(entry->second);
}

// ---- requests -------------------------------------------------------------------

void ImportManager::StartImport(bool isExplicit)
{
    // The GUI thread never waits here: a worker holding the lock takes the
    // queue itself, and a rescan asked for at this moment is not queued.
    if (mQueueLock.TryLock() != wxMUTEX_NO_ERROR)
        return;
    if (!isExplicit)
    {
        // While a worker runs, the front request is the one in progress.
        const auto waiting = mQueue.begin() + (mRunning && !mQueue.empty() ? 1 : 0);
        // With a running rescan as the sole entry, the search starts behind it, finds nothing and
        // a second rescan is queued. A third call finds that second one and adds nothing.
        const bool rescanWaiting = std::any_of(waiting, mQueue.end(), [](const ImportRequest& request) {
            return request.kind == ImportRequest::Rescan;
        });
        if (!rescanWaiting)
            mQueue.push_back(ImportRequest());
    }
    // A running worker reaches the new request by itself, because it looks at the queue again
    // after each one.
    if (mRunning || mClosing || mQueue.empty())
    {
        mQueueLock.Unlock();
        return;
    }
    // Fetched here on the GUI thread and handed over under the lock; Entry reads it under the same
    // lock.
    mDatabasePath = DatabasePath();
    // Set before the thread exists, so a handler of ImportStarted that calls StartImport again
    // does not start a second worker. The lock is released first because such handlers may call
    // methods that take it.
    mRunning = true;
    mQueueLock.Unlock();

    ReapWorkers();
    ImportStarted.Fire(nullptr, true);
    if (StatusManager* status = Status())
        status->BeginProgress(this);

    auto worker = std::make_unique<ImportWorker>(*this);
    // On failure the steps already taken are paired off: the flag is cleared, and ImportDone and
    // EndProgress answer ImportStarted and BeginProgress. The queue is dropped, explicit requests
    // included.
    if (worker->Create() != wxTHREAD_NO_ERROR)
    {
        LogError(L"the import worker cannot be started.");
        {
            wxMutexLocker lock(mQueueLock);
            mQueue.clear();
            mRunning = false;
        }
        ImportDone.Fire(nullptr, true);
        if (StatusManager* status = Status())
            status->EndProgress(this);
        return;
    }
    // Out-of-range settings are pulled to the nearest end, so 150 becomes 100.
    worker->SetPriority(static_cast<unsigned int>(std::clamp(mServices.workerPriority, 0, 100)));
    // The move leaves the unique_ptr empty, so the plain pointer is kept for Run. The list owns
    // the thread before it starts.
    ImportWorker* started = worker.get();
    mWorkers.push_back(std::move(worker));
    started->Run();
}

void ImportManager::QueueImport(const std::wstring& importer, const std::vector<std::wstring>& paths,
                                int playlistId, const std::wstring& referrer)
{
    {
        // Unlike StartImport, this waits for the lock, so an explicit request is not lost. The
        // inner block must end before StartImport, whose TryLock would fail against a lock this
        // thread still held. If the worker holds it instead, the request is already queued for it.
        wxMutexLocker lock(mQueueLock);
        ImportRequest request;
        request.kind = ImportRequest::Explicit;
        request.importer = importer;
        request.paths = paths;
        request.playlistId = playlistId;
        request.referrer = referrer;
        mQueue.push_back(std::move(request));
    }
    StartImport(true);
}

bool ImportManager::IsRunning()
{
    wxMutexLocker lock(mQueueLock);
    return mRunning;
}

// ---- progress sink --------------------------------------------------------------

bool ImportManager::IsCancelled()
{
    wxMutexLocker lock(mQueueLock);
    return mCancelled || mClosing;
}

void ImportManager::Cancel()
{
    // Does not wait. The flag stays set until the worker ends its run or the next one starts.
    wxMutexLocker lock(mQueueLock);
    mCancelled = true;
}

void ImportManager::NotifyProgress(int)
{
    if (!IsCancelled())
        ImportProgress.Fire(nullptr, true);
}

// ---- the worker -----------------------------------------------------------------

int ImportManager::Entry()
{
    std::unique_ptr<Library> library;
    ImportRequest request;
    std::vector<API::IImporter*> importers;
    std::multimap<std::wstring, std::wstring> paths;
    bool haveRequest = false;
    std::vector<std::wstring> leftOut;

    // Held while the library opens and the first request is taken, so a StartImport in this time
    // gives up instead of waiting.
    mQueueLock.Lock();
    // Clears the initial value and a cancel left over from when nothing ran. mClosing is a
    // separate flag so that this cannot undo a shutdown.
    mCancelled = false;
    try
    {
        library = std::make_unique<Library>(mDatabasePath, WorkerLibraryServices());
        library->Initialize();
        library->BeginSession();
    }
    catch (const Exception& failure)
    {
        LogError(L"the library cannot be opened: " + failure.GetMessage());
        library.reset();
    }
    catch (const std::exception& failure)
    {
        LogError(L"the library cannot be opened: " + Helpers::FromUtf8(failure.what()));
        library.reset();
    }
    if (library == nullptr)
    {
        // Ends as after a cancel: nothing queued can run without a library.
        mCancelled = true;
    }
    else if (!mQueue.empty())
    {
        // Copied, not removed: the request stays at the front while it runs, which is how
        // StartImport tells it from waiting ones. It is popped after RunRequest.
        request = mQueue.front();
        haveRequest = true;
    }
    // The run works on copies, so paths and importers added meanwhile do not affect its rescans.
    // Whether an importer is enabled is still asked live.
    importers = mImporters;
    paths = mPaths;
    mQueueLock.Unlock();

    // Records how the loop ended: an emptied queue leaves it with the lock held, a cancel or a
    // loop that never ran leaves it without.
    bool locked = false;
    while (library != nullptr && haveRequest)
    {
        if (IsCancelled())
            break;
        RunRequest(request, importers, paths, *library, leftOut);
        mQueueLock.Lock();
        locked = true;
        if (!mQueue.empty())
            mQueue.pop_front();
        if (mQueue.empty())
            break;
        request = mQueue.front();
        mQueueLock.Unlock();
        locked = false;
    }
    if (!locked)
        mQueueLock.Lock();

    // One holding of the lock decides that the queue is done and clears the
    // flag: a request queued meanwhile finds either this worker or none.
    if (mCancelled)
    {
        mQueue.clear();
        mCancelled = false;
    }
    mRunning = false;
    if (library != nullptr)
    {
        // Closed with the lock still held, so StartImport cannot start another worker while this
        // connection is open.
        try
        {
            library->EndSession();
            library->Close();
        }
        catch (const Exception& failure)
        {
            LogError(L"the library did not close: " + failure.GetMessage());
        }
    }
    mQueueLock.Unlock();
    {
        std::lock_guard<std::mutex> guard(mFinishLock);
    }
    mFinished.notify_all();

    // Fired after the unlock, so a handler may call back into the manager, even to start the next
    // import.
    ImportDone.Fire(nullptr, true);
    StatusManager* status = Status();
    if (status != nullptr)
        status->EndProgress(this);
    library.reset();
    if (!leftOut.empty() && status != nullptr)
    {
        std::wstring text;
        // Joins the notes with line breaks between them and none at the ends.
        for (const std::wstring& note : leftOut)
            text += (text.empty() ? L"" : L"\n") + note;
        status->ShowMessage(text);
    }
    return 0;
}

void ImportManager::RunRequest(const ImportRequest& request, const std::vector<API::IImporter*>& importers,
                               const std::multimap<std::wstring, std::wstring>& paths, Library& library,
                               std::vector<std::wstring>& leftOut)
{
    // The lambda below captures this by reference; a rescan changes it for each importer, so the
    // log names the one at work.
    std::wstring name = request.importer;
    // A false result also follows an exception. In a rescan it keeps the remaining importers from
    // running, but the worker still goes on to the next request.
    const auto run = [&](API::IImporter* importer, const std::vector<std::wstring>& importPaths, int playlistId,
                         const std::wstring& referrer) {
        // Returns false once cancelled: no further path of any importer then.
        wxMutexLocker importLock(mImportLock);
        // What it left out, also of an import that ended early.
        struct Notes
        {
            API::IImporter* importer;
            std::vector<std::wstring>& leftOut;
            // A destructor covers the normal, cancelled and failed ways out alike. It runs before
            // importLock is released, since it was declared later. Importers without the
            // ImportLeftOut interface are passed over.
            ~Notes()
            {
                if (auto* notes = dynamic_cast<ImportLeftOut*>(importer))
                {
                    for (std::wstring& note : notes->TakeLeftOutNotes())
                        leftOut.push_back(std::move(note));
                }
            }
        } notes{importer, leftOut};
        try
        {
            // Set before each run because every worker opens a library of its own.
            importer->SetLibrary(&library);
            for (const std::wstring& path : importPaths)
            {
                importer->Import(path, this, playlistId, referrer);
                if (IsCancelled())
                    return false;
            }
            return true;
        }
        catch (const Exception& failure)
        {
            LogError(L"the import by \"" + name + L"\" ended: " + failure.GetMessage());
        }
        catch (const std::exception& failure)
        {
            LogError(L"the import by \"" + name + L"\" ended: " + Helpers::FromUtf8(failure.what()));
        }
        catch (...)
        {
            LogError(L"the import by \"" + name + L"\" ended on an unexpected error.");
        }
        return false;
    };

    if (request.kind == ImportRequest::Rescan)
    {
        for (API::IImporter* importer : importers)
        {
            std::vector<std::wstring> importPaths;
            // A failure here ends the whole rescan, not just this importer's part.
            try
            {
                if (!importer->IsEnabled())
                    continue;
                name = importer->GetName();
            }
            catch (...)
            {
                LogError(L"an importer failed to answer.");
                return;
            }
            const auto range = paths.equal_range(name);
            for (auto entry = range.first; entry != range.second; ++entry)
                importPaths.push_back(entry->second);
            // An enabled importer without paths still gets the library and is asked for its notes,
            // but Import is not called.
            if (!run(importer, importPaths, LibrarySchema::LibraryPlaylistId, std::wstring()))
                return;
        }
        return;
    }

    // An explicit request runs its importer whether enabled or not.
    API::IImporter* importer = FindImporter(request.importer);
    // A name that is no longer registered makes the request end without effect. The result of run
    // is not needed, as nothing follows it.
    if (importer != nullptr)
        run(importer, request.paths, request.playlistId, request.referrer);
}

void ImportManager::WorkerFinished()
{
    {
        // WaitForWorkers tests its condition with this lock held. Passing through the lock before
        // notifying means a waiter that saw the worker unfinished is already asleep and gets the
        // notification.
        std::lock_guard<std::mutex> guard(mFinishLock);
    }
    mFinished.notify_all();
}

void ImportManager::ReapWorkers()
{
    for (auto worker = mWorkers.begin(); worker != mWorkers.end();)
    {
        // Wait is called on finished workers alone, so joining them does not hold up the GUI
        // thread. erase returns the next element, which is why the iterator advances only in the
        // other branch.
        if ((*worker)->HasFinished())
        {
            (*worker)->Wait();
            worker = mWorkers.erase(worker);
        }
        else
        {
            ++worker;
        }
    }
}

void ImportManager::WaitForWorkers()
{
    for (;;)
    {
        ReapWorkers();
        if (mWorkers.empty())
            return;
        // The worker may be waiting for the GUI thread to run its events.
        RunPendingCalls();
        std::unique_lock<std::mutex> lock(mFinishLock);
        // Returns after 5 ms at the latest, so the loop gets back to the pending calls even when
        // no worker has finished.
        mFinished.wait_for(lock, std::chrono::milliseconds(5), [this] {
            return std::any_of(mWorkers.begin(), mWorkers.end(),
                               [](const std::unique_ptr<ImportWorker>& worker) { return worker->HasFinished(); });
        });
    }
}

// ---- settings -------------------------------------------------------------------

void ImportManager::OnOptionsUpdate(PropertyEventArgs* args)
{
    if (args == nullptr)
        return;
    // A worker starting or switching requests holds the lock: the settings
    // stay as they are rather than the GUI thread waiting.
    if (mQueueLock.TryLock() != wxMUTEX_NO_ERROR)
        return;
    // Released at once, because the methods called below take the same lock themselves.
    mQueueLock.Unlock();

    PropertyCollection* options = Options();
    if (options == nullptr)
        return;
    PropertyMap* section = options->GetSection(L"import");

    if (args->Reason == 0)
    {
        // Without a registered importer of that name, neither the switch nor the path is stored.
        SetImporterEnabled(ITunesName, IsTrue(section->Get(L"iTunesImport")));
        AddImportPath(ITunesName, MusicFolder() + L"/" + ITunesLibraryFile);
        SetImporterEnabled(FilesName, IsTrue(section->Get(L"FileImport")));
        // A count beyond the section's own size can only come from a damaged
        // file; it would store paths without end.
        const long long count =
            std::min<long long>(LeadingNumber(section->Get(L"PathCount")),
                                static_cast<long long>(section->GetEntries().size()));
        // A PathCount of 2 reads Path0 and Path1. A PathCount of 900 in a section of 6 entries
        // stops after Path5.
        for (long long index = 0; index < count; ++index)
        {
            std::wstring path = section->Get(PathKey(static_cast<size_t>(index)));
            // The placeholder is resolved while reading, so a later save writes the actual folder
            // in its place.
            if (path == MyMusic)
                path = MusicFolder();
            AddImportPath(FilesName, path);
        }
    }
    else if (args->Reason == 1)
    {
        // With no options file there is nothing of the user's to keep, so both importers are
        // written as enabled and the registry's state is not used.
        if (!HasOptionsFile())
        {
            section->Set(L"iTunesImport", L"true");
            section->Set(L"FileImport", L"true");
            return;
        }
        std::vector<std::wstring> paths;
        GetImportPaths(FilesName, paths);
        // Removes leftover keys: going from five paths to three would otherwise keep Path3 and
        // Path4. The paths come from the registry, so clearing loses none of them.
        section->Clear();
        section->Set(L"PathCount", std::to_wstring(paths.size()));
        section->Set(L"FileImport", TrueOrFalse(IsImporterEnabled(FilesName)));
        for (size_t index = 0; index < paths.size(); ++index)
            section->Set(PathKey(index), paths[index]);
        section->Set(L"iTunesImport", TrueOrFalse(IsImporterEnabled(ITunesName)));
    }
}

int ImportManager::OnOptionsUpdateHandler::Invoke(API::IBase*, API::IEventArgs* args)
{
    // Arguments of another type become null here, which OnOptionsUpdate ignores.
    mOwner.OnOptionsUpdate(dynamic_cast<PropertyEventArgs*>(args));
    return 0;
}

int ImportManager::Core_PlayerExitHandler::Invoke(API::IBase*, API::IEventArgs*)
{
    // Just asks the worker to stop; the waiting is left to Close or the destructor.
    mOwner.Cancel();
    return 0;
}

// ---- the program's services -----------------------------------------------------

StatusManager* ImportManager::Status()
{
    // May be null when neither source has one, so callers check before use.
    return mServices.status != nullptr ? mServices.status : CoreImp::Get().GetStatusManager();
}

PropertyCollection* ImportManager::Options()
{
    if (mServices.options != nullptr)
        return mServices.options;
    ConfigurationManagerImpl* configuration = CoreImp::Get().GetConfiguration();
    return configuration != nullptr ? &configuration->GetOptions() : nullptr;
}

API::IEvent* ImportManager::PlayerExit()
{
    return mServices.playerExit != nullptr ? mServices.playerExit : &CoreImp::Get().PlayerExit;
}

std::wstring ImportManager::MusicFolder()
{
    if (mServices.musicFolder)
        return mServices.musicFolder();
    PathManager* paths = CoreImp::Get().GetPathManager();
    return paths != nullptr ? paths->GetMusicFolder() : std::wstring();
}

bool ImportManager::HasOptionsFile()
{
    if (mServices.hasOptionsFile)
        return mServices.hasOptionsFile();
    ConfigurationManagerImpl* configuration = CoreImp::Get().GetConfiguration();
    return configuration != nullptr && configuration->HasOptionsFile();
}

std::wstring ImportManager::DatabasePath()
{
    if (mServices.databasePath)
        return mServices.databasePath();
    PathManager* paths = CoreImp::Get().GetPathManager();
    return paths != nullptr ? paths->GetMediaDatabaseFile() : std::wstring();
}

LibraryServices ImportManager::WorkerLibraryServices()
{
    // A copy, so the changes below apply to the worker's library and leave the configured services
    // as they were.
    LibraryServices services = mServices.library;
    if (!services.unescapeLocation)
        services.unescapeLocation = [](const std::wstring& text) { return PathManager::UnescapeLocation(text); };
    // The program's own connection checked the file when it started.
    services.checkForDamage = false;
    // What holds the lock is the program's own connection, whose writes are
    // waited for as long as any other statement waits.
    services.openingBusyTimeoutMs = services.busyTimeoutMs;
    return services;
}

// The calls run here may come back into this object, so mQueueLock and mFinishLock must both be
// free when it is called.
void ImportManager::RunPendingCalls()
{
    if (mServices.runPendingCalls)
        mServices.runPendingCalls();
    else
        CoreImp::Get().ProcessPendingEvents();
}

} // namespace Sonvia::Services
