// The menu bar and the task bar in the main window, with the program's
// services in a private home and a fake online service.
#include "PanelsTesting.h"

#include "BrowserTask.h"
#include "LibraryPanel.h"
#include "LibraryTask.h"
#include "MenuPanel.h"
#include "SearchProviders.h"
#include "TaskPanel.h"
#include "ToolPanel.h"
#include "OptionsDlg.h"

#include "ActionMenu.h"
#include "CustomToolBar.h"
#include "PictureControlEx.h"
#include "SearchBoxControl.h"

#include "CoreTestSupport.h"
#include "GuiTesting.h"
#include "MainForm.h"

#include "api/IPlugin.h"
#include "core/CoreImp.h"
#include "events/TaskEventArgs.h"
#include "services/ActionManager.h"
#include "services/ConfigurationManagerImpl.h"
#include "services/TaskManager.h"
#include "support/FakeOnlineService.h"

#include <gtest/gtest.h>

#include <wx/menu.h>

using namespace Sonvia;
using Sonvia::Testing::FakeGroup;
using Sonvia::Testing::ModalAnswers;
using Sonvia::Testing::RunUntil;
using Sonvia::UI::Panels::MenuPanel;
using Sonvia::UI::Panels::TaskPanel;

namespace {

// Adds the search list and the plug-ins page to the service's own addresses, so that the program
// under test asks the fake service for them too.
std::vector<std::pair<std::string, std::string>> ServiceSettings(const sonvia::test::FakeOnlineService& service)
{
    auto settings = service.addressSettings();
    settings.emplace_back("SearchXmlUrl", service.url("/search.xml"));
    settings.emplace_back("PluginsUrl", service.url("/plugins"));
    return settings;
}

// "Name" per item, "-" per separator, ">Name" per submenu.
std::vector<std::string> ItemsOf(wxMenu* menu)
{
    // The label text comes without mnemonics and shortcuts, so the expected lists hold just the
    // words a user reads.
    std::vector<std::string> items;
    for (wxMenuItem* item : menu->GetMenuItems()) {
        if (item->IsSeparator())
            items.push_back("-");
        else
            items.push_back((item->IsSubMenu() ? ">" : "") + item->GetItemLabelText().ToStdString());
    }
    return items;
}

// Looks at the menu's direct items only, not inside submenus. It returns the first match, or null
// when no label is equal to the text.
wxMenuItem* ItemNamed(wxMenu* menu, const std::string& label)
{
    for (wxMenuItem* item : menu->GetMenuItems()) {
        if (item->GetItemLabelText() == label)
            return item;
    }
    return nullptr;
}

// Notes the tasks made visible and the flag they were shown with.
class VisibleRecorder : public API::IEventHandler {
public:
    VisibleRecorder() { CoreImp::Get().GetTaskManager()->VisibleChanged.Subscribe(this); }
    ~VisibleRecorder() override { CoreImp::Get().GetTaskManager()->VisibleChanged.Unsubscribe(this); }
    int Invoke(API::IBase*, API::IEventArgs* args) override
    {
        // Events for tasks being hidden carry Visible 0 and are dropped, so the last entry is the
        // task shown most recently.
        if (auto* task = dynamic_cast<TaskEventArgs*>(args); task != nullptr && task->Visible != 0)
            shown.emplace_back(task->Task->GetId(), task->Flag);
        return 0;
    }
    SONVIA_RESERVED_SLOTS
    std::vector<std::pair<int, int>> shown;
};

// Runs the real main window over a fake online service and fake web views. SetUp registers two
// plug-in groups before the window is made and then waits for its first idle pass; TearDown closes
// the window while the core and the groups still exist.
class FrameTest : public ::testing::Test {
protected:
    FrameTest() : core(true, ServiceSettings(service)) {}

    void SetUp() override
    {
        // The recorded dialogs and the search providers are shared by the whole program, so what
        // an earlier test left is removed first.
        ModalAnswers::Get().Clear();
        UI::Panels::SearchProviders::Clear();
        // Two plug-ins register a group each while they load.
        Services::ActionManager& actions = *CoreImp::Get().GetActionManager();
        // Groups registered while a plug-in source is set count as that plug-in's and end up as
        // submenus of Plugins. The source is cleared afterwards so that later groups are not taken
        // for plug-in groups.
        actions.SetPluginSource([this] { return static_cast<API::IPlugin*>(&plugin); });
        actions.RegisterActionGroup(&alpha);
        actions.RegisterActionGroup(&beta);
        actions.SetPluginSource(nullptr);

        form = new UI::MainForm();
        form->Show();
        // Start-up work goes on in idle time, so the tests wait until it has begun before they
        // look at the panels.
        ASSERT_TRUE(RunUntil([this] { return form->IsIdleStarted(); }));
        // The first idle pass asked about the empty library.
        ModalAnswers::Get().Clear();
        menu = dynamic_cast<MenuPanel*>(form->GetPanels().menu);
        tasks = dynamic_cast<TaskPanel*>(form->GetPanels().task);
        ASSERT_NE(nullptr, menu);
        ASSERT_NE(nullptr, tasks);
    }
    void TearDown() override { CloseForm(); }
    void CloseForm()
    {
        // A test may have closed the window already, by Quit or by calling this itself. Then there
        // is nothing to close and the wait below ends at once.
        if (UI::MainForm::GetInstance() != nullptr)
            UI::MainForm::GetInstance()->Close(true);
        // Closing does not delete the window immediately; events have to run until the instance is
        // gone.
        EXPECT_TRUE(RunUntil([] { return UI::MainForm::GetInstance() == nullptr; }));
    }
    Services::TaskManager& Tasks() { return *CoreImp::Get().GetTaskManager(); }
    // The Web task has id 0. The result is null if that task is missing or of another type.
    UI::Panels::HomeTask* Home() { return dynamic_cast<UI::Panels::HomeTask*>(Tasks().FindTask(0)); }
    wxMenu* Menu(const char* title) { return menu->FindTopMenu(title); }
    wxWindow* Tool(int id) { return tasks->GetToolBar()->GetTool(id); }
    bool ToolEnabled(int id) { return Tool(id)->IsThisEnabled(); }
    void ClickTool(int id)
    {
        // A click needs a place on the screen, so this waits until the tool is visible and layout
        // has given it a width.
        wxWindow* tool = Tool(id);
        ASSERT_TRUE(RunUntil([tool] { return tool->IsShownOnScreen() && tool->GetScreenRect().GetWidth() > 0; }));
        Testing::Click(tool);
    }

    // The order of these members matters. The service comes before the core because its addresses
    // are passed to the core's constructor, and the groups come before the core so that they are
    // destroyed after it.
    sonvia::test::FakeOnlineService service;
    Testing::FakeWebViews webViews;
    Helpers::InfoObject plugin{36};
    // Each entry pairs a menu text with the group's own action number. Choosing an item adds that
    // number to executed: "Second" adds 1.
    FakeGroup alpha{"Alpha", {{"First", 0}, {"Second", 1}}};
    FakeGroup beta{"Beta", {{"Only", 7}}};
    Testing::ShellCore core;
    // These three point into the window and do not own it, so they must not be used once CloseForm
    // has run.
    UI::MainForm* form = nullptr;
    MenuPanel* menu = nullptr;
    TaskPanel* tasks = nullptr;
};

// Checks titles, items and ids first, then runs selections to see that each one reaches the right
// group, options page or web page.
TEST_F(FrameTest, TheMenuBarIsBuiltFromTheRegisteredGroups)
{
    wxMenuBar* bar = menu->GetMenuBar();
    ASSERT_EQ(bar, form->GetMenuBar());
    ASSERT_EQ(5u, bar->GetMenuCount());
    const char* titles[] = {"File", "Echoverse", "Tools", "Plugins", "Help"};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(titles[i], bar->GetMenuLabelText(i));

    // The library's items are expected first, and then a separator and Quit, which the menu adds
    // itself.
    const std::vector<std::string> libraryFile{"New Playlist", "-", "Import File", "Import Folder", "Import URL"};
    std::vector<std::string> file = libraryFile;
    file.insert(file.end(), {"-", "Quit"});
    EXPECT_EQ(file, ItemsOf(Menu("File"))) << "the library task's File group, then Quit";
    EXPECT_EQ(wxID_EXIT, Menu("File")->FindItemByPosition(Menu("File")->GetMenuItemCount() - 1)->GetId());
    EXPECT_EQ((std::vector<std::string>{"Upload", "Email", "View Profile", "-", "Set as Default"}),
              ItemsOf(Menu("Echoverse")))
        << "My Echoverses' group, on the current Echoverse";
    EXPECT_EQ((std::vector<std::string>{"Echoverse Options", "Audio Options", "Import Options", "Preferences"}),
              ItemsOf(Menu("Tools")));
    EXPECT_EQ((std::vector<std::string>{"Manage Plugins", "Find More Plugins", "-", ">Alpha", ">Beta"}),
              ItemsOf(Menu("Plugins")));
    EXPECT_EQ((std::vector<std::string>{"Getting Started Guide", "Frequently Asked Questions", "Send Feedback",
                                        "About SONVIA"}),
              ItemsOf(Menu("Help")));
    // Preferences, About and Quit carry the stock wxWidgets ids, which some platforms use to move
    // these items to their usual places.
    EXPECT_EQ(wxID_PREFERENCES, ItemNamed(Menu("Tools"), "Preferences")->GetId());
    EXPECT_EQ(wxID_ABOUT, ItemNamed(Menu("Help"), "About SONVIA")->GetId());

    // Plug-in submenus: their own ids, apart from every action item's.
    wxMenuItem* alphaItem = ItemNamed(Menu("Plugins"), "Alpha");
    wxMenuItem* betaItem = ItemNamed(Menu("Plugins"), "Beta");
    // Submenu ids are handed out in the order of registration: Alpha gets the first and Beta the
    // next.
    EXPECT_EQ(MenuPanel::FirstSubmenuId, alphaItem->GetId());
    EXPECT_EQ(MenuPanel::FirstSubmenuId + 1, betaItem->GetId());
    // Apart from the three stock ids, an action item's id must lie from 201 up to, but not
    // including, the first submenu id. An overlap would let one id stand for both an action and a
    // submenu.
    for (const char* title : titles) {
        for (wxMenuItem* item : Menu(title)->GetMenuItems()) {
            if (!item->IsSeparator() && !item->IsSubMenu() && item->GetId() != wxID_EXIT &&
                item->GetId() != wxID_ABOUT && item->GetId() != wxID_PREFERENCES) {
                EXPECT_GE(item->GetId(), 201) << item->GetItemLabelText();
                EXPECT_LT(item->GetId(), MenuPanel::FirstSubmenuId) << item->GetItemLabelText();
            }
        }
    }

    // Each item reaches its own group.
    auto* alphaMenu = dynamic_cast<UI::ActionMenu*>(alphaItem->GetSubMenu());
    alphaMenu->RunSelection(ItemNamed(alphaMenu, "Second")->GetId());
    auto* betaMenu = dynamic_cast<UI::ActionMenu*>(betaItem->GetSubMenu());
    betaMenu->RunSelection(ItemNamed(betaMenu, "Only")->GetId());
    // What arrives is the group's action number, not the menu id that was chosen. Each list holds
    // one entry, so neither selection reached the other group.
    EXPECT_EQ(std::vector<int>{1}, alpha.executed);
    EXPECT_EQ(std::vector<int>{7}, beta.executed);

    auto* tools = dynamic_cast<UI::ActionMenu*>(Menu("Tools"));
    tools->RunSelection(ItemNamed(tools, "Audio Options")->GetId());
    ASSERT_NE(nullptr, OptionsDlg::GetInstance());
    EXPECT_TRUE(OptionsDlg::GetInstance()->IsShown());
    EXPECT_EQ(OptionsDlg::AudioPage, OptionsDlg::GetInstance()->GetCurrentPage());
    tools->RunSelection(ItemNamed(tools, "Import Options")->GetId());
    EXPECT_EQ(OptionsDlg::ImportPage, OptionsDlg::GetInstance()->GetCurrentPage());
    // The dialog was on the import page just before, so finding the audio page now shows that
    // Preferences really switched it.
    tools->RunSelection(wxID_PREFERENCES);
    EXPECT_EQ(OptionsDlg::AudioPage, OptionsDlg::GetInstance()->GetCurrentPage())
        << "Preferences opens the audio page";
    auto* plugins = dynamic_cast<UI::ActionMenu*>(Menu("Plugins"));
    plugins->RunSelection(ItemNamed(plugins, "Manage Plugins")->GetId());
    EXPECT_EQ(OptionsDlg::PluginPage, OptionsDlg::GetInstance()->GetCurrentPage());
    OptionsDlg::GetInstance()->Hide();

    auto* help = dynamic_cast<UI::ActionMenu*>(Menu("Help"));
    help->RunSelection(wxID_ABOUT);
    // The recorded dialogs were cleared at the end of SetUp, so the one counted here comes from
    // the About item.
    ASSERT_EQ(1u, ModalAnswers::Get().GetShown().size()) << "the about box";
    help->RunSelection(ItemNamed(help, "Send Feedback")->GetId());
    Testing::FakeWebView* advert =
        Testing::FakeWebViews::Of(dynamic_cast<UI::Panels::BrowserPanel*>(form->GetPanels().advert));
    ASSERT_NE(nullptr, advert);
    ASSERT_FALSE(advert->loads.empty());
    EXPECT_EQ("https://www.sonvia.example/sonvia/newpages/Feedback.html", advert->loads.back())
        << "the help pages show in the advert's place";
}

// Covers the three ways a late group can go: into an existing menu of the same name, into a new
// menu, or under Plugins.
TEST_F(FrameTest, GroupsRegisteredLaterFillOrFollowTheMenus)
{
    Services::ActionManager& actions = *CoreImp::Get().GetActionManager();
    // The "**sep**" entry shows up as a separator, not as an item with that text.
    FakeGroup file("File", {{"New Playlist", 2}, {"**sep**", -2}, {"Import File", 6}});
    FakeGroup extras("Extras", {{"Something", 3}});
    FakeGroup gamma("Gamma", {{"Third", 0}});
    // Declared after the groups, so each registration is destroyed before the group it refers to.
    Testing::ActionGroupRegistration fileHeld(actions, file);
    Testing::ActionGroupRegistration extrasHeld(actions, extras);
    // Gamma is the only late group registered with a plug-in source, which is why it gets a
    // submenu while Extras gets a menu of its own.
    actions.SetPluginSource([this] { return static_cast<API::IPlugin*>(&plugin); });
    Testing::ActionGroupRegistration gammaHeld(actions, gamma);
    actions.SetPluginSource(nullptr);

    // The new group follows the library's items directly, with no separator between the two
    // groups; the last separator belongs to Quit.
    EXPECT_EQ((std::vector<std::string>{"New Playlist", "-", "Import File", "Import Folder", "Import URL",
                                        "New Playlist", "-", "Import File", "-", "Quit"}),
              ItemsOf(Menu("File")))
        << "after the library task's group, and Quit stays last";
    wxMenuBar* bar = menu->GetMenuBar();
    // Only Extras adds a menu, taking the bar from five to six: File joins the existing one and
    // Gamma goes under Plugins.
    ASSERT_EQ(6u, bar->GetMenuCount());
    EXPECT_EQ("Extras", bar->GetMenuLabelText(5)) << "a new name gets a menu after Help";
    EXPECT_EQ(std::vector<std::string>{"Something"}, ItemsOf(bar->GetMenu(5)));
    EXPECT_EQ((std::vector<std::string>{"Manage Plugins", "Find More Plugins", "-", ">Alpha", ">Beta", ">Gamma"}),
              ItemsOf(Menu("Plugins")));
    // Numbering goes on after Alpha and Beta, so the ids handed out earlier stay as they were.
    EXPECT_EQ(MenuPanel::FirstSubmenuId + 2, ItemNamed(Menu("Plugins"), "Gamma")->GetId());

    auto* fileMenu = dynamic_cast<UI::ActionMenu*>(Menu("File"));
    fileMenu->RunSelection(ItemNamed(fileMenu, "Import File")->GetId());
    EXPECT_EQ(std::vector<int>{6}, file.executed);
    auto* extrasMenu = dynamic_cast<UI::ActionMenu*>(bar->GetMenu(5));
    extrasMenu->RunSelection(ItemNamed(extrasMenu, "Something")->GetId());
    EXPECT_EQ(std::vector<int>{3}, extras.executed);
    // The menus that hold these groups go while the groups live.
    CloseForm();
}

TEST_F(FrameTest, FindMorePluginsFollowsTheServiceAndShowsThePluginsPage)
{
    auto* plugins = dynamic_cast<UI::ActionMenu*>(Menu("Plugins"));
    wxMenuItem* find = ItemNamed(plugins, "Find More Plugins");
    // The service's answer is checked aside; the menu takes it once it is in.
    EXPECT_TRUE(RunUntil([&] {
        // The item changes state only when the menu is updated, so every pass updates it again
        // before looking.
        plugins->UpdateItems();
        return find->IsEnabled();
    })) << "the service answers";

    // Starts from the library, so the command has to bring the Web task to the front as well as
    // load the page.
    Tasks().SetTaskVisibleById(1, true, 0);
    plugins->RunSelection(find->GetId());
    EXPECT_EQ(1, Tasks().IsTaskVisible(0));
    Testing::FakeWebView* page = Testing::FakeWebViews::Of(Home()->GetBrowserView());
    ASSERT_NE(nullptr, page);
    ASSERT_FALSE(page->loads.empty());
    // This is the address that ServiceSettings put in as PluginsUrl.
    EXPECT_EQ(service.url("/plugins"), page->loads.back());

    // Taken anew whenever the menu opens.
    CoreImp::Get().GetConfiguration()->GetConfiguration().GetSection(L"appSettings")->Set(L"HomeUrl",
                                                                                       L"http://127.0.0.1:1/");
    // There is no waiting this time: the update itself has to disable the item as soon as the
    // address has changed, without relying on the earlier good answer.
    plugins->UpdateItems();
    EXPECT_FALSE(find->IsEnabled()) << "the service cannot be reached";
}

TEST_F(FrameTest, QuitClosesTheWindowAndMiniModeTakesTheMaximizeBox)
{
    // The box has to be there at the start, or its absence in mini mode would show nothing.
    EXPECT_NE(0, form->GetWindowStyle() & wxMAXIMIZE_BOX);
    Tasks().ToggleMiniMode(1);
    EXPECT_EQ(0, form->GetWindowStyle() & wxMAXIMIZE_BOX);
    // The same call leaves mini mode again, and the box must come back with it.
    Tasks().ToggleMiniMode(1);
    EXPECT_NE(0, form->GetWindowStyle() & wxMAXIMIZE_BOX);

    // Goes through the menu's event path, unlike the tests that call RunSelection, so the handling
    // of Quit in the window is covered too.
    Menu("File")->SendEvent(wxID_EXIT);
    EXPECT_TRUE(RunUntil([] { return UI::MainForm::GetInstance() == nullptr; }));
}

TEST_F(FrameTest, TheTaskBarHasBackForwardAndOneButtonPerMainTask)
{
    // The buttons of the main tasks use the task ids as tool ids, here 0 for Web and 1 for
    // Library, next to the two ids for Back and Forward.
    for (int id : {TaskPanel::BackTool, TaskPanel::ForwardTool, 0, 1})
        EXPECT_NE(nullptr, Tool(id)) << id;
    EXPECT_EQ(nullptr, Tool(5)) << "not a main task";
    EXPECT_EQ(nullptr, Tool(6));
    EXPECT_EQ("Web", dynamic_cast<UI::Controls::PictureControlEx*>(Tool(0))->GetText());
    EXPECT_EQ("Library", dynamic_cast<UI::Controls::PictureControlEx*>(Tool(1))->GetText());
    EXPECT_EQ("Browse the Web", Tool(0)->GetToolTipText());
    EXPECT_EQ("Back", Tool(TaskPanel::BackTool)->GetToolTipText());
    // No task has been left yet, so there is nothing to step to in either direction.
    EXPECT_FALSE(ToolEnabled(TaskPanel::BackTool));
    EXPECT_FALSE(ToolEnabled(TaskPanel::ForwardTool));
    Testing::SaveScreenshot(form, "panels-main-window.png");

    // Web -> Library: Back comes; Back: Forward comes.
    ClickTool(1);
    ASSERT_TRUE(RunUntil([this] { return Tasks().IsTaskVisible(1) == 1; }));
    EXPECT_EQ(0, Tasks().IsTaskVisible(0));
    // Leaving Web for the library puts Web behind the current task. Forward stays disabled until a
    // step back has been taken.
    EXPECT_TRUE(ToolEnabled(TaskPanel::BackTool));
    EXPECT_FALSE(ToolEnabled(TaskPanel::ForwardTool));
    ClickTool(TaskPanel::BackTool);
    ASSERT_TRUE(RunUntil([this] { return Tasks().IsTaskVisible(0) == 1; }));
    // After the step back the library lies ahead, so Forward becomes available.
    EXPECT_TRUE(ToolEnabled(TaskPanel::ForwardTool));
}

TEST_F(FrameTest, BackStepsThroughTheWebPagesBeforeTheTasks)
{
    Testing::FakeWebView* page = Testing::FakeWebViews::Of(Home()->GetBrowserView());
    ASSERT_NE(nullptr, page);
    // Empties the task history and has the bar read its state anew. From here on only the web
    // page's own history can enable Back.
    Tasks().ClearHistory();
    Tasks().FireTaskUpdated();
    EXPECT_FALSE(ToolEnabled(TaskPanel::BackTool));
    // The page can go back: the web view tells the task bar.
    page->canGoBack = true;
    page->Navigate(1, L"http://127.0.0.1/second");
    EXPECT_TRUE(ToolEnabled(TaskPanel::BackTool)) << "the page history, through the task-updated event";
    ClickTool(TaskPanel::BackTool);
    // The click must reach the web view as exactly one step back.
    ASSERT_TRUE(RunUntil([page] { return page->backSteps == 1; }));
    EXPECT_FALSE(Tasks().CanGoBack()) << "the task history is untouched";
    // Web stays the visible task, because the step was taken inside the page.
    EXPECT_EQ(1, Tasks().IsTaskVisible(0));
}

TEST_F(FrameTest, AButtonInMiniModeLeavesItFirst)
{
    // Subscribed before mini mode starts, so it sees everything shown from then on; the check
    // looks at the last entry only.
    VisibleRecorder recorder;
    Tasks().ToggleMiniMode(1);
    ASSERT_TRUE(Tasks().IsMiniMode());
    // Id 1 is the library's button. The event goes straight to the panel, so the test does not
    // depend on the button being on screen in mini mode.
    wxCommandEvent click(wxEVT_MENU, 1);
    tasks->GetEventHandler()->ProcessEvent(click);
    EXPECT_FALSE(Tasks().IsMiniMode());
    ASSERT_FALSE(recorder.shown.empty());
    // The pair is task id and flag: the library, shown with 1 because mini mode was on when the
    // button was pressed. The flag has to be taken before mini mode is left, or it would be 0.
    EXPECT_EQ(std::make_pair(1, 1), recorder.shown.back()) << "shown with the former mini-mode state as flag";
    EXPECT_EQ(0, Tasks().IsTaskVisible(0)) << "the tasks hidden for mini mode stay hidden";
}

TEST_F(FrameTest, TheLibraryButtonShowsTheLibraryAndTheSearchBoxFiltersIt)
{
    ClickTool(1);
    ASSERT_TRUE(RunUntil([this] { return Tasks().IsTaskVisible(1) == 1; }));
    auto* library = dynamic_cast<UI::Panels::LibraryTask*>(Tasks().FindTask(1));
    ASSERT_NE(nullptr, library);
    // The view is null until someone asks the task for it, so a pointer here means that showing
    // the task led the main panel to do so.
    UI::Panels::LibraryPanel* view = library->GetPanel();
    ASSERT_NE(nullptr, view) << "the main panel asked the task for its view";
    ASSERT_TRUE(RunUntil([view] { return view->IsShownOnScreen(); }));

    auto* tool = dynamic_cast<UI::Panels::ToolPanel*>(form->GetPanels().tool);
    ASSERT_NE(nullptr, tool);
    // The search box works on the tool panel's current task, so this has to be the library before
    // a text can filter it.
    EXPECT_EQ(library, tool->GetCurrentTask());
    UI::Controls::SearchBoxControl* box = tool->GetSearchBox();
    box->SetTextColour(*wxBLACK);
    // Setting the value stands in for typing. The filter must follow at once, with no Enter key
    // and no waiting.
    box->SetValue("abc");
    EXPECT_EQ("abc", view->GetMusicFilter()) << "the library filters while typing";
    // Clearing the box must lift the filter as well, or the library would go on hiding music with
    // no text to explain it.
    box->SetValue("");
    EXPECT_EQ("", view->GetMusicFilter());
}

}  // namespace
