// The tool bar's search area over the main panel: the field menu with its
// ids and hints, live and Return searches, a web provider chosen while the
// library shows, the clear picture, tasks without search, mini mode, and
// the "Tools" actions.
#include "PanelsTesting.h"

#include "BrowserTask.h"
#include "MainPanel.h"
#include "SearchProviders.h"
#include "ToolPanel.h"
#include "OptionsDlg.h"

#include "PictureControl.h"
#include "SearchBoxControl.h"

#include "GuiTesting.h"

#include "core/CoreImp.h"
#include "services/TaskManager.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <wx/frame.h>
#include <wx/sizer.h>

using namespace Sonvia;
using Sonvia::Testing::FakeTask;
using Sonvia::Testing::RunUntil;
using Sonvia::UI::Panels::ToolPanel;

namespace {

// Turns one level of a menu into pairs of id and label, so that a test can compare an entry in one
// go. A separator becomes (-2, "-") and a submenu gets a ">" before its label: task 9 reads (9,
// ">Nine"). What is inside a submenu takes a second call on that submenu. The labels come without
// mnemonics and accelerators.
std::vector<std::pair<int, std::string>> MenuOf(wxMenu& menu)
{
    std::vector<std::pair<int, std::string>> items;
    for (wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator())
            items.emplace_back(-2, "-");
        else
            items.emplace_back(item->GetId(), (item->IsSubMenu() ? ">" : "") + item->GetItemLabelText().ToStdString());
    }
    return items;
}

// Puts a tool panel and a main panel on one frame, without the main window. The tests show tasks
// through the task manager or send menu commands to the tool panel, then read the search box, the
// menu and what the fake tasks and web views recorded.
class ToolPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The provider list is shared by the whole program, so it is emptied before and after each
        // test.
        UI::Panels::SearchProviders::Clear();
        auto& providers = UI::Panels::SearchProviders::Get();
        // The first provider has no description and is listed by its name, "Songs"; the second is
        // listed by its description, "Find bands".
        providers.push_back(std::make_unique<UI::Panels::SearchProvider>(
            UI::Panels::SearchProvider{L"Songs", L"", L"http://songs.example/?q={searchTerms}", wxBitmap()}));
        providers.push_back(std::make_unique<UI::Panels::SearchProvider>(
            UI::Panels::SearchProvider{L"Bands", L"Find bands", L"https://bands.example/{searchTerms}", wxBitmap()}));
        plain.searchable = false;
        // Plugin is added before Nine, yet the menu is expected to list Nine first, so the order
        // of adding doesn't decide.
        for (API::ITask* task : std::initializer_list<API::ITask*>{&library, &home, &plugin, &plain, &nine, &hidden})
            Tasks().AddTask(task);

        frame = new wxFrame(nullptr, wxID_ANY, "tool panel", wxDefaultPosition, wxSize(1000, 500));
        main = new UI::Panels::MainPanel(frame);
        tool = new ToolPanel(frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(tool, 0, wxEXPAND);
        sizer->Add(main, 1, wxEXPAND);
        frame->SetSizer(sizer);
        main->Initialize();
        tool->Initialize();
        frame->Layout();
        frame->Show();
        box = tool->GetSearchBox();
    }
    void TearDown() override
    {
        tool->Close();
        main->Close();
        // A frame is deleted later, from the event loop. Handling the events here lets it go while
        // the core still exists.
        frame->Destroy();
        Testing::ProcessEvents();
        UI::Panels::SearchProviders::Clear();
    }
    Services::TaskManager& Tasks() { return *CoreImp::Get().GetTaskManager(); }
    void Choose(int id)
    {
        // The command goes straight to the panel with an id read from the menu, without opening
        // the menu. ProcessEvent runs the handler before it returns, so the result can be checked
        // on the next line.
        wxCommandEvent chosen(wxEVT_MENU, id);
        tool->GetEventHandler()->ProcessEvent(chosen);
    }
    // What the user types into the box (their text is black).
    void Type(const char* text)
    {
        box->SetTextColour(*wxBLACK);
        // SetValue sends a text event as typing does, which starts the live search; ChangeValue of
        // wxWidgets would send none.
        box->SetValue(text);
    }
    Testing::FakeWebView* HomePage() { return Testing::FakeWebViews::Of(home.GetBrowserView()); }

    Testing::FakeWebViews webViews;
    // The fields of these tasks cover each source of a hint: a description ("Search music"), a
    // name ("Echoverses"), a number ("Context 1") and, for a task without fields, its own name
    // ("Search Nine").
    FakeTask library{1, true, "Library", {{"Music", "Search music", true}, {"Echoverses", "", true}}};
    UI::Panels::HomeTask home;
    // The id is above 255 on purpose: it does not fit in one byte, and 300 & 0xFF is 44.
    FakeTask plugin{300, true, "Plugin", {{"", "", false}, {"", "", false}}};
    FakeTask plain{7, true, "Plain", {}, 0};
    FakeTask nine{9, true, "Nine"};
    FakeTask hidden{12, false, "Hidden", {{"Not listed", "", false}}};
    // Declared after the tasks and the web views, so it is destroyed before them and its task
    // pointers stay valid to the end.
    Testing::ShellCore core;
    wxFrame* frame = nullptr;
    UI::Panels::MainPanel* main = nullptr;
    ToolPanel* tool = nullptr;
    UI::Controls::SearchBoxControl* box = nullptr;
};

TEST_F(ToolPanelTest, TheFieldMenuListsTheLibraryTheWebAndOtherMainTasks)
{
    Tasks().SetTaskVisible(&library, true, 0);
    EXPECT_EQ(&library, tool->GetCurrentTask());
    EXPECT_EQ("Search music", box->GetHintText()) << "the description first";
    const auto items = MenuOf(tool->GetFieldMenu());
    ASSERT_EQ(8u, items.size());
    // A field's id is the task's id shifted by 8 plus the field counted from 1, so the library's
    // first field is 257 and its second 258. The web's task is 0, which leaves its providers the
    // plain ids 1 and 2.
    EXPECT_EQ(std::make_pair((1 << 8) | 1, std::string("Search music")), items[0]);
    EXPECT_EQ(std::make_pair((1 << 8) | 2, std::string("Echoverses")), items[1]);
    EXPECT_EQ("-", items[2].second);
    EXPECT_EQ(std::make_pair(1, std::string("Songs")), items[3]);
    EXPECT_EQ(std::make_pair(2, std::string("Find bands")), items[4]);
    EXPECT_EQ("-", items[5].second) << "before the first other task";
    EXPECT_EQ(std::make_pair(9, std::string(">Nine")), items[6]) << "in the task manager's order";
    EXPECT_EQ(std::make_pair(300, std::string(">Plugin")), items[7]) << "nothing of non-main or unsearchable tasks";

    // The plug-in task's fields: ids of their own, never task 300 & 0xFF.
    wxMenu* pluginFields = tool->GetFieldMenu().FindItem(300)->GetSubMenu();
    const auto fields = MenuOf(*pluginFields);
    ASSERT_EQ(2u, fields.size());
    EXPECT_EQ("Context 0", fields[0].second);
    // The low byte is 0 here, where the library's ids hold the field's number from 1 up.
    EXPECT_EQ(0, fields[1].first & 0xFF);
    Choose(fields[1].first);
    EXPECT_EQ(1, Tasks().IsTaskVisible(&plugin));
    // Task 44 is what an id cut to its low byte would have shown.
    EXPECT_EQ(0, Tasks().IsTaskVisible(44));
    EXPECT_EQ(&plugin, tool->GetCurrentTask());
    EXPECT_EQ(1, tool->GetSearchField());
    EXPECT_EQ("Context 1", box->GetHintText()) << "no description, no name";

    Tasks().SetTaskVisible(&library, true, 0);
    // 258 splits into task 1 and field number 2, which is index 1.
    Choose((1 << 8) | 2);
    EXPECT_EQ(1, tool->GetSearchField());
    EXPECT_EQ("Echoverses", box->GetHintText()) << "no description: the name";

    Tasks().SetTaskVisible(&nine, true, 0);
    EXPECT_EQ("Search Nine", box->GetHintText()) << "no fields: the task's name";
    // The field was 1 for the library; a task without fields goes back to 0.
    EXPECT_EQ(0, tool->GetSearchField());
}

TEST_F(ToolPanelTest, TheLibraryFiltersWhileTypingAndAWebProviderSearchesOnReturn)
{
    Tasks().SetTaskVisible(&library, true, 0);
    Type("a");
    Type("ab");
    EXPECT_EQ((std::vector<std::pair<int, std::string>>{{0, "a"}, {0, "ab"}}), library.searches);
    EXPECT_TRUE(Testing::ShowsImage(tool->GetSearchRight()->GetBitmap(), "search_right_clear_mac.png"));

    // A web provider chosen while the library shows: the web first, then the
    // provider, and the query comes back.
    library.searches.clear();
    // Id 2 is the second provider of task 0, so both the task and the field change with one
    // command.
    Choose(2);
    EXPECT_EQ(1, Tasks().IsTaskVisible(0));
    EXPECT_EQ(&home, tool->GetCurrentTask());
    EXPECT_EQ(1, tool->GetSearchField());
    EXPECT_EQ("ab", box->GetValue());
    EXPECT_EQ("", box->GetHintText()) << "the user's text";
    ASSERT_NE(nullptr, HomePage());
    EXPECT_TRUE(HomePage()->scripts.empty()) << "a web field searches only on Return";

    // Command events climb to the parent windows, so one sent to the box with the box's id can
    // also reach a handler in the tool panel.
    wxCommandEvent enter(wxEVT_TEXT_ENTER, ToolPanel::SearchBoxId);
    box->GetEventHandler()->ProcessEvent(enter);
    ASSERT_EQ(1u, HomePage()->scripts.size());
    // The provider's address is split at {searchTerms} and the page itself encodes the query.
    // Nothing follows the placeholder in this address, hence the empty string at the end.
    EXPECT_EQ(L"location.href='https://bands.example/' + encodeURIComponent('ab') + ''", HomePage()->scripts[0]);
}

TEST_F(ToolPanelTest, ProvidersThatComeInLaterBecomeTheWebFieldsAndLeaveTheUsersText)
{
    Tasks().SetTaskVisible(&home, true, 0);
    ASSERT_EQ(&home, tool->GetCurrentTask());
    auto& providers = UI::Panels::SearchProviders::Get();
    UI::Panels::SearchProviders::List later = std::move(providers);
    // Makes the list empty whatever the move left in it. The reference is to the shared list, so
    // the panel sees the change too.
    providers.clear();
    Tasks().FireTaskUpdated();
    EXPECT_EQ(0, home.GetFieldCount());
    const auto without = MenuOf(tool->GetFieldMenu());
    EXPECT_EQ(without.end(), std::find_if(without.begin(), without.end(), [](const auto& item) {
                  return item.second == "Songs";
              }));

    // The list comes in (as a fetch on the view's thread hands it over).
    providers = std::move(later);
    Tasks().FireTaskUpdated();
    const auto with = MenuOf(tool->GetFieldMenu());
    EXPECT_NE(with.end(), std::find(with.begin(), with.end(), std::make_pair(1, std::string("Songs"))));
    EXPECT_NE(with.end(), std::find(with.begin(), with.end(), std::make_pair(2, std::string("Find bands"))));
    EXPECT_EQ("Songs", box->GetHintText()) << "the first provider's hint";

    Type("ab");
    Tasks().FireTaskUpdated();
    EXPECT_EQ("ab", box->GetValue()) << "the user's text stays";
    EXPECT_EQ("", box->GetHintText());
}

TEST_F(ToolPanelTest, TheClearPictureEmptiesTheBoxAndTheHintComesBack)
{
    Tasks().SetTaskVisible(&library, true, 0);
    Type("xyz");
    wxWindow* clear = tool->GetSearchRight();
    ASSERT_TRUE(RunUntil([clear] { return clear->IsShownOnScreen() && clear->GetScreenRect().GetWidth() > 0; }));
    Testing::Click(clear);
    // The click is handled through the event loop, so the result is waited for. "xyz" was already
    // searched, which is why the last entry is looked at and not the first.
    ASSERT_TRUE(RunUntil([this] { return !library.searches.empty() && library.searches.back().second.empty(); }));
    EXPECT_EQ(std::make_pair(0, std::string("")), library.searches.back()) << "the filter is emptied";
    EXPECT_EQ("", box->GetValue());

    // The hint shows once the empty box loses the focus.
    wxFocusEvent away(wxEVT_KILL_FOCUS, box->GetId());
    away.SetEventObject(box);
    box->GetEventHandler()->ProcessEvent(away);
    EXPECT_EQ("Search music", box->GetHintText());
    EXPECT_TRUE(Testing::ShowsImage(tool->GetSearchRight()->GetBitmap(), "search_right_mac.png"));
}

TEST_F(ToolPanelTest, ATaskWithoutSearchHidesTheAreaAndMiniModeKeepsOnlyThePlayBar)
{
    Tasks().SetTaskVisible(&library, true, 0);
    EXPECT_TRUE(tool->IsSearchAreaShown());
    Tasks().SetTaskVisible(&plain, true, 0);
    EXPECT_FALSE(tool->IsSearchAreaShown());
    // A task that can't be searched hides the area but doesn't replace the current task.
    EXPECT_EQ(&library, tool->GetCurrentTask()) << "the search still works for the library";

    // The library is shown again first, as the area is already hidden for the plain task and mini
    // mode would then prove nothing.
    Tasks().SetTaskVisible(&library, true, 0);
    Tasks().ToggleMiniMode(0);
    EXPECT_FALSE(tool->IsSearchAreaShown());
    EXPECT_FALSE(tool->IsInfoShown());
    Tasks().ToggleMiniMode(0);
    EXPECT_TRUE(tool->IsSearchAreaShown());
    EXPECT_TRUE(tool->IsInfoShown());
    EXPECT_EQ("Search music", box->GetHintText());
}

TEST_F(ToolPanelTest, TheToolsActionsOpenTheOptionsAtTheirPages)
{
    EXPECT_EQ(4, tool->GetCount());
    // FindAction gives an index, not an id: 5019 is the last of the four actions. An unknown id
    // gives -1.
    EXPECT_EQ(3, tool->FindAction(5019));
    EXPECT_EQ(-1, tool->FindAction(-1));
    char name[API::ActionTextSize];
    tool->GetName(name);
    EXPECT_STREQ("Tools", name);
    // Pairs of action id and expected page. The last one goes back from page 2 to page 1, so it
    // can't pass by leaving the dialog as it was.
    const std::pair<int, int> pages[] = {{0, 0}, {1, 1}, {2, 2}, {5019, 1}};
    for (const auto& [action, page] : pages) {
        // Execute returns while the dialog is still open, so the next action runs with it on the
        // screen and has to change its page.
        tool->Execute(action);
        ASSERT_NE(nullptr, OptionsDlg::GetInstance());
        EXPECT_TRUE(OptionsDlg::GetInstance()->IsShown()) << action;
        EXPECT_EQ(page, OptionsDlg::GetInstance()->GetCurrentPage()) << action;
    }
    OptionsDlg::GetInstance()->Hide();
}

}  // namespace
