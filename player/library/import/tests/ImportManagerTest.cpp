// The import manager's registry, queue, worker and progress, with importers
// that note what they are asked; the worker opens a real "SONVIA.db".
#include "ImportTestSupport.h"

#include "helpers/Utf8Text.h"

#include <memory>

namespace Sonvia::Testing
{
namespace
{

using Strings = std::vector<std::wstring>;

// Runs a real import manager with two importers, "itunes" and "files", that note each path they
// are handed in a shared journal. A test queues a request or a rescan, waits for ImportDone and
// compares the journal, whose entries read name:path@playlist| followed by QueueImport's last
// argument. Some paths steer the importer: "hold" stops it on the worker until Let or a cancel,
// "fail" makes it fail, "notify" makes it report progress. Once WaitUntilHeld has returned, the
// worker is known to be busy, so the next calls meet a running import without relying on timing.
class ImportManagerTest : public ImportFixture
{
protected:
    ImportManagerTest()
    {
        MakeManager();
        itunes = std::make_unique<RecordingImporter>(L"itunes", journal, journalLock);
        files = std::make_unique<RecordingImporter>(L"files", journal, journalLock);
        manager->RegisterImporter(itunes.get());
        manager->RegisterImporter(files.get());
    }

    // The manager belongs to the base class and would outlive the importers declared here, to
    // which it was given bare pointers. It is therefore closed and destroyed first.
    ~ImportManagerTest() override
    {
        manager->Close();
        manager.reset();
    }

    // Held by pointer so that a test can destroy an importer before the manager goes.
    std::unique_ptr<RecordingImporter> itunes;
    std::unique_ptr<RecordingImporter> files;
};

TEST_F(ImportManagerTest, AnExplicitRequestRunsItsImporterIntoThePlaylistBetweenOneStartAndOneDone)
{
    StatusRecorder recorder(status);
    EventCounter started(manager->ImportStarted);
    EventCounter done(manager->ImportDone);

    manager->QueueImport(L"files", {L"/music/a.mp3", L"/music/b.mp3"}, 7, L"");
    // Nothing has been pumped yet: ImportStarted has fired by the time QueueImport returns.
    EXPECT_EQ(1, started.Count());
    ASSERT_TRUE(WaitForDone(done, 1));
    // The status service's "end" is waited for on its own, as ImportDone alone does not show that
    // it has arrived.
    ASSERT_TRUE(PumpUntil([&] { return recorder.Modes().size() == 2; }));

    EXPECT_EQ((Strings{L"files:/music/a.mp3@7|", L"files:/music/b.mp3@7|"}), Journal());
    // Two paths in one request give two journal entries, but the importer is handed its library
    // once.
    EXPECT_EQ(1, files->LibrariesSet());
    EXPECT_EQ(1, started.Count());
    EXPECT_EQ(1, done.Count());
    EXPECT_TRUE(started.AllOn(guiThread));
    EXPECT_TRUE(done.AllOn(guiThread));
    // The status bar learns of the job through the status service.
    EXPECT_EQ((Strings{L"begin Importing", L"end"}), recorder.Modes());
    ASSERT_EQ(1u, recorder.BegunSinks().size());
    // The sink is the manager itself, seen as a progress callback; cancelling through it is
    // cancelling the import.
    EXPECT_EQ(static_cast<API::IProgressCallback*>(manager.get()), recorder.BegunSinks()[0]);
    EXPECT_EQ(nullptr, status.GetCurrentProgress());
}

TEST_F(ImportManagerTest, AnImporterNobodyHasRunsNothingAndStillEndsWithImportDone)
{
    EventCounter done(manager->ImportDone);
    // The name matches no registered importer. The request must still end in ImportDone, or
    // whoever waits for the end would wait forever.
    manager->QueueImport(L"nobody", {L"/a.mp3"}, 7, L"");
    ASSERT_TRUE(WaitForDone(done, 1));
    EXPECT_TRUE(Journal().empty());
    EXPECT_EQ(1, done.Count());
}

TEST_F(ImportManagerTest, ARescanRunsTheEnabledImportersInRegistrationOrder)
{
    // A rescan takes its paths from these lists and imports into playlist -2, hence the "@-2|" in
    // the entries below.
    manager->AddImportPath(L"itunes", L"/Music/iTunes/iTunes Music Library.xml");
    manager->AddImportPath(L"files", L"/f1");
    manager->AddImportPath(L"files", L"/f2");
    const Strings itunesRun = {L"itunes:/Music/iTunes/iTunes Music Library.xml@-2|"};
    const Strings filesRun = {L"files:/f1@-2|", L"files:/f2@-2|"};
    struct Case
    {
        bool itunesOn;
        bool filesOn;
        Strings expected;
    };
    Strings both = itunesRun;
    both.insert(both.end(), filesRun.begin(), filesRun.end());
    // With both on, the journal is the iTunes entry followed by /f1 and /f2. With both off it
    // stays empty, yet that run too has to end in ImportDone.
    const Case cases[] = {{true, true, both}, {false, true, filesRun}, {true, false, itunesRun}, {false, false, {}}};

    EventCounter done(manager->ImportDone);
    int runs = 0;
    for (const Case& test : cases)
    {
        manager->SetImporterEnabled(L"itunes", test.itunesOn);
        manager->SetImporterEnabled(L"files", test.filesOn);
        {
            // The importers write the journal from the worker thread, so clearing it takes the
            // same lock they were given.
            std::lock_guard<std::mutex> guard(journalLock);
            journal.clear();
        }
        manager->StartImport(false);
        // The counter is not reset between cases, so the first case waits for a total of 1 and the
        // fourth for 4.
        ASSERT_TRUE(WaitForDone(done, ++runs));
        EXPECT_EQ(test.expected, Journal()) << "itunes " << test.itunesOn << ", files " << test.filesOn;
    }
}

TEST_F(ImportManagerTest, RescansAskedForWhileOneIsWaitingQueueOnlyOne)
{
    manager->AddImportPath(L"files", L"/f");
    manager->SetImporterEnabled(L"itunes", false);
    EventCounter done(manager->ImportDone);

    // Keeps the worker busy with an explicit request, so the first StartImport leaves a rescan
    // waiting and the second finds it there and adds none.
    manager->QueueImport(L"files", {L"hold"}, 3, L"http://127.0.0.1/page");
    ASSERT_TRUE(files->WaitUntilHeld());
    manager->StartImport(false);
    manager->StartImport(false);
    files->Let();
    // One ImportDone covers the held request and the rescan queued behind it: both are in the
    // journal when the first one arrives.
    ASSERT_TRUE(WaitForDone(done, 1));
    EXPECT_EQ((Strings{L"files:hold@3|http://127.0.0.1/page", L"files:/f@-2|"}), Journal());
}

TEST_F(ImportManagerTest, ARescanAskedForWhileARescanRunsRunsOnceMoreAfterIt)
{
    manager->AddImportPath(L"files", L"hold");
    manager->SetImporterEnabled(L"itunes", false);
    EventCounter started(manager->ImportStarted);
    EventCounter done(manager->ImportDone);

    manager->StartImport(false);
    ASSERT_TRUE(files->WaitUntilHeld());
    // The rescan under way does not count as waiting, since it may already have passed what
    // changed. This call queues another, and the next one merges into it.
    manager->StartImport(false);
    manager->StartImport(false);
    files->Let();
    // The second rescan meets the same "hold" path, so being held again shows that it really
    // began; it needs a Let of its own.
    ASSERT_TRUE(files->WaitUntilHeld());
    files->Let();
    ASSERT_TRUE(WaitForDone(done, 1));
    EXPECT_EQ((Strings{L"files:hold@-2|", L"files:hold@-2|"}), Journal());
    EXPECT_EQ(1, started.Count());
    EXPECT_EQ(1, done.Count());
}

TEST_F(ImportManagerTest, ACancelDuringARescanDropsTheQueuedRequestsAndALaterImportRuns)
{
    StatusRecorder recorder(status);
    manager->AddImportPath(L"files", L"hold");
    // Two things stand behind the held path: the rest of the same rescan, "/after", and a separate
    // request, "/queued". The cancel has to drop both.
    manager->AddImportPath(L"files", L"/after");
    EventCounter done(manager->ImportDone);

    manager->StartImport(false);
    ASSERT_TRUE(files->WaitUntilHeld());
    manager->QueueImport(L"files", {L"/queued"}, 4, L"");
    // The status bar's cancel button: the sink it was given.
    ASSERT_EQ(1u, recorder.BegunSinks().size());
    recorder.BegunSinks()[0]->Cancel();
    ASSERT_TRUE(WaitForDone(done, 1));
    EXPECT_EQ((Strings{L"files:hold@-2|"}), Journal());

    // The cancel ends with the import it stopped and must not carry over to this one.
    manager->QueueImport(L"files", {L"/later"}, 4, L"");
    ASSERT_TRUE(WaitForDone(done, 2));
    EXPECT_EQ((Strings{L"files:hold@-2|", L"files:/later@4|"}), Journal());
}

TEST_F(ImportManagerTest, ACancelWhileIdleDoesNotStopTheNextImport)
{
    EventCounter done(manager->ImportDone);
    // No worker is there to take notice of this cancel; if it were remembered, the request below
    // would be dropped.
    manager->Cancel();
    manager->QueueImport(L"files", {L"/a"}, 2, L"");
    ASSERT_TRUE(WaitForDone(done, 1));
    EXPECT_EQ((Strings{L"files:/a@2|"}), Journal());
}

TEST_F(ImportManagerTest, AnImporterThatFailsEndsOnlyItsOwnRequest)
{
    EventCounter done(manager->ImportDone);
    // Holds the worker so that the next two requests queue behind this one and share its single
    // ImportDone.
    manager->QueueImport(L"files", {L"hold"}, 2, L"");
    ASSERT_TRUE(files->WaitUntilHeld());
    manager->QueueImport(L"files", {L"fail", L"/never"}, 2, L"");
    manager->QueueImport(L"files", {L"/next"}, 2, L"");
    files->Let();
    ASSERT_TRUE(WaitForDone(done, 1));
    // "fail" is noted before the importer fails, "/never" from the same request is skipped, and
    // the request after it still runs.
    EXPECT_EQ((Strings{L"files:hold@2|", L"files:fail@2|", L"files:/next@2|"}), Journal());
    EXPECT_EQ(1, done.Count());
    ASSERT_FALSE(LoggedErrors().empty());
    EXPECT_NE(std::wstring::npos, LoggedErrors().back().find(L"the importer failed"));
}

TEST_F(ImportManagerTest, AWorkerWhoseLibraryCannotBeOpenedEndsAsAfterACancel)
{
    StatusRecorder recorder(status);
    EventCounter done(manager->ImportDone);
    // SQLite creates a missing file but not a missing folder, so opening fails. The manager
    // already exists here, so the path must be looked up when an import runs, not when the manager
    // is made.
    databasePath = Helpers::FromUtf8(home.Path("no such folder/SONVIA.db"));
    // If the importer were called in spite of the failure, it would stop at "hold" and the wait
    // for ImportDone would fail.
    manager->QueueImport(L"files", {L"hold"}, 2, L"");
    manager->QueueImport(L"files", {L"/b"}, 2, L"");
    ASSERT_TRUE(WaitForDone(done, 1));
    ASSERT_TRUE(PumpUntil([&] { return recorder.Modes().size() == 2; }));
    EXPECT_TRUE(Journal().empty());
    EXPECT_EQ((Strings{L"begin Importing", L"end"}), recorder.Modes());
    EXPECT_FALSE(LoggedErrors().empty());

    // Nothing is left queued, and the next import runs.
    databasePath = Helpers::FromUtf8(home.Database());
    manager->QueueImport(L"files", {L"/c"}, 2, L"");
    ASSERT_TRUE(WaitForDone(done, 2));
    EXPECT_EQ((Strings{L"files:/c@2|"}), Journal());
}

TEST_F(ImportManagerTest, ProgressReachesTheGuiThreadUnlessCancelled)
{
    EventCounter progress(manager->ImportProgress);
    EventCounter done(manager->ImportDone);
    manager->QueueImport(L"files", {L"notify"}, 2, L"");
    ASSERT_TRUE(WaitForDone(done, 1));
    EXPECT_EQ(1, progress.Count());
    EXPECT_TRUE(progress.AllOn(guiThread));

    manager->QueueImport(L"files", {L"hold", L"notify"}, 2, L"");
    ASSERT_TRUE(files->WaitUntilHeld());
    manager->Cancel();
    // Reported after the cancel, this must be swallowed: the count stays at the 1 from the first
    // import.
    manager->NotifyProgress(100);
    ASSERT_TRUE(WaitForDone(done, 2));
    EXPECT_EQ(1, progress.Count());
}

TEST_F(ImportManagerTest, ThePlayerExitCancelsTheRunningImport)
{
    EventCounter done(manager->ImportDone);
    manager->QueueImport(L"files", {L"hold", L"/never"}, 2, L"");
    ASSERT_TRUE(files->WaitUntilHeld());
    // No Let follows: the exit event alone has to release the held importer and keep "/never" from
    // running.
    playerExit.Fire(nullptr, false);
    ASSERT_TRUE(WaitForDone(done, 1));
    EXPECT_EQ((Strings{L"files:hold@2|"}), Journal());
}

// Close and destruction stop the worker at its next check and join it; the
// worker's last events still reach the GUI thread meanwhile.
TEST_F(ImportManagerTest, CloseAndDestructionWaitForTheWorkerTheyCancel)
{
    for (const bool destroy : {false, true})
    {
        // Each round needs a fresh manager, because the one before was closed; only "files" is
        // registered with it.
        MakeManager();
        manager->RegisterImporter(files.get());
        EventCounter done(manager->ImportDone);
        manager->QueueImport(L"files", {L"hold", L"/never"}, 2, L"");
        ASSERT_TRUE(files->WaitUntilHeld());
        if (destroy)
        {
            manager.reset();
            // The event went with its manager, so the counter must let go of it before its own
            // end.
            done.Forget();
        }
        else
            manager->Close();
        // Nothing is pumped between the call and this check, so Close or the destructor must
        // itself have let ImportDone through.
        EXPECT_EQ(1, done.Count()) << (destroy ? "destroyed" : "closed");
        if (!destroy)
        {
            EXPECT_FALSE(manager->IsRunning());
        }
    }
    // The last round left no manager, and the fixture's destructor calls Close on one.
    MakeManager();
    EXPECT_EQ((Strings{L"files:hold@2|", L"files:hold@2|"}), Journal());
}

TEST_F(ImportManagerTest, UnregisteringWaitsUntilTheWorkerIsDoneWithTheImporter)
{
    manager->AddImportPath(L"files", L"/f");
    EventCounter done(manager->ImportDone);
    manager->QueueImport(L"files", {L"hold", L"/never"}, 2, L"");
    ASSERT_TRUE(files->WaitUntilHeld());
    // Called while the importer is held and without a Let, so unregistering has to cancel the
    // import and wait for the worker before it returns.
    manager->UnregisterImporter(files.get());
    EXPECT_FALSE(manager->IsRunning());
    EXPECT_EQ(nullptr, manager->FindImporter(L"files"));
    Strings paths;
    manager->GetImportPaths(L"files", paths);
    EXPECT_TRUE(paths.empty());
    // Destroying the importer now is safe.
    files.reset();
    ASSERT_TRUE(WaitForDone(done, 1));
}

TEST_F(ImportManagerTest, TheRegistryKeepsEachImporterOnceAndPathsOnlyForKnownNames)
{
    // The constructor has registered this importer already; the rescan at the end shows that the
    // second call added nothing.
    manager->RegisterImporter(files.get());
    manager->AddImportPath(L"files", L"/a");
    manager->AddImportPath(L"files", L"/a");
    // Names are matched with their case, so "Files" is as unknown as "nobody" and both paths are
    // dropped.
    manager->AddImportPath(L"Files", L"/b");
    manager->AddImportPath(L"nobody", L"/c");
    // Starts with an entry to show that GetImportPaths appends to the list and does not replace
    // it. The path added twice comes back twice.
    Strings paths = {L"kept"};
    manager->GetImportPaths(L"files", paths);
    EXPECT_EQ((Strings{L"kept", L"/a", L"/a"}), paths);
    paths.clear();
    manager->GetImportPaths(L"nobody", paths);
    EXPECT_TRUE(paths.empty());

    EXPECT_EQ(files.get(), manager->FindImporter(L"files"));
    EXPECT_EQ(nullptr, manager->FindImporter(L"FILES"));
    EXPECT_FALSE(manager->IsImporterEnabled(L"nobody"));
    manager->SetImporterEnabled(L"nobody", true);
    manager->SetImporterEnabled(L"files", false);
    EXPECT_FALSE(manager->IsImporterEnabled(L"files"));

    manager->ClearImportPaths(L"files");
    paths.clear();
    manager->GetImportPaths(L"files", paths);
    EXPECT_TRUE(paths.empty());

    // Registered once: a rescan runs it once.
    manager->SetImporterEnabled(L"files", true);
    manager->SetImporterEnabled(L"itunes", false);
    manager->AddImportPath(L"files", L"/x");
    EventCounter done(manager->ImportDone);
    manager->StartImport(false);
    ASSERT_TRUE(WaitForDone(done, 1));
    EXPECT_EQ((Strings{L"files:/x@-2|"}), Journal());
    EXPECT_STREQ("Import Manager", manager->GetName());
    EXPECT_EQ(L"Importing", manager->GetProgressText());
}

} // namespace
} // namespace Sonvia::Testing
