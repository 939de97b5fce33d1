/*
 * Sets up an isolated environment in which tests can run a real import manager, and records what
 * it does. The fixture first redirects the home folders, then installs a log sink and a
 * marshaller, both process-wide, and hands the manager pointers and callbacks into itself. Worker
 * threads call into the importers, the handlers and the log sink, so everything recorded is behind
 * a mutex and handed out as a copy. Events posted for the GUI thread run only while a test pumps
 * them, so a test waits through PumpUntil or WaitForDone instead of just sleeping.
 */
#include "ImportTestSupport.h"

#include "events/EventDelivery.h"
#include "events/StatusEventArgs.h"
#include "events/StatusModeEventArgs.h"
#include "errors/Exception.h"
#include "helpers/CoreLog.h"
#include "helpers/Utf8Text.h"
#include "metadata/MetaMap.h"
#include "services/PathManager.h"

#include <wx/init.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

#include <dirent.h>
#include <ftw.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Sonvia::Testing
{

namespace
{

std::mutex& LogLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<std::wstring>& LogLines()
{
    static std::vector<std::wstring> lines;
    return lines;
}

std::vector<std::wstring>& WarningLines()
{
    static std::vector<std::wstring> lines;
    return lines;
}

// Keeps errors and warnings in separate lists and drops every other level. The lock is needed
// because a worker may log while a test reads the lists.
void CollectLog(int level, const std::wstring& text)
{
    std::lock_guard<std::mutex> guard(LogLock());
    if (level == Helpers::CoreLog::Error)
        LogLines().push_back(text);
    else if (level == Helpers::CoreLog::Warning)
        WarningLines().push_back(text);
}

} // namespace

WxBase::WxBase()
{
    if (!wxInitialize())
        throw std::runtime_error("wxWidgets did not initialise");
}

WxBase::~WxBase()
{
    wxUninitialize();
}

PrivateHome::PrivateHome()
{
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; otherwise the folder would be made directly under the root.
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/sonvia-import-XXXXXX";
    // mkdtemp replaces the X's in place, so the real folder name is in pattern only after this
    // call.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    mRoot = pattern;
    const std::pair<const char*, const char*> variables[] = {
        {"HOME", "/home"},          {"XDG_CONFIG_HOME", "/config"}, {"XDG_DATA_HOME", "/data"},
        {"XDG_CACHE_HOME", "/cache"}, {"XDG_STATE_HOME", "/state"}, {"SONVIA_MACHINE_DATA", "/machine"},
    };
    for (const auto& [name, folder] : variables)
    {
        const char* old = std::getenv(name);
        // The flag tells an unset variable from an empty one, so the destructor can unset it again
        // instead of leaving it empty. The old value is copied before setenv changes the
        // environment.
        mSaved.push_back({name, {old != nullptr, old != nullptr ? old : ""}});
        const std::string path = mRoot + folder;
        mkdir(path.c_str(), 0755);
        setenv(name, path.c_str(), 1);
    }
    mkdir((mRoot + "/data/SONVIA").c_str(), 0755);
}

PrivateHome::~PrivateHome()
{
    for (const auto& [name, value] : mSaved)
    {
        if (value.first)
            setenv(name.c_str(), value.second.c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    // Folders a test made unreadable must be opened again to be removed.
    nftw(mRoot.c_str(), [](const char* path, const struct stat*, int kind, struct FTW*) {
        // This walk visits a folder before its contents, so the mode is opened before the files
        // below are reached.
        if (kind == FTW_D || kind == FTW_DNR)
            chmod(path, 0755);
        return 0;
    }, 16, FTW_PHYS);
    // FTW_DEPTH gives contents before their folder, since remove fails on a folder that is not
    // empty. FTW_PHYS keeps the walk from following a symbolic link out of the private folder.
    nftw(mRoot.c_str(), [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }, 16,
         FTW_DEPTH | FTW_PHYS);
}

// ---- OrdinaryUserFiles -------------------------------------------------------------

namespace
{

constexpr uid_t NobodyId = 65534;

} // namespace

OrdinaryUserFiles::OrdinaryUserFiles(const std::string& folder)
{
    if (geteuid() != 0)
    {
        // An ordinary user is already bound by permissions, so nothing is changed, and mSwitched
        // stays false to keep the destructor from touching the ids.
        mActive = true;
        return;
    }
    // Ownership must change before the ids do, because leaving file-system id 0 also drops the
    // right to give files away. lchown changes a link itself, not its target.
    nftw(folder.c_str(), [](const char* path, const struct stat*, int, struct FTW*) {
        return lchown(path, NobodyId, NobodyId);
    }, 16, FTW_PHYS);
    // Per thread; each call answers the id before it.
    setfsgid(NobodyId);
    setfsuid(NobodyId);
    // Set before the check below, so that the destructor restores the ids even when the object
    // ends up not active.
    mSwitched = true;
    // setfsuid reports no errors. Passing the invalid id -1 changes nothing and answers the
    // current id, which shows whether the switch above took effect.
    if (static_cast<uid_t>(setfsuid(static_cast<uid_t>(-1))) != NobodyId)
        return;
    // The folders above it must let that user through.
    if (DIR* listing = opendir(folder.c_str()))
    {
        closedir(listing);
        mActive = true;
    }
}

OrdinaryUserFiles::~OrdinaryUserFiles()
{
    if (!mSwitched)
        return;
    // Zero is the right id to return to, since the constructor switches only when the effective
    // user is root. The ids belong to the calling thread, so the object must be destroyed on the
    // thread that made it.
    setfsuid(0);
    setfsgid(0);
}

// ---- EventCounter ---------------------------------------------------------------

EventCounter::EventCounter(SnEvent& event, std::function<void()> onFire) : mEvent(&event), mOnFire(std::move(onFire))
{
    // Subscribing comes last, when all members are ready, because the event may fire from another
    // thread at once.
    mEvent->Subscribe(this);
}

EventCounter::~EventCounter()
{
    if (mEvent != nullptr)
        mEvent->Unsubscribe(this);
}

// The firing is recorded before mOnFire runs, so the callback already sees it in Count(). The lock
// is released first, as Count() takes the same non-recursive mutex.
int EventCounter::Invoke(API::IBase*, API::IEventArgs*)
{
    {
        std::lock_guard<std::mutex> guard(mLock);
        mThreads.push_back(std::this_thread::get_id());
    }
    if (mOnFire)
        mOnFire();
    return 0;
}

int EventCounter::Count()
{
    std::lock_guard<std::mutex> guard(mLock);
    return static_cast<int>(mThreads.size());
}

// Also true when the event has never fired, so a test should check Count() as well.
bool EventCounter::AllOn(std::thread::id thread)
{
    std::lock_guard<std::mutex> guard(mLock);
    for (std::thread::id id : mThreads)
    {
        if (id != thread)
            return false;
    }
    return true;
}

// ---- StatusRecorder -------------------------------------------------------------

StatusRecorder::StatusRecorder(Services::StatusManager& status) : mStatus(status)
{
    mStatus.StatusChanged.Subscribe(&mTextHandler);
    mStatus.StatusModeChanged.Subscribe(&mModeHandler);
}

StatusRecorder::~StatusRecorder()
{
    mStatus.StatusChanged.Unsubscribe(&mTextHandler);
    mStatus.StatusModeChanged.Unsubscribe(&mModeHandler);
}

// Both handlers share this code, and mMode decides which type args is cast to. Each handler must
// therefore stay subscribed to its own event, or the cast would be wrong.
int StatusRecorder::Handler::Invoke(API::IBase*, API::IEventArgs* args)
{
    std::lock_guard<std::mutex> guard(mOwner.mLock);
    if (mMode)
    {
        auto* mode = static_cast<StatusModeEventArgs*>(args);
        if (mode->Mode == 0)
        {
            // A begin without a sink is noted as "begin " and still adds a null to mSinks, so the
            // n-th sink belongs to the n-th begin.
            mOwner.mModes.push_back(L"begin " + (mode->Sink != nullptr ? mode->Sink->GetProgressText() : L""));
            mOwner.mSinks.push_back(mode->Sink);
        }
        else
        {
            mOwner.mModes.push_back(L"end");
        }
    }
    else
    {
        auto* status = static_cast<StatusEventArgs*>(args);
        if (!status->Text.empty())
            mOwner.mTexts.push_back(status->Text);
        // A message with text lands in both lists; one with empty text lands only in mMessages.
        if (status->Kind == StatusEventArgs::Message)
            mOwner.mMessages.push_back(status->Text);
    }
    return 0;
}

std::vector<std::wstring> StatusRecorder::Messages()
{
    std::lock_guard<std::mutex> guard(mLock);
    return mMessages;
}

std::vector<std::wstring> StatusRecorder::Texts()
{
    std::lock_guard<std::mutex> guard(mLock);
    return mTexts;
}

std::vector<std::wstring> StatusRecorder::Modes()
{
    std::lock_guard<std::mutex> guard(mLock);
    return mModes;
}

std::vector<API::IProgressCallback*> StatusRecorder::BegunSinks()
{
    std::lock_guard<std::mutex> guard(mLock);
    return mSinks;
}

// ---- RecordingImporter ----------------------------------------------------------

RecordingImporter::RecordingImporter(const std::wstring& name, std::vector<std::wstring>& journal,
                                     std::mutex& journalLock)
    : mName(name), mJournal(journal), mJournalLock(journalLock)
{
}

// Only calls with a library are counted; a null one leaves the count alone.
void RecordingImporter::SetLibrary(API::ILibrary* library)
{
    std::lock_guard<std::mutex> guard(mLock);
    if (library != nullptr)
        ++mLibrariesSet;
}

void RecordingImporter::Import(const std::wstring& path, API::IProgressCallback* progress, int playlistId,
                               const std::wstring& referrer)
{
    {
        // The entry is written before any special path acts, so failing and held imports appear in
        // the journal too. Importer "a" given "hold", playlist 3 and referrer "r" writes
        // "a:hold@3|r".
        std::lock_guard<std::mutex> guard(mJournalLock);
        mJournal.push_back(mName + L":" + path + L"@" + std::to_wstring(playlistId) + L"|" + referrer);
    }
    if (path == failPath)
        throw Exception(L"the importer failed");
    if (path == notifyPath)
        progress->NotifyProgress(50);
    if (path != holdPath)
        return;
    // From here mLock guards the hold. wait_for gives it up while waiting, which lets Let() and
    // WaitUntilHeld() in. The 2 ms limit is there because a cancel does not signal mChanged.
    std::unique_lock<std::mutex> lock(mLock);
    mHeld = true;
    mChanged.notify_all();
    // A cancel reaches the importer only by asking, as a real one asks at each file.
    while (!mReleased && !progress->IsCancelled())
        mChanged.wait_for(lock, std::chrono::milliseconds(2));
    mHeld = false;
    // The release is used up here, so the next hold blocks again.
    mReleased = false;
    ++mHoldsLeft;
    mChanged.notify_all();
}

bool RecordingImporter::WaitUntilHeld()
{
    // The predicate reads mHeld, so a hold that began before this call is noticed as well.
    std::unique_lock<std::mutex> lock(mLock);
    return mChanged.wait_for(lock, std::chrono::seconds(60), [this] { return mHeld; });
}

void RecordingImporter::Let()
{
    std::unique_lock<std::mutex> lock(mLock);
    mReleased = true;
    mChanged.notify_all();
    // Until the worker has left the hold, so that a next WaitUntilHeld waits for the next one.
    const int left = mHoldsLeft;
    // The lock has been held since mReleased was set, so the worker cannot leave the hold before
    // left is read. Call this only while an import is held or about to be; otherwise it blocks
    // until the time limit.
    mChanged.wait_for(lock, std::chrono::seconds(60), [this, left] { return mHoldsLeft != left; });
}

int RecordingImporter::LibrariesSet()
{
    std::lock_guard<std::mutex> guard(mLock);
    return mLibrariesSet;
}

// ---- ImportFixture --------------------------------------------------------------

ImportFixture::ImportFixture()
{
    API::MetaMap::InitTables();
    {
        std::lock_guard<std::mutex> guard(LogLock());
        // The lists are static and outlive a fixture, so lines from an earlier test must go.
        LogLines().clear();
        WarningLines().clear();
    }
    Helpers::CoreLog::SetSink(&CollectLog);
    EventDelivery::SetMarshaller(&marshaller);
    EventDelivery::SetExiting(false);
    databasePath = Helpers::FromUtf8(home.Database());
    musicFolder = Helpers::FromUtf8(home.Path("home/Music"));
}

ImportFixture::~ImportFixture()
{
    // The manager is closed and destroyed while the marshaller, the log sink and the members it
    // points to still exist. Clearing the marshaller first would take away the route for events
    // fired during Close().
    if (manager != nullptr)
        manager->Close();
    manager.reset();
    EventDelivery::SetMarshaller(nullptr);
    EventDelivery::SetExiting(false);
    Helpers::CoreLog::SetSink(nullptr);
}

Services::ImportManagerServices ImportFixture::Services()
{
    Services::ImportManagerServices services;
    services.status = &status;
    services.options = &options;
    // The callbacks read the fixture's fields at each call, so a test may change a field after the
    // manager is made. They capture this, so the manager must not outlive the fixture.
    services.hasOptionsFile = [this] { return hasOptionsFile; };
    services.databasePath = [this] { return databasePath; };
    services.musicFolder = [this] { return musicFolder; };
    services.playerExit = &playerExit;
    // A lock left behind fails a test in seconds, not a minute.
    services.library.busyTimeoutMs = 20000;
    services.runPendingCalls = [this] { marshaller.RunPending(); };
    return services;
}

void ImportFixture::MakeManager()
{
    manager = std::make_unique<Services::ImportManager>(Services());
    manager->Initialize();
}

bool ImportFixture::PumpUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition())
    {
        // After running calls the condition is tested again at once; the deadline is looked at
        // only when the queue is empty.
        if (marshaller.RunPending() > 0)
            continue;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The count covers the counter's whole life, so a second import is awaited with 2. A manager must
// exist, and waiting for IsRunning as well covers a worker that is still finishing after the
// event.
bool ImportFixture::WaitForDone(EventCounter& done, int count)
{
    return PumpUntil([&] { return done.Count() >= count && !manager->IsRunning(); });
}

std::unique_ptr<Services::Library> ImportFixture::OpenLibrary()
{
    // As the program's library has them.
    Services::LibraryServices services;
    services.unescapeLocation = [](const std::wstring& text) { return Services::PathManager::UnescapeLocation(text); };
    services.busyTimeoutMs = 20000;
    auto library = std::make_unique<Services::Library>(databasePath, services);
    library->Initialize();
    return library;
}

std::vector<std::wstring> ImportFixture::Journal()
{
    std::lock_guard<std::mutex> guard(journalLock);
    return journal;
}

std::vector<std::wstring> ImportFixture::LoggedErrors()
{
    std::lock_guard<std::mutex> guard(LogLock());
    return LogLines();
}

std::vector<std::wstring> ImportFixture::LoggedWarnings()
{
    std::lock_guard<std::mutex> guard(LogLock());
    return WarningLines();
}

} // namespace Sonvia::Testing
