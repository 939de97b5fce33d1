// The plug-in manager with real plug-in libraries: the start-up scan with its
// statuses, updates, removals and broken libraries, which files may run at
// all, the core object and action groups plug-ins see, settings, and closing.
#include "FileSystemPath.h"
#include "PluginTestSupport.h"

#include "services/ActionManager.h"
#include "services/ConfigurationManagerImpl.h"

#include <cstring>

#include <unistd.h>

namespace Sonvia::Testing {
namespace {

using Services::PluginManager;

// An empty subclass gives these tests a suite name of their own. GoogleTest builds a new fixture
// for each test, so a library installed by one is not there for the next.
class PluginScan : public PluginFixture {};

TEST_F(PluginScan, ListsWhatDescribesItselfAndStartsWhatIsEnabled)
{
    // Named so that the order of the listing is the order below.
    const fs::path noInfo = Install("noinfo", "a-noinfo.so");
    const fs::path good = Install("good", "b-good.so");
    const fs::path failing = Install("failinginit", "c-failing.so");
    const fs::path throwing = Install("throwinginit", "d-throwing.so");
    const fs::path noInit = Install("noinit", "e-noinit.so");
    const fs::path wrongVersion = Install("wrongversion", "f-wrongversion.so");
    // This and the next three entries must stay unlisted: a text file named like a library, a
    // folder, a name with a leading dot, and a name that goes on after ".so".
    const fs::path text = folder / "g-text.so";
    WriteWholeFile(text, "not a library");
    fs::create_directories(folder / "h-folder.so");
    Install("good", ".hidden.so");
    Install("good", "good.so.1");
    Start();

    const std::vector<std::string> listed = Listed();
    EXPECT_EQ((std::vector<std::string>{"b-good.so", "c-failing.so", "d-throwing.so", "e-noinit.so"}), listed);
    ASSERT_EQ(4u, listed.size());
    PluginManager& plugins = Plugins();
    EXPECT_EQ(0, plugins.GetPlugins()[0]->GetStatus());
    EXPECT_TRUE(plugins.GetPlugins()[0]->IsRunning());
    EXPECT_TRUE(IsMapped(good));
    for (const fs::path& broken : {failing, throwing, noInit}) {
        // The index is the file's place in the listing. As a-noinfo.so is not listed, b-good.so is
        // 0, c-failing.so 1, d-throwing.so 2 and e-noinit.so 3.
        const int index =
            static_cast<int>(std::find(listed.begin(), listed.end(), broken.filename().string()) - listed.begin());
        SCOPED_TRACE(broken.string());
        EXPECT_EQ(2, plugins.GetPlugins()[static_cast<size_t>(index)]->GetStatus());
        EXPECT_EQ(L"Error", plugins.GetStatusText(index));
        EXPECT_FALSE(plugins.GetPlugins()[static_cast<size_t>(index)]->IsRunning());
        // IsMapped opens with RTLD_NOLOAD, which finds only a library that is loaded already, so
        // the check itself maps nothing.
        EXPECT_FALSE(IsMapped(broken)) << "a plug-in that did not start is unloaded";
        EXPECT_TRUE(Logged("Error Loading plugin: " + broken.string()));
    }
    for (const fs::path& unlisted : {noInfo, wrongVersion, text})
        EXPECT_FALSE(IsMapped(unlisted)) << unlisted;
    EXPECT_TRUE(Logged("Error Initializing plugin: " + wrongVersion.string()));
    EXPECT_TRUE(Logged("Error Initializing plugin: " + text.string()));
    EXPECT_FALSE(Logged("Error Initializing plugin: " + noInfo.string())) << "a library without a description is skipped silently";

    // Each listed library was loaded once for its description; only the
    // enabled ones were started, the good one exactly once.
    EXPECT_EQ(1u, JournalCount("Good Plug-in: info"));
    // JournalCount compares whole lines, so this line does not add to the count of "Good Plug-in:
    // info" above.
    EXPECT_EQ(1u, JournalCount("Good Plug-in: info record ok"));
    // ".hidden.so" and "good.so.1" are copies of the same build and would write the same lines, so
    // a count of 1 also shows that neither was loaded.
    EXPECT_EQ(1u, JournalCount("Good Plug-in: init"));
    EXPECT_EQ(1u, JournalCount("Good Plug-in: core ok")) << "the core object as the plug-in was built to see it";
    EXPECT_EQ(1u, JournalCount("Wrong Version: info"));
    EXPECT_EQ(0u, JournalCount("Wrong Version: init"));
    EXPECT_EQ(0u, JournalCount("No Info: init"));
    EXPECT_EQ(1u, updated.calls) << "PluginsUpdated for the one plug-in that started";
    EXPECT_FALSE(plugins.IsLoadingPlugin());
    // A plug-in that fails to start is reported by its status and in the log; the status channel
    // gets no error for it.
    EXPECT_TRUE(status.errors.empty());

    // The description as the option page shows it, and what the plug-in did
    // with the core's services.
    API::IPlugin* info = plugins.GetPlugins()[0]->GetInfo();
    EXPECT_STREQ("Good Plug-in", info->GetName());
    EXPECT_STREQ("A plug-in of the tests", info->GetDescription());
    EXPECT_STREQ("2.0.0.0", info->GetFurtherText());
    const std::vector<std::wstring> texts = CoreImp::Get().GetStatusManager()->GetStatusTexts();
    EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), L"Good Plug-in started"));

    // Starting one that runs only sets its status.
    plugins.GetPlugins()[0]->SetStatus(3);
    EXPECT_TRUE(plugins.InitializePlugin(0));
    EXPECT_EQ(0, plugins.GetPlugins()[0]->GetStatus());
    EXPECT_EQ(1u, JournalCount("Good Plug-in: init"));
    EXPECT_EQ(1, updated.calls);
    // Four plug-ins are listed, so 0 to 3 are valid and 4 is the first index past the end.
    EXPECT_FALSE(plugins.InitializePlugin(-1));
    EXPECT_FALSE(plugins.InitializePlugin(4));
}

TEST_F(PluginScan, StoredStatusesDisableRemoveAndAreWrittenBack)
{
    const fs::path good = Install("good");
    const fs::path plain = Install("plain");
    const fs::path incompatible = Install("plain", "old.so");
    const fs::path removed = Install("good", "removed.so");
    // Must be written before Start, because the scan looks up each library's status by its path.
    // The last entry names a file that does not exist.
    StoreStatuses({{good, "3"}, {incompatible, "1"}, {removed, "-1"}, {plain, "no number"},
                   {folder / "gone-since.so", "3"}});
    Start();

    EXPECT_FALSE(fs::exists(removed)) << "marked for removal: deleted at the start";
    EXPECT_EQ((std::vector<std::string>{"good.so", "old.so", "plain.so"}), Listed());
    PluginManager& plugins = Plugins();
    EXPECT_EQ(L"Disabled", plugins.GetStatusText(0));
    EXPECT_FALSE(IsMapped(good)) << "a disabled plug-in is described but not started";
    // removed.so is the good build too, so a count of 1 shows it was deleted without being loaded
    // even for its description.
    EXPECT_EQ(1u, JournalCount("Good Plug-in: info"));
    EXPECT_EQ(0u, JournalCount("Good Plug-in: init"));
    EXPECT_EQ(L"InCompatible", plugins.GetStatusText(1));
    EXPECT_FALSE(IsMapped(incompatible));
    EXPECT_EQ(L"Enabled", plugins.GetStatusText(2)) << "a stored text without a number counts as 0";
    EXPECT_TRUE(IsMapped(plain));

    // The option page starts the disabled one and marks another for removal.
    EXPECT_TRUE(plugins.InitializePlugin(0));
    EXPECT_EQ(L"Enabled", plugins.GetStatusText(0));
    EXPECT_TRUE(IsMapped(good));
    // One call for plain.so during the scan and one for good.so just now; old.so was not started
    // and adds none.
    EXPECT_EQ(2, updated.calls);
    plugins.GetPlugins()[2]->SetStatus(-1);
    EXPECT_EQ(L"", plugins.GetStatusText(2));

    // The save writes the current statuses, not the ones read at the start: good.so came in as "3"
    // and goes out as 0 because it was started above, plain.so came in as text and goes out as -1.
    CoreImp::Get().GetConfiguration()->SaveOptions();
    const PropertyMap::Entries saved = CoreImp::Get().GetConfiguration()->GetOptions().GetSection(L"plugins")->GetEntries();
    EXPECT_EQ((PropertyMap::Entries{{sonvia::FromPath(good), L"0"}, {sonvia::FromPath(incompatible), L"1"}, {sonvia::FromPath(plain), L"-1"}}),
              saved)
        << "only listed libraries, each with its status; the removed and the vanished ones are gone";
    const std::string file = ReadWholeFile(home.Settings() / "options.xml");
    EXPECT_EQ(std::string::npos, file.find("removed.so"));
    EXPECT_NE(std::string::npos, file.find("<add key=\"" + plain.string() + "\" value=\"-1\""));

    // The next start deletes the one marked.
    Stop();
    Start();
    EXPECT_FALSE(fs::exists(plain));
    EXPECT_EQ((std::vector<std::string>{"good.so", "old.so"}), Listed());
}

TEST_F(PluginScan, WithoutAnOptionsFileEveryLibraryIsEnabledAndTheFirstSaveKeepsThem)
{
    const fs::path good = Install("good");
    Start();
    EXPECT_EQ(L"Enabled", Plugins().GetStatusText(0));
    // 3 differs from the default 0, so the value read back below can only come from the status set
    // here.
    Plugins().GetPlugins()[0]->SetStatus(3);
    CoreImp::Get().GetConfiguration()->SaveOptions();
    EXPECT_EQ(L"3", CoreImp::Get().GetConfiguration()->GetOptions().GetSection(L"plugins")->Get(sonvia::FromPath(good)));
}

TEST_F(PluginScan, APendingUpdateReplacesItsLibraryAndALoneOneIsIgnored)
{
    const fs::path good = Install("good");
    // The pending file holds a different build from the library it replaces, so the plug-in's name
    // tells which of the two was loaded as good.so.
    Install("plain", "good.so.new");
    Install("plain", "lonely.so.new");
    Start();

    EXPECT_EQ((std::vector<std::string>{"good.so"}), Listed());
    EXPECT_STREQ("Plain Plug-in", Plugins().GetPlugins()[0]->GetInfo()->GetName()) << "the new library took the old one's place";
    // good.so.new is used up by the replacement. lonely.so.new has no lonely.so beside it, so it
    // is neither renamed nor loaded.
    EXPECT_EQ((std::vector<std::string>{"good.so", "lonely.so.new"}), FolderFiles());
}

// Only files nobody else could have put there run.
TEST_F(PluginScan, LibrariesOthersCouldChangeAreNotLoaded)
{
    // The control case: Install sets mode 0644, where only the owner may write. It has to load, or
    // the refusals below would also pass with a scan that loads nothing.
    const fs::path good = Install("good");
    const fs::path shared = Install("plain", "shared.so");
    // 0664 adds the write bit for the group and 0646 below the one for others, so each of the two
    // bits is tested alone.
    fs::permissions(shared, fs::perms(0664));
    const fs::path everyone = Install("plain", "everyone.so");
    fs::permissions(everyone, fs::perms(0646));
    fs::path elsewhere = home.Root() / "elsewhere";
    fs::create_directories(elsewhere);
    fs::copy_file(TestPlugin("plain"), elsewhere / "plain.so");
    fs::create_symlink(elsewhere / "plain.so", folder / "linked.so");
    fs::path foreign;
    // Giving a file to another user takes root's rights. Without them `foreign` stays empty and
    // its check below is skipped.
    if (geteuid() == 0) {
        foreign = Install("plain", "foreign.so");
        ASSERT_EQ(0, chown(foreign.c_str(), 65534, 65534));
    }
    Start();

    EXPECT_EQ((std::vector<std::string>{"good.so"}), Listed());
    EXPECT_TRUE(Logged(shared.string() + " is writable by other users"));
    EXPECT_TRUE(Logged(everyone.string() + " is writable by other users"));
    EXPECT_TRUE(Logged((folder / "linked.so").string() + " is not a regular file"));
    if (!foreign.empty()) {
        EXPECT_TRUE(Logged(foreign.string() + " belongs to another user"));
    }
    // The refused files are all plain builds and good.so is not, so one such line would mean that
    // a refused library had run.
    EXPECT_EQ(0u, JournalCount("Plain Plug-in: info")) << "nothing of theirs ran";
}

TEST_F(PluginScan, AFolderOthersCanWriteLoadsNothing)
{
    Install("good");
    // The two calls of Start are made separately, because the folder's mode has to change after
    // Initialize and before CreateServices, which runs the scan.
    CoreImp::Get().Initialize(sonvia::FromPath(home.AppData()), false, false);
    fs::permissions(folder, fs::perms(0775));  // after the path manager made it ours
    CoreImp::Get().CreateServices();

    EXPECT_TRUE(Plugins().GetPlugins().empty());
    EXPECT_TRUE(Logged("Plugin Manager: no plug-in is loaded: " + folder.string() + " is writable by other users"));
    // Not even a description was asked for: that alone would have left "Good Plug-in: info" in the
    // journal.
    EXPECT_TRUE(Journal().empty());
}

TEST_F(PluginScan, AFailureDuringTheScanEndsItWithAnErrorBoxAndKeepsWhatStarted)
{
    const fs::path first = Install("good", "a.so");
    Install("good", "b.so");
    // Set before Start, because the event is raised during the scan, once a.so has started. The
    // handler's exception then ends the scan before b.so is listed.
    updated.fail = true;  // the option page's handler fails
    Start();

    EXPECT_EQ((std::vector<std::wstring>{L"An error occurred while initializing the Plugin Manager"}), status.errors);
    EXPECT_EQ((std::vector<std::string>{"a.so"}), Listed());
    EXPECT_TRUE(Plugins().GetPlugins()[0]->IsRunning());
    EXPECT_TRUE(IsMapped(first));
}

class PluginRun : public PluginFixture {};

TEST_F(PluginRun, SettingsRunTheGroupItRegisteredAndNamesAreFoundIgnoringCase)
{
    Install("good");
    Install("plain");
    Start();
    PluginManager& plugins = Plugins();
    // An ASSERT, because the rest of the test relies on good.so being 0 and plain.so being 1.
    ASSERT_EQ((std::vector<std::string>{"good.so", "plain.so"}), Listed());

    // The group the plug-in registered while it started is its own.
    API::IActionGroup* group = plugins.GetPlugins()[0]->GetActionGroup();
    ASSERT_NE(nullptr, group);
    Services::ActionManager* actions = CoreImp::Get().GetActionManager();
    EXPECT_EQ(group, actions->FindActionGroup(L"Good Plug-in"));
    // The action manager remembers who registered a group: the origin is the very info object of
    // the plug-in, compared by pointer.
    EXPECT_EQ(plugins.GetPlugins()[0]->GetInfo(), actions->GetOrigin(group));
    EXPECT_EQ(nullptr, plugins.GetPlugins()[1]->GetActionGroup());

    // The settings open through the plug-in's own group, whose Execute writes the action's number
    // to the journal.
    EXPECT_TRUE(plugins.ShowPluginSettings(0));
    EXPECT_EQ(1u, JournalCount("Good Plug-in: action 5002"));
    EXPECT_FALSE(plugins.ShowPluginSettings(1)) << "no group, no settings";
    EXPECT_FALSE(plugins.ShowPluginSettings(2));

    // Case is ignored but the whole name must match, so the bare "Good" below finds nothing.
    EXPECT_EQ(0, plugins.FindPlugin(L"good PLUG-IN"));
    EXPECT_EQ(1, plugins.FindPlugin(L"Plain Plug-in"));
    EXPECT_EQ(-1, plugins.FindPlugin(L"Good"));

    // A group the program registers is nobody's plug-in's.
    class ProgramGroup : public API::IActionGroup {
    public:
        void GetName(char* buffer) override { std::strcpy(buffer, "Program"); }
        int GetCount() override { return 0; }
        API::IAction* GetAction(int) override { return nullptr; }
        void Execute(int) override {}
        bool IsEnabled(int) override { return true; }
        int GetCheckState(int) override { return 2; }
        int FindAction(int) override { return -1; }
        SONVIA_RESERVED_SLOTS
    } program;
    // Registered while no plug-in is starting, so the group gets no origin.
    actions->RegisterActionGroup(&program);
    EXPECT_EQ(nullptr, actions->GetOrigin(&program));
    EXPECT_EQ(group, plugins.GetPlugins()[0]->GetActionGroup());
}

TEST_F(PluginRun, StatusTextsAndUpdateOffers)
{
    // Only 0 to 3 have a text. The removal mark -1 and unknown numbers give an empty text instead
    // of failing.
    const std::vector<std::pair<int, std::wstring>> table = {
        {0, L"Enabled"}, {1, L"InCompatible"}, {2, L"Error"}, {3, L"Disabled"}, {-1, L""}, {7, L""}, {-2, L""}};
    for (const auto& [value, text] : table)
        EXPECT_EQ(text, PluginManager::StatusText(value)) << value;

    Install("plain");
    Start();
    PluginManager& plugins = Plugins();
    // SetPluginUpdateInfo changes the entry in place, so this reference shows the new values
    // afterwards.
    const Services::PluginEntry& entry = *plugins.GetPlugins()[0];
    EXPECT_EQ(L"1.1.6.0", entry.GetRequiredVersion().ToString());
    EXPECT_EQ(Version(), entry.GetAvailableVersion());
    plugins.SetPluginUpdateInfo(0, L"https://plugins.example.test/plain.so", L"2.1.0.0", L"1.2.0.0");
    EXPECT_EQ(L"https://plugins.example.test/plain.so", entry.GetDownloadUrl());
    EXPECT_TRUE(entry.GetAvailableVersion().IsNewerThan(Version(L"2.0.0.0")));
    EXPECT_EQ(Version(L"1.2.0.0"), entry.GetRequiredVersion());
    plugins.SetPluginUpdateInfo(5, L"x", L"9", L"9");  // no such plug-in: nothing
    EXPECT_EQ(L"", plugins.GetStatusText(5));
}

TEST_F(PluginRun, CloseCallsEachRunningPluginOnceAndUnloadsIt)
{
    const fs::path good = Install("good");
    const fs::path plain = Install("plain");
    // The same build as good.so, so if it were called on closing, its line would raise the count
    // below to 2.
    const fs::path disabled = Install("good", "off.so");
    StoreStatuses({{disabled, "3"}});
    Start();
    // Checked first, because "not mapped" after Close proves an unload only if the library was
    // mapped before.
    ASSERT_TRUE(IsMapped(good));
    ASSERT_TRUE(IsMapped(plain));

    Plugins().Close();
    EXPECT_EQ(1u, JournalCount("Good Plug-in: close"));
    EXPECT_EQ(1u, JournalCount("Plain Plug-in: close"));
    EXPECT_FALSE(IsMapped(good));
    EXPECT_FALSE(IsMapped(plain));
    EXPECT_TRUE(Plugins().GetPlugins().empty());
    // The list is empty by now, so a repeated Close has no plug-in left to call.
    Plugins().Close();
    Stop();  // closes the manager once more, as the core does at the end
    EXPECT_EQ(1u, JournalCount("Good Plug-in: close")) << "closed once, and the disabled copy never";
}

TEST_F(PluginRun, APluginThatFailsAfterRegisteringAGroupStaysMappedForTheMenus)
{
    const fs::path library = Install("groupthenfail");
    Start();
    ASSERT_EQ((std::vector<std::string>{"groupthenfail.so"}), Listed());
    EXPECT_EQ(L"Error", Plugins().GetStatusText(0));
    EXPECT_FALSE(Plugins().ShowPluginSettings(0)) << "not started: no settings";
    // Unloading it here would leave the action manager with a group whose code is gone.
    EXPECT_TRUE(IsMapped(library)) << "its group is in the menus";
    API::IActionGroup* group = CoreImp::Get().GetActionManager()->FindActionGroup(L"Group Then Fail");
    ASSERT_NE(nullptr, group);
    // Runs code inside the library, which works only while it is mapped.
    group->Execute(5001);
    EXPECT_EQ(1u, JournalCount("Group Then Fail: action 5001"));

    // Close does unload the library, so `group` must not be used from here on.
    Plugins().Close();
    EXPECT_FALSE(IsMapped(library));
    EXPECT_EQ(0u, JournalCount("Group Then Fail: close")) << "it never started, so it is not closed";
}

}  // namespace
}  // namespace Sonvia::Testing
