#pragma once

// The import manager headless: wxWidgets' base initialised, the core's queued
// marshaller with the test's main thread as the GUI thread, a real status
// manager whose events a recorder hears, an options collection of the test's
// own, and a private folder for HOME, the XDG folders and "SONVIA.db".
#include "ImportManager.h"
#include "Library.h"

#include "events/QueuedEventMarshaller.h"
#include "events/SnEvent.h"
#include "services/StatusManager.h"
#include "settings/PropertyCollection.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Sonvia::Testing
{

// wxWidgets' base library initialised for the life of the object.
class WxBase
{
public:
    WxBase();
    ~WxBase();
    WxBase(const WxBase&) = delete;
    WxBase& operator=(const WxBase&) = delete;
};

// A private folder that HOME and the XDG folders point into; removed with
// everything in it, the variables restored.
class PrivateHome
{
public:
    PrivateHome();
    ~PrivateHome();
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    const std::string& Root() const { return mRoot; }
    std::string Path(const std::string& name) const { return mRoot + "/" + name; }
    // <data>/SONVIA/SONVIA.db
    std::string Database() const { return mRoot + "/data/SONVIA/SONVIA.db"; }

private:
    std::string mRoot;
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> mSaved;
};

// File permissions bind this thread as they bind an ordinary user, also when
// the tests run as root: while the object lives, the thread's file-system ids
// are those of "nobody" (which drops root's power to pass over permissions),
// and the folder with everything in it is given to that user. Not active
// when the ids cannot be changed or the folder cannot be reached so.
class OrdinaryUserFiles
{
public:
    explicit OrdinaryUserFiles(const std::string& folder);
    ~OrdinaryUserFiles();
    OrdinaryUserFiles(const OrdinaryUserFiles&) = delete;
    OrdinaryUserFiles& operator=(const OrdinaryUserFiles&) = delete;

    bool Active() const { return mActive; }

private:
    bool mSwitched = false;
    bool mActive = false;
};

// Counts the firings of an event and notes whether each ran on the GUI thread.
class EventCounter : public API::IEventHandler
{
public:
    explicit EventCounter(SnEvent& event, std::function<void()> onFire = nullptr);
    ~EventCounter() override;
    int Invoke(API::IBase*, API::IEventArgs*) override;
    int Count();
    bool AllOn(std::thread::id thread);
    // For an event that has gone before the counter: nothing to unsubscribe from.
    void Forget() { mEvent = nullptr; }
    SONVIA_RESERVED_SLOTS

private:
    SnEvent* mEvent;
    std::function<void()> mOnFire;
    std::mutex mLock;
    std::vector<std::thread::id> mThreads;
};

// What a status line and a status bar would hear: every non-empty status text,
// and "begin <progress text>" / "end" for the progress stack.
class StatusRecorder
{
public:
    explicit StatusRecorder(Services::StatusManager& status);
    ~StatusRecorder();
    std::vector<std::wstring> Texts();
    // The texts of message boxes only.
    std::vector<std::wstring> Messages();
    std::vector<std::wstring> Modes();
    // The sinks that began, in order.
    std::vector<API::IProgressCallback*> BegunSinks();

private:
    class Handler : public API::IEventHandler
    {
    public:
        Handler(StatusRecorder& owner, bool mode) : mOwner(owner), mMode(mode) {}
        int Invoke(API::IBase*, API::IEventArgs* args) override;
        SONVIA_RESERVED_SLOTS

    private:
        StatusRecorder& mOwner;
        bool mMode;
    };

    Services::StatusManager& mStatus;
    Handler mTextHandler{*this, false};
    Handler mModeHandler{*this, true};
    std::mutex mLock;
    std::vector<std::wstring> mTexts;
    std::vector<std::wstring> mMessages;
    std::vector<std::wstring> mModes;
    std::vector<API::IProgressCallback*> mSinks;
};

// An importer that notes what it is asked, into a journal shared by several:
// "<name>:<path>@<playlist>|<referrer>". A path equal to `holdPath` holds the
// worker inside Import until Let() or a cancel; `failPath` throws;
// `notifyPath` calls NotifyProgress.
class RecordingImporter : public API::IImporter
{
public:
    RecordingImporter(const std::wstring& name, std::vector<std::wstring>& journal, std::mutex& journalLock);

    void SetLibrary(API::ILibrary* library) override;
    void Import(const std::wstring& path, API::IProgressCallback* progress, int playlistId,
                const std::wstring& referrer) override;
    std::wstring GetName() override { return mName; }
    bool IsEnabled() override { return mEnabled; }
    void SetEnabled(bool enabled) override { mEnabled = enabled; }
    SONVIA_RESERVED_SLOTS

    // Waits until the worker is held at holdPath; false after 60 s. Let() lets it go on.
    bool WaitUntilHeld();
    void Let();
    int LibrariesSet();

    std::wstring holdPath = L"hold";
    std::wstring failPath = L"fail";
    std::wstring notifyPath = L"notify";

private:
    std::wstring mName;
    bool mEnabled = true;
    std::vector<std::wstring>& mJournal;
    std::mutex& mJournalLock;
    std::mutex mLock;
    std::condition_variable mChanged;
    bool mHeld = false;
    bool mReleased = false;
    int mHoldsLeft = 0;
    int mLibrariesSet = 0;
};

class ImportFixture : public ::testing::Test
{
protected:
    ImportFixture();
    ~ImportFixture() override;

    Services::ImportManagerServices Services();
    // A manager over the fixture's services, initialised.
    void MakeManager();
    // Runs the calls posted to the GUI thread until the condition holds (true)
    // or 60 s pass (false).
    bool PumpUntil(const std::function<bool()>& condition);
    // Until the manager has no worker running and ImportDone came `count` times.
    bool WaitForDone(EventCounter& done, int count);
    // A library connection of the test's own on "SONVIA.db", as the GUI has.
    std::unique_ptr<Services::Library> OpenLibrary();
    std::vector<std::wstring> Journal();
    // Errors logged so far, and warnings.
    std::vector<std::wstring> LoggedErrors();
    std::vector<std::wstring> LoggedWarnings();

    WxBase wx;
    PrivateHome home;
    Helpers::QueuedEventMarshaller marshaller;
    std::thread::id guiThread = std::this_thread::get_id();
    Services::StatusManager status;
    PropertyCollection options{L"options"};
    SnEvent playerExit;
    bool hasOptionsFile = true;
    std::wstring databasePath;
    std::wstring musicFolder;
    std::unique_ptr<Services::ImportManager> manager;
    std::mutex journalLock;
    std::vector<std::wstring> journal;
};

} // namespace Sonvia::Testing
