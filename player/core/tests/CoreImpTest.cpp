// The core object: the services' start and close orders with their timing
// lines in the real "app.log", failures half way, lookups by id, and the
// player-exit question.
#include "FileSystemPath.h"
#include "CoreTestSupport.h"
#include "FakeServiceCatalog.h"

#include "api/IActionManager.h"
#include "api/IInfoProvider.h"
#include "api/IStatusManager.h"
#include "api/ITaskManager.h"
#include "core/CoreImp.h"
#include "events/ExitEventArgs.h"
#include "services/CommandManager.h"
#include "services/ConfigurationManagerImpl.h"
#include "services/LogManager.h"
#include "services/StatusManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;
using Sonvia::CoreImp;
using Sonvia::Testing::FakeService;
using Sonvia::Testing::Journal;

namespace {

// Compared as a whole list, so a missing, doubled or swapped timing line fails a test.
const std::vector<std::string> kStartOrder = {
    "Path Manager",   "Configuration Manager", "Command Manager", "Action Manager", "Audio Engine",
    "Log Manager",    "Library Manager",       "Echoverse Manager", "Sync Manager", "Task Manager",
    "Queue Manager",  "Import Manager",        "Status Manager",  "Event Manager",  "Search Manager",
    "Plugin Manager"};
// Not simply the start order reversed: "Path Manager", for one, closes before "Action Manager" and
// "Command Manager". It has 13 names against 16 at the start, because "Configuration Manager",
// "Audio Engine" and "Log Manager" close without a timing line.
const std::vector<std::string> kCloseOrder = {
    "Plugin Manager", "Event Manager", "Import Manager", "Echoverse Manager", "Sync Manager",
    "Task Manager",   "Queue Manager", "Status Manager", "Search Manager",    "Library Manager",
    "Path Manager",   "Action Manager", "Command Manager"};

// Drives the one core object of the process, so whatever a test leaves in it must be undone in
// TearDown. What a test did is read back from two records: the journal the fakes write and the
// real "app.log".
class CoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The journal is a program-wide list; entries left from before would shift the counts and
        // order that the tests compare.
        Journal().clear();
        catalog.appFolder = home.Root() / "app";
        CoreImp::Get().SetServiceCatalog(&catalog);
    }
    void TearDown() override
    {
        // A test may leave services open or with a close that still throws. The failure is
        // swallowed here so that the detaching below runs in any case.
        try {
            CoreImp::Get().CloseServices();
        } catch (const Sonvia::Exception&) {
        }
        // The core outlives the fixture's catalog and a test's own info provider, so it must not
        // keep pointers to either.
        CoreImp::Get().SetServiceCatalog(nullptr);
        CoreImp::Get().SetInfoProvider(nullptr);
        // Covers a test that connected the engine without its service being closed.
        SNV_Disconnect();
    }

    // Takes ready-made "add" elements and must run before Initialize, which brings the
    // configuration up. The folder is created first because WriteWholeFile makes none.
    void WriteConfiguration(const std::string& settings)
    {
        fs::create_directories(home.Settings());
        Sonvia::Testing::WriteWholeFile(home.Settings() / "Sonvia.exe.config",
                                        "<configuration><appSettings>" + settings + "</appSettings></configuration>");
    }
    // The usual two steps in one. Tests that need to act between them, or to catch a failure of
    // the second alone, call the two themselves.
    void Start()
    {
        CoreImp::Get().Initialize(sonvia::FromPath(home.AppData()), false, false);
        CoreImp::Get().CreateServices();
    }
    // The names in the timing lines of "app.log", in order.
    std::vector<std::string> TimingLines(const char* what) const
    {
        std::vector<std::string> names;
        std::istringstream log(Sonvia::Testing::ReadWholeFile(home.Logs() / "app.log"));
        // The group catches the service's name: "| TRACE | Path Manager: initialized successfully
        // in 0.001234 seconds" gives "Path Manager". The text of "what" goes into the pattern as
        // it is, so it must hold no regex signs.
        const std::regex line(std::string("\\| TRACE \\| (.*): ") + what + " successfully in [0-9]+\\.[0-9]{6} seconds$");
        std::string text;
        while (std::getline(log, text)) {
            std::smatch match;
            if (std::regex_search(text, match, line))
                names.push_back(match[1]);
        }
        return names;
    }
    // Picks the entries that begin with the prefix and returns the rest of each, in journal order.
    // With "close " the entry "close Audio Engine" gives "Audio Engine", so the prefix needs its
    // trailing space.
    std::vector<std::string> JournalOf(const std::string& prefix) const
    {
        std::vector<std::string> picked;
        for (const std::string& entry : Journal()) {
            if (entry.compare(0, prefix.size(), prefix) == 0)
                picked.push_back(entry.substr(prefix.size()));
        }
        return picked;
    }
    std::string AppLog() const { return Sonvia::Testing::ReadWholeFile(home.Logs() / "app.log"); }

    // Declared first, so HOME and the XDG folders are redirected before the other members exist
    // and restored after they are gone.
    Sonvia::Testing::TemporaryHome home;
    Sonvia::Testing::DeliveryReset delivery;
    Sonvia::Testing::FakeServiceCatalog catalog;
};

// Counts its calls and, for an exit, can cancel it or run something in the middle. The cast is
// unchecked: whatever event it is subscribed to must pass either null or an ExitEventArgs.
class Counter : public Sonvia::API::IEventHandler {
public:
    int Invoke(Sonvia::API::IBase*, Sonvia::API::IEventArgs* args) override
    {
        ++calls;
        auto* exit = static_cast<Sonvia::ExitEventArgs*>(args);
        if (exit == nullptr)
            return 0;
        // As a handler waiting on the user, while something else happens.
        if (meanwhile)
            meanwhile();
        // Read after "meanwhile" has run, so a change made during the wait is seen by this same
        // handler.
        refusable = exit->Refusable;
        if (cancel)
            exit->Cancel = 1;
        return 0;
    }
    int calls = 0;
    bool cancel = false;
    std::function<void()> meanwhile;
    // Starts as true, so a false found here can only have come from a call.
    bool refusable = true;
    SONVIA_RESERVED_SLOTS
};

TEST_F(CoreTest, ServicesStartAndCloseInTheirOrdersWithTimingLines)
{
    WriteConfiguration("<add key=\"LogLevel\" value=\"trace\"/>");
    Counter started;
    // Subscribed before Start because the event fires during it. The handler is declared first so
    // that it outlives its subscription.
    Sonvia::Testing::Subscription startedHeld(CoreImp::Get().PlayerStart, started);
    Start();
    EXPECT_EQ(1, started.calls);
    EXPECT_EQ(kStartOrder, TimingLines("initialized"));
    // Plug-ins are loaded last, after the fakes have been initialized.
    EXPECT_EQ("load plug-ins", Journal().back());
    // Exactly one library is made, with its database in the redirected data folder.
    EXPECT_EQ((std::vector<std::string>{(home.UserData() / "SONVIA.db").string()}), JournalOf("library file "));

    CoreImp::Get().CloseServices();
    EXPECT_EQ(kCloseOrder, TimingLines("shutdown")) << "the log, engine and configuration close without a line";
    std::vector<std::string> closes = JournalOf("close ");
    // Only the fakes write to the journal, so real services such as "Task Manager" are absent
    // here. "Audio Engine" is present although it closes without a timing line, and it comes after
    // "Library Manager".
    EXPECT_EQ((std::vector<std::string>{"Plugin Manager", "Event Manager", "Import Manager", "Echoverse Manager",
                                        "Sync Manager", "Queue Manager", "Library Manager", "Audio Engine"}),
              closes);
    EXPECT_EQ(nullptr, SNV_GetEngineInstance()) << "the engine service disconnected";
    EXPECT_EQ(nullptr, CoreImp::Get().GetConfiguration());
    EXPECT_EQ(nullptr, CoreImp::Get().GetLogManager());
    EXPECT_TRUE(CoreImp::Get().IsExiting());

    // The count includes the "delete" entries, so an unchanged size means that nothing was closed
    // or deleted a second time.
    const size_t journal = Journal().size();
    CoreImp::Get().CloseServices();
    EXPECT_EQ(journal, Journal().size()) << "a second close finds nothing to do";
    CoreImp::Get().PlayerStart.Unsubscribe(&started);
}

TEST_F(CoreTest, AStartLogsNoLineKeptByAnEarlierStartThatWasClosed)
{
    WriteConfiguration("<add key=\"LogLevel\" value=\"trace\"/>");
    // Only the first two services came up: their lines are still kept, unwritten.
    CoreImp::Get().Initialize(sonvia::FromPath(home.AppData()), false, false);
    CoreImp::Get().CloseServices();
    Start();
    // A line kept from the first round would make this list longer than 16: with both early
    // services it would have 18 names.
    EXPECT_EQ(kStartOrder, TimingLines("initialized"));
}

TEST_F(CoreTest, TraceStartupTracesOnlyTheStartWhateverItsLetterCase)
{
    // No "LogLevel" is given, so the timing lines can appear only through this setting, and its
    // mixed case must still count as true.
    WriteConfiguration("<add key=\"TraceStartup\" value=\"TrUe\"/>");
    Start();
    EXPECT_EQ(kStartOrder, TimingLines("initialized"));
    EXPECT_EQ(5, Sonvia::Services::LogManager::GetLogLevel()) << "back to \"error\" after the start";
    CoreImp::Get().CloseServices();
    // The level has dropped back by now, so the close leaves no timing lines.
    EXPECT_TRUE(TimingLines("shutdown").empty());
}

TEST_F(CoreTest, WithoutTraceStartupTheErrorLevelHidesTheTimingLines)
{
    // "yes" does not count as true, so the start runs at the error level throughout.
    WriteConfiguration("<add key=\"TraceStartup\" value=\"yes\"/>");
    Start();
    EXPECT_TRUE(TimingLines("initialized").empty());
    EXPECT_EQ(5, Sonvia::Services::LogManager::GetLogLevel());
}

TEST_F(CoreTest, AFailedStartClosesWhatCameUpOnceInReverse)
{
    WriteConfiguration("<add key=\"LogLevel\" value=\"trace\"/>");
    // "Library Manager" is seventh in the start order: the engine and the log are already up, so
    // the failure can be looked for in "app.log", and nine services are still to come.
    catalog.adjust = [](FakeService& service) {
        if (std::string(service.GetName()) == "Library Manager")
            service.onInitialize = [] { throw Sonvia::Exception(L"the disk is on fire"); };
    };
    CoreImp::Get().Initialize(sonvia::FromPath(home.AppData()), false, false);
    try {
        CoreImp::Get().CreateServices();
        FAIL() << "the failure must end the start";
    } catch (const Sonvia::Exception& error) {
        // The core wraps the service's own exception: its name and the step go in front and the
        // original text follows as the reason.
        EXPECT_EQ(L"Library Manager: failed to initialize service.\nReason: the disk is on fire", error.GetMessage());
    }
    EXPECT_NE(std::string::npos, AppLog().find("ERROR | Library Manager: failed to initialize service."));
    EXPECT_EQ(nullptr, CoreImp::Get().GetService(Sonvia::API::IID_ITaskManager)) << "the start ended there";

    CoreImp::Get().CloseServices();
    // The library's fake wrote "init" before it threw, but a service whose initialization failed
    // does not count as up and gets no close.
    EXPECT_EQ((std::vector<std::string>{"Audio Engine"}), JournalOf("close ")) << "only what came up is closed";
    // Eight and not two: the fakes that follow the library in the start order had been made before
    // the failure, though not initialized, and must be freed too.
    EXPECT_EQ(8u, JournalOf("delete ").size()) << "everything made is deleted";
    EXPECT_EQ(nullptr, SNV_GetEngineInstance());
    EXPECT_EQ(nullptr, CoreImp::Get().GetCommandManager());
    CoreImp::Get().CloseServices();
    EXPECT_EQ(1u, JournalOf("close ").size());
}

TEST_F(CoreTest, AServiceWhoseCloseFailsDoesNotKeepTheOthersOpen)
{
    WriteConfiguration("<add key=\"LogLevel\" value=\"trace\"/>");
    catalog.adjust = [](FakeService& service) {
        // One failure is a Sonvia::Exception and the other a plain int, so the close has to get
        // past both kinds.
        if (std::string(service.GetName()) == "Echoverse Manager")
            service.onClose = [] { throw Sonvia::Exception(L"stuck"); };
        if (std::string(service.GetName()) == "Import Manager")
            service.onClose = [] { throw 42; };
    };
    Start();
    try {
        CoreImp::Get().CloseServices();
        FAIL() << "the failure is reported";
    } catch (const Sonvia::Exception& error) {
        // "Import Manager" closes before "Echoverse Manager", so its failure is the one reported
        // at the end. An int carries no text, hence no "Reason" part.
        EXPECT_EQ(L"Import Manager: failed to close service", error.GetMessage()) << "the first one";
    }
    // A fake writes its "close" entry before its hook runs, so the two that throw are counted as
    // well.
    EXPECT_EQ(8u, JournalOf("close ").size());
    // The two failed services get no "successfully" line, which leaves 13 - 2 = 11.
    EXPECT_EQ(kCloseOrder.size() - 2, TimingLines("shutdown").size());
    const std::string log = AppLog();
    // The line break in the message is written to the log as a backslash and an "n", which keeps
    // the entry on one line.
    EXPECT_NE(std::string::npos, log.find("Echoverse Manager: failed to close service.\\nReason: stuck"));
    EXPECT_NE(std::string::npos, log.find("Import Manager: failed to close service"));
    EXPECT_EQ(nullptr, SNV_GetEngineInstance());
}

TEST_F(CoreTest, ServicesByInterfaceId)
{
    class Provider : public Sonvia::API::IInfoProvider {
    public:
        Sonvia::API::IPlugin* CreateInfo(int) override { return nullptr; }
        void DestroyInfo(Sonvia::API::IInfo*) override {}
        SONVIA_RESERVED_SLOTS
    } provider;
    // The core hands this very pointer back for id 43. The object is local to the test, which is
    // why TearDown clears the provider.
    CoreImp::Get().SetInfoProvider(&provider);
    Start();
    CoreImp& core = CoreImp::Get();

    // Each request for id 40 makes a new object that belongs to the caller and must be released.
    // Releasing the first leaves the second usable.
    Sonvia::API::IBase* first = core.GetService(40);
    Sonvia::API::IBase* second = core.GetService(40);
    ASSERT_NE(nullptr, first);
    EXPECT_NE(first, second);
    first->Release();
    EXPECT_EQ(40, second->GetInterfaceId());
    second->Release();

    // Ids with nothing behind them give null instead of throwing, and so do zero, a negative and a
    // far too large one.
    for (int id : {5, 17, 22, 26, 0, 99, -1})
        EXPECT_EQ(nullptr, core.GetService(id)) << id;
    EXPECT_EQ(nullptr, core.GetService(22)) << "asking does not register anything";

    Sonvia::API::IBase* actions = core.GetService(28);
    ASSERT_NE(nullptr, actions);
    EXPECT_EQ(28, actions->GetInterfaceId());
    EXPECT_EQ(nullptr, actions->QueryInterface(5)) << "never a sibling face";
    EXPECT_EQ(23, core.GetService(23)->GetInterfaceId());
    EXPECT_EQ(42, core.GetService(42)->GetInterfaceId());
    EXPECT_EQ(&provider, core.GetService(43));
    // These reach the fakes through the catalog's GetInterface: 21 and 31 are answered by the
    // library, 24 by the engine, 39 and 41 by the queue manager.
    for (int id : {21, 24, 31, 39, 41})
        EXPECT_NE(nullptr, core.GetService(id)) << id;

    core.CloseServices();
    // After the close, both a service of the core's own and one from the catalog must be out of
    // reach, or callers would hold freed objects.
    EXPECT_EQ(nullptr, core.GetService(28));
    EXPECT_EQ(nullptr, core.GetService(21));
}

TEST_F(CoreTest, CanCloseAsksEveryExitSubscriberAndHonoursACancel)
{
    Start();
    Counter first, canceller, last;
    canceller.cancel = true;
    CoreImp& core = CoreImp::Get();
    core.PlayerExit.Subscribe(&first);
    core.PlayerExit.Subscribe(&canceller);
    core.PlayerExit.Subscribe(&last);
    // One cancel among three answers is enough to refuse the close.
    EXPECT_FALSE(core.CanClose());
    EXPECT_EQ(1, last.calls) << "those after the cancel still run";
    EXPECT_FALSE(core.IsExiting());
    EXPECT_TRUE(fs::exists(home.Settings() / "options.xml")) << "the options were saved anyway";

    core.PlayerExit.Unsubscribe(&canceller);
    EXPECT_TRUE(core.CanClose());
    EXPECT_TRUE(core.IsExiting());
    Counter late;
    core.PlayerStart.Subscribe(&late);
    // The handler counts a call even when the arguments are null, so a count of zero means it was
    // not reached at all.
    core.PlayerStart.Fire(nullptr, false);
    EXPECT_EQ(0, late.calls) << "no event is delivered once the exit is accepted";
    core.PlayerStart.Unsubscribe(&late);
    // The event belongs to the core and outlives these local handlers, so they must be taken off
    // before the test returns.
    core.PlayerExit.Unsubscribe(&first);
    core.PlayerExit.Unsubscribe(&last);
}

// A close from outside (a signal) is not refused: asked as such, or made so
// while a subscriber still asks the user; one made so while nothing is
// being asked leaves the next close as it comes.
TEST_F(CoreTest, ACloseThatMayNotBeRefusedEndsWhateverTheExitSubscribersAnswer)
{
    Start();
    CoreImp& core = CoreImp::Get();
    // Nothing is being asked at this moment, so the call must leave no mark on the CanClose below,
    // which is still refused.
    core.MakeCloseUnrefusable();
    Counter canceller;
    canceller.cancel = true;
    core.PlayerExit.Subscribe(&canceller);
    EXPECT_FALSE(core.CanClose());
    EXPECT_TRUE(canceller.refusable);
    EXPECT_FALSE(core.IsExiting());

    Counter asking, after;
    asking.cancel = true;
    // Turns the running question into an unrefusable one from inside a handler, between the first
    // subscriber's answer and the last one's.
    asking.meanwhile = [&core] { core.MakeCloseUnrefusable(); };
    core.PlayerExit.Subscribe(&asking);
    core.PlayerExit.Subscribe(&after);
    // Two of the three subscribers cancel, and the close is accepted all the same.
    EXPECT_TRUE(core.CanClose());
    EXPECT_FALSE(asking.refusable);
    EXPECT_FALSE(after.refusable) << "those after it see it too";
    EXPECT_TRUE(core.IsExiting());
    core.PlayerExit.Unsubscribe(&asking);
    core.PlayerExit.Unsubscribe(&after);

    // The accepted exit has stopped event delivery. Without this reset the next question would not
    // reach the subscriber and its count would stay at 2.
    Sonvia::EventDelivery::SetExiting(false);
    EXPECT_TRUE(core.CanClose(false));
    // One call for each CanClose: the refused one, the one changed half way and the one asked as
    // unrefusable.
    EXPECT_EQ(3, canceller.calls);
    EXPECT_FALSE(canceller.refusable);
    EXPECT_TRUE(core.IsExiting());
    core.PlayerExit.Unsubscribe(&canceller);
}

TEST_F(CoreTest, NothingAClosedServiceOwnsIsReachedDuringTheClose)
{
    // The main window's idle work runs while the services close.
    catalog.adjust = [](FakeService& service) {
        // This fake is the second to close, so its hook runs in the middle of the close, with some
        // services gone and others still up.
        if (std::string(service.GetName()) == "Event Manager")
            service.onClose = [] {
                // The manager may already be withdrawn at this point, so a null is accepted.
                if (Sonvia::Services::CommandManager* commands = CoreImp::Get().GetCommandManager())
                    commands->ProcessPendingCommands();
                CoreImp::Get().ProcessPendingEvents();
            };
    };
    Start();
    // Both commands are still waiting when the close begins. Had they run, the host would have
    // written "PlayFile /music/late.mp3" and the engine's fake "Audio Engine PlayAudio".
    CoreImp::Get().GetCommandManager()->AddPendingCommand(L"PlayFile", L"/music/late.mp3");
    CoreImp::Get().GetCommandManager()->AddPendingCommand(L"PlayAudio", L"");
    int pumped = 0;
    CoreImp::Get().SetEventPump([&] { ++pumped; });
    CoreImp::Get().CloseServices();
    EXPECT_TRUE(JournalOf("PlayFile").empty());
    EXPECT_TRUE(JournalOf("Audio Engine PlayAudio").empty());
    EXPECT_EQ(0, pumped) << "no pending events are dispatched while exiting";
    // The pump refers to a local counter, so it must not stay in the core after the test.
    CoreImp::Get().SetEventPump(nullptr);
}

TEST_F(CoreTest, OptionsLoadedIsAnnouncedOnceWhenAnOptionsFileWasRead)
{
    class Owner : public Sonvia::API::IEventHandler {
    public:
        int Invoke(Sonvia::API::IBase*, Sonvia::API::IEventArgs*) override
        {
            ++calls;
            return 0;
        }
        int calls = 0;
        SONVIA_RESERVED_SLOTS
    } owner;
    for (const bool withFile : {false, true}) {
        SCOPED_TRACE(withFile);
        if (withFile) {
            // WriteWholeFile makes no folders, so this relies on the round without a file having
            // run first and left the settings folder behind.
            Sonvia::Testing::WriteWholeFile(home.Settings() / "options.xml",
                                            "<options><add key=\"MajorVersion\" value=\"0\"/>"
                                            "<add key=\"MinorVersion\" value=\"3\"/></options>");
        }
        owner.calls = 0;
        CoreImp::Get().Initialize(sonvia::FromPath(home.AppData()), false, false);
        // The configuration exists once Initialize is done, and the announcement comes during
        // CreateServices, so this is the one moment to subscribe. Start would leave no gap for it.
        CoreImp::Get().GetConfiguration()->GetOptions().Changed.Subscribe(&owner);
        CoreImp::Get().CreateServices();
        EXPECT_EQ(withFile ? 1 : 0, owner.calls);
        // Must come before the close, after which GetConfiguration returns null.
        CoreImp::Get().GetConfiguration()->GetOptions().Changed.Unsubscribe(&owner);
        CoreImp::Get().CloseServices();
    }
}

TEST_F(CoreTest, TheCommandGroupsAreRegistered)
{
    Start();
    Sonvia::Services::CommandManager* commands = CoreImp::Get().GetCommandManager();
    for (const char* prefix : {"ae", "ev", "qm", "pm"})
        EXPECT_NE(nullptr, commands->GetCommandGroup(prefix)) << prefix;
    // An unknown prefix gives null and is not created on demand.
    EXPECT_EQ(nullptr, commands->GetCommandGroup("xx"));
}

TEST_F(CoreTest, CreationFailuresEndTheStart)
{
    CoreImp::Get().SetServiceCatalog(nullptr);
    CoreImp::Get().Initialize(sonvia::FromPath(home.AppData()), false, false);
    // Without a catalog there is nobody to make the outside services, so the second step throws.
    EXPECT_THROW(CoreImp::Get().CreateServices(), Sonvia::Exception);

    class Throwing : public Sonvia::Testing::FakeServiceCatalog {
    public:
        // An int is not a Sonvia::Exception, so the core has no message to pass on and must supply
        // its own general text.
        Sonvia::API::IService* CreateLibrary(const std::wstring&) override { throw 7; }
    } throwing;
    // Leaves the real engine out: the engine's fake then gets no connecting hooks.
    throwing.connectEngine = false;
    CoreImp::Get().SetServiceCatalog(&throwing);
    try {
        CoreImp::Get().CreateServices();
        FAIL();
    } catch (const Sonvia::Exception& error) {
        EXPECT_EQ(L"Library Manager: An unknown error occurred during creation.", error.GetMessage());
    }
    // Closed here while the local catalog still exists, since it is gone by the time TearDown
    // runs.
    CoreImp::Get().CloseServices();
    EXPECT_TRUE(JournalOf("close ").empty()) << "nothing of the second part came up";
}

}  // namespace
