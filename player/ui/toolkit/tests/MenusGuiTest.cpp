// Action and context menus, the menu label, drag-and-drop data and the drop
// targets, and the share-playlist dialog, in this process with the
// program's services in a private home. Menus are driven through
// UpdateItems and their selection handler, never popped up; drops through
// the data objects, never through the X drag protocol.
#include "ActionMenu.h"
#include "ContextMenu.h"
#include "MenuControl.h"
#include "PlaylistDropTarget.h"
#include "PlaylistEntryDataObject.h"
#include "SharePlaylistDialog.h"
#include "SkinDataObject.h"
#include "SongDropTarget.h"
#include "UIResources.h"
#include "logic/ActionMenuIds.h"
#include "wxDataObjectCompositeEx.h"

#include "CoreTestSupport.h"
#include "GuiTesting.h"

#include "ICookieSource.h"
#include "InfoObject.h"
#include "LoginCookies.h"
#include "api/IActionGroup.h"
#include "api/IEventHandler.h"
#include "api/IMediaHost.h"
#include "core/CoreImp.h"
#include "errors/Exception.h"
#include "events/StatusEventArgs.h"
#include "helpers/Action.h"
#include "helpers/FixedText.h"
#include "services/ActionManager.h"
#include "services/StatusManager.h"

#include <gtest/gtest.h>

#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Sonvia;
using namespace Sonvia::UI;
using Sonvia::Testing::RunUntil;

namespace {

// Runs menus, the menu label, drop targets and the share dialog against small recording objects
// and checks what reaches them. One ShellCore lives for the whole run, because the tests look up
// the action and status managers through CoreImp::Get(). An action menu is filled from a
// RecordingGroup, a choice is run by menu id, and the group's executed list shows which action
// arrived. A drop is first written into the target's composite data object and then delivered to
// an owner that records it. Menu ids come from one counter in the process, so tests read its next
// value instead of assuming a number.
class CoreEnvironment : public ::testing::Environment {
public:
    // The core is built here and not in a constructor, because the environment object itself
    // already comes into being during static initialisation, before main has started.
    void SetUp() override { mCore = std::make_unique<Testing::ShellCore>(true); }
    // TearDown still runs inside RUN_ALL_TESTS, whereas googletest deletes the environment object
    // much later, together with its own statics.
    void TearDown() override { mCore.reset(); }

private:
    std::unique_ptr<Testing::ShellCore> mCore;
};

// The initialiser registers the environment before RUN_ALL_TESTS without needing a main() here.
// Googletest takes ownership of the pointer, so it must not be deleted by this code.
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new CoreEnvironment());

// ---- action menus ----------------------------------------------------------------------------

class RecordingGroup : public API::IActionGroup {
public:
    // The group keeps its own actions, and their number stays fixed from here on, so the addresses
    // GetAction gives out hold for the group's lifetime.
    RecordingGroup(std::string name, std::vector<API::Action> actions)
        : mName(std::move(name)), mActions(std::move(actions))
    {
    }

    // The buffer arrives without a length, so the caller has to provide ActionTextSize bytes, the
    // limit given to the copy.
    void GetName(char* buffer) override { Helpers::CopyFixedText(buffer, API::ActionTextSize, mName.c_str()); }
    int GetCount() override { return static_cast<int>(mActions.size()); }
    // An index below 0 or past the last action gives null; the vector is not touched. The group
    // keeps ownership of what it returns.
    API::IAction* GetAction(int index) override
    {
        return index >= 0 && index < GetCount() ? &mActions[index] : nullptr;
    }
    // The id is recorded before anything is thrown, so a failing action still shows up in the
    // list.
    void Execute(int action) override
    {
        executed.push_back(action);
        if (action == throwOn)
            throw Sonvia::Exception(L"the action broke");
        if (action == throwStdOn)
            throw std::runtime_error("the action broke");
    }
    bool IsEnabled(int action) override { return disabled.count(action) == 0; }
    // The lookup comes first because operator[] on the map would insert an entry for an id that
    // was merely asked about.
    int GetCheckState(int action) override { return checks.count(action) != 0 ? checks[action] : 0; }
    // Turns an action id into its position; with duplicate ids the first one wins, and -1 means
    // there is none.
    int FindAction(int id) override
    {
        for (int i = 0; i < GetCount(); ++i)
            if (mActions[i].GetId() == id)
                return i;
        return -1;
    }
    SONVIA_RESERVED_SLOTS

    API::Action& At(int index) { return mActions[index]; }

    // Action ids in the order they ran, not positions and not menu ids.
    std::vector<int> executed;
    std::set<int> disabled;
    std::map<int, int> checks;
    // No group here has an action -100, so by default neither kind of exception is thrown.
    int throwOn = -100;
    int throwStdOn = -100;

private:
    std::string mName;
    std::vector<API::Action> mActions;
};

// Usable only between the environment's SetUp and TearDown, while the core exists.
Services::ActionManager& Actions()
{
    return *CoreImp::Get().GetActionManager();
}

// Counts the error boxes the status manager asks for.
class ErrorBoxes : public API::IEventHandler {
public:
    // The manager is given a pointer to this object, so the destructor has to take it back before
    // the object goes out of scope.
    ErrorBoxes() { CoreImp::Get().GetStatusManager()->StatusChanged.Subscribe(this); }
    ~ErrorBoxes() override { CoreImp::Get().GetStatusManager()->StatusChanged.Unsubscribe(this); }
    int Invoke(API::IBase*, API::IEventArgs* args) override
    {
        // Arguments of another type give null here and are ignored, as are status events of any
        // kind but Error.
        auto* status = dynamic_cast<StatusEventArgs*>(args);
        if (status != nullptr && status->Kind == StatusEventArgs::Error)
            texts.push_back(status->Text);
        return 0;
    }
    SONVIA_RESERVED_SLOTS

    std::vector<std::wstring> texts;
};

// Positions count separators too, and the position must exist, since wx gives null past the end.
int ItemId(wxMenu& menu, size_t position)
{
    return menu.FindItemByPosition(position)->GetId();
}

TEST(ActionMenu, ItemIdsComeFromOneCounterAcrossMenus)
{
    // Reads the counter without advancing it: the first item populated afterwards gets this very
    // id. Other tests in the process take ids too, so the expectations are relative to it.
    const int first = ActionMenuIds::Get().GetNextId();
    RecordingGroup a("A", {{"One", 1}, {"**sep**", -2}, {"Two", 2}, {"Three", 3}});
    RecordingGroup b("B", {{"Four", 4}, {"Five", 5}});
    ActionMenu ma;
    ma.Populate(1, &a);
    ActionMenu mb;
    mb.Populate(2, &b);
    ASSERT_EQ(4u, ma.GetMenuItemCount());
    EXPECT_EQ(first, ItemId(ma, 0));
    EXPECT_TRUE(ma.FindItemByPosition(1)->IsSeparator());
    // The separator took no number, so Two is first + 1 and Three is first + 2; the second menu
    // carries straight on with first + 3.
    EXPECT_EQ(first + 1, ItemId(ma, 2));
    EXPECT_EQ(first + 2, ItemId(ma, 3));
    EXPECT_EQ(first + 3, ItemId(mb, 0));
    EXPECT_EQ(first + 4, ItemId(mb, 1));
    EXPECT_EQ("Two", ma.FindItemByPosition(2)->GetItemLabelText());
    EXPECT_EQ(&a, ma.GetGroup());

    // Menu id first + 2 belongs to Three, and the group must receive its action id 3, not the menu
    // id.
    wxCommandEvent choice(wxEVT_MENU, first + 2);
    ma.ProcessEvent(choice);
    EXPECT_EQ(std::vector<int>{3}, a.executed);
    mb.RunSelection(first + 4);
    EXPECT_EQ(std::vector<int>{5}, b.executed);
    mb.RunSelection(9999);
    EXPECT_EQ(1u, b.executed.size()) << "an id no menu handed out does nothing";
}

// Two groups named Help exist here, one registered and one that merely fills the menu, so their
// executed lists show which of them a choice reaches.
TEST(ActionMenu, AboutAndPreferencesKeepTheirActionsButUseTheStandardItems)
{
    // The "Help" and "Tools" groups as the advert and tool panels register them.
    RecordingGroup help("Help", {{"Getting Started Guide", 0}, {"About SONVIA", 5013}});
    RecordingGroup tools("Tools", {{"Options...", 5019}});
    // Declared after the groups, so the registrations are destroyed before the groups they refer
    // to.
    Testing::ActionGroupRegistration helpHeld(Actions(), help);
    Testing::ActionGroupRegistration toolsHeld(Actions(), tools);
    RecordingGroup other("Help", {{"Guide", 0}, {"About SONVIA", 5013}, {"Options...", 5019}});
    const int next = ActionMenuIds::Get().GetNextId();
    ActionMenu menu;
    menu.Populate(3, &other);
    EXPECT_EQ(wxID_ABOUT, ItemId(menu, 1));
    EXPECT_EQ(wxID_PREFERENCES, ItemId(menu, 2));
    EXPECT_EQ(next + 1, ActionMenuIds::Get().GetNextId()) << "only the guide took a counter id";

    menu.RunSelection(wxID_ABOUT);
    ASSERT_EQ(1u, help.executed.size());
    EXPECT_EQ(5013, help.executed.back()) << "the registered Help group, not the group that filled the menu";
    EXPECT_TRUE(other.executed.empty());
    // The item came from a group named Help, yet the choice has to arrive at Tools, the registered
    // group that holds 5019.
    menu.RunSelection(wxID_PREFERENCES);
    // A fatal check, because back() on an empty vector is undefined.
    ASSERT_FALSE(tools.executed.empty());
    EXPECT_EQ(5019, tools.executed.back());
    // Neither of these wx ids belongs to an item of this menu, and the group that filled it must
    // stay untouched.
    menu.RunSelection(wxID_EXIT);
    menu.RunSelection(wxID_HELP);
    EXPECT_TRUE(other.executed.empty());

    // Items of a menu whose owner index is 5009 run through the Help group.
    RecordingGroup extra("Extra", {{"Tutorial", 0}});
    ActionMenu helpMenu;
    // The owner index decides here, not the group passed in: Tutorial has action id 0, and it is
    // Help that gets the 0.
    helpMenu.Populate(ActionMenuIds::HelpId, &extra);
    helpMenu.RunSelection(ItemId(helpMenu, 0));
    EXPECT_EQ(0, help.executed.back());
    EXPECT_TRUE(extra.executed.empty());
}

// Populate settles for good whether an item is checkable; later updates change its enabled state,
// mark and text.
TEST(ActionMenu, OpeningRefreshesItemsFromTheGroup)
{
    RecordingGroup group("View", {{"Visual", 7}, {"Motion", 8}, {"Settings", 5002}});
    // Set before Populate, since the state at that moment makes action 8 a check item while 7,
    // still at 0, becomes a plain one.
    group.checks[8] = 1;
    ActionMenu menu;
    menu.Populate(4, &group);
    wxMenuItem* visual = menu.FindItemByPosition(0);
    wxMenuItem* motion = menu.FindItemByPosition(1);
    wxMenuItem* settings = menu.FindItemByPosition(2);
    EXPECT_FALSE(visual->IsCheckable()) << "state 0 at population: a plain item";
    EXPECT_TRUE(motion->IsCheckable());

    group.checks[7] = 1;
    group.checks[8] = 2;
    // Actions 7 and 5002 are both disabled and renamed, but only the item of 7 follows; 5002 is
    // left out of the refresh.
    group.disabled = {7, 5002};
    group.At(0).SetText("Visuals");
    group.At(2).SetText("Changed");
    wxMenuEvent open(wxEVT_MENU_OPEN, 0, &menu);
    // ProcessEvent gives false when a handler skips the event, so the refresh has to be judged by
    // the items and not by this result.
    EXPECT_FALSE(menu.ProcessEvent(open)) << "passed on to the window too";
    EXPECT_FALSE(visual->IsCheckable()) << "and stays one";
    EXPECT_FALSE(visual->IsEnabled());
    EXPECT_EQ("Visuals", visual->GetItemLabelText());
    EXPECT_FALSE(motion->IsChecked()) << "any state but 1 is unchecked";
    group.checks[8] = 1;
    menu.UpdateItems();
    EXPECT_TRUE(motion->IsChecked());
    // Action 8 goes through states 2, 1 and 0 in three updates, and its item is unchecked, checked
    // and then still checked.
    group.checks[8] = 0;
    menu.UpdateItems();
    EXPECT_TRUE(motion->IsChecked()) << "state 0 leaves the mark alone";
    EXPECT_TRUE(settings->IsEnabled()) << "5002 keeps what it was made with";
    EXPECT_EQ("Settings", settings->GetItemLabelText());
}

// Exceptions have to end inside RunSelection; one that escaped would fail the test before the box
// texts are compared.
TEST(ActionMenu, AFailingActionGivesOneErrorBoxAndTheMenuGoesOn)
{
    ErrorBoxes boxes;
    RecordingGroup own("Own", {{"Crash", 1}, {"Fine", 2}, {"Throw", 3}});
    own.throwOn = 1;
    own.throwStdOn = 3;
    Testing::ActionGroupRegistration ownHeld(Actions(), own);
    ActionMenu menu;
    menu.Populate(5, &own);
    menu.RunSelection(ItemId(menu, 0));
    // The box shows a fixed sentence and not the exception's own text.
    EXPECT_EQ(std::vector<std::wstring>{L"Error executing action."}, boxes.texts);
    menu.RunSelection(ItemId(menu, 1));
    EXPECT_EQ(2, own.executed.back()) << "the menu still works";
    // This action throws a std::runtime_error instead of a Sonvia::Exception. The count goes from
    // 1 to 2, so the Fine action in between added no box.
    menu.RunSelection(ItemId(menu, 2));
    EXPECT_EQ(2u, boxes.texts.size());

    // Declared ahead of the registration, so it is still alive when the registration is destroyed.
    Helpers::InfoObject plugin(0);
    RecordingGroup pluginGroup("Plugin", {{"Crash", 1}});
    pluginGroup.throwOn = 1;
    // The source answers only while the group is being registered, which is what marks the group
    // as belonging to a plugin.
    Actions().SetPluginSource([&plugin]() -> API::IPlugin* { return &plugin; });
    Testing::ActionGroupRegistration pluginHeld(Actions(), pluginGroup);
    // Cleared at once because the lambda refers to a local. The choice below still gets the plugin
    // wording, so the link is made at registration and not when the action runs.
    Actions().SetPluginSource(nullptr);
    ActionMenu pluginMenu;
    pluginMenu.Populate(6, &pluginGroup);
    pluginMenu.RunSelection(ItemId(pluginMenu, 0));
    ASSERT_EQ(3u, boxes.texts.size());
    EXPECT_EQ(L"Error executing plugin action.", boxes.texts.back());
}

// A choice made in a nested menu can arrive at the parent, which must then find the submenu's
// group instead of using its own.
TEST(ActionMenu, ASubmenuItemRunsThroughTheSubmenusGroup)
{
    RecordingGroup top("Top", {{"Top action", 1}});
    RecordingGroup sub("Sub", {{"Sub action", 9}});
    ActionMenu parent;
    parent.Populate(1, &top);
    // Allocated with new because Append hands the submenu to the parent, which deletes it; a local
    // object would be destroyed twice.
    auto* submenu = new ActionMenu();
    // One number serves as the submenu's owner index and as the id of the item that holds it. As
    // an owner it has to fit in 16 bits.
    constexpr int HolderId = 30000;
    submenu->Populate(HolderId, &sub);
    parent.Append(HolderId, "More", submenu);
    const int subItem = ItemId(*submenu, 0);

    parent.RunSelection(subItem);
    EXPECT_EQ(std::vector<int>{9}, sub.executed);
    EXPECT_TRUE(top.executed.empty());
    sub.disabled = {9};
    parent.UpdateItems();
    EXPECT_FALSE(submenu->FindItemByPosition(0)->IsEnabled()) << "refreshed with its own group";
}

// ---- context menu ----------------------------------------------------------------------------

class FakeHost : public API::IMediaHost {
public:
    // Support is fixed at construction and decides which items appear; the enabled set may change
    // later and decides which of them are active.
    explicit FakeHost(std::set<int> supported) : mSupported(std::move(supported)) {}
    // Just counts the call and leaves the caller's list as it was.
    void GetSelection(std::vector<std::wstring>&) override { ++selectionAsked; }
    void Execute(int command) override { executed.push_back(command); }
    bool Supports(int command) override { return mSupported.count(command) != 0; }
    bool GetState(int command) override { return enabled.count(command) != 0; }
    SONVIA_RESERVED_SLOTS

    std::set<int> enabled;
    std::vector<int> executed;
    int selectionAsked = 0;

private:
    std::set<int> mSupported;
};

TEST(ContextMenu, ItemsComeFromWhatTheListSupports)
{
    FakeHost nothing({});
    EXPECT_EQ(0u, ContextMenu(&nothing).GetMenuItemCount());

    // Commands 3, 4 and 5 are supported but add no item, so seven supported commands give four
    // items.
    FakeHost songs({1, 3, 4, 5, 11, 12, 13});
    ContextMenu menu(&songs);
    ASSERT_EQ(4u, menu.GetMenuItemCount());
    // The menu has its own order, 13, 11, 12 and then 1, whatever order the set has.
    const std::vector<std::pair<int, wxString>> expected = {
        {13, "Play"}, {11, "Play Echoverse"}, {12, "Play Song"}, {1, "Delete"}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected[i].first, ItemId(menu, i));
        EXPECT_EQ(expected[i].second, menu.FindItemByPosition(i)->GetItemLabelText());
    }
    // An item added from outside takes part as well: the host does not list 20 as supported, yet
    // its state is asked for and its command is executed.
    menu.Append(20, "Own item");
    songs.enabled = {13, 20};
    menu.UpdateItems();
    EXPECT_TRUE(menu.FindItem(13)->IsEnabled());
    EXPECT_FALSE(menu.FindItem(1)->IsEnabled());
    EXPECT_TRUE(menu.FindItem(20)->IsEnabled());

    // One choice comes as an event and one as a direct call; both must end in Execute with the
    // item's id.
    wxCommandEvent play(wxEVT_MENU, 12);
    menu.ProcessEvent(play);
    menu.RunCommand(20);
    EXPECT_EQ((std::vector<int>{12, 20}), songs.executed);
}

TEST(ContextMenu, TheUploadItemIsAskedForAsTwoAndCarriesThree)
{
    // Command 3 is missing from the set, so the fifth item can only come from the question about
    // 2.
    FakeHost everything({1, 2, 11, 12, 13});
    ContextMenu menu(&everything);
    ASSERT_EQ(5u, menu.GetMenuItemCount());
    EXPECT_EQ(3, ItemId(menu, 4));
    EXPECT_EQ("Upload to My Shared Folder", menu.FindItemByPosition(4)->GetItemLabelText());
    // Enabling 3 alone shows which number the state is asked with; asked as 2, the item would be
    // greyed.
    everything.enabled = {3};
    menu.UpdateItems();
    EXPECT_TRUE(menu.FindItem(3)->IsEnabled());
    menu.RunCommand(3);
    // A count of exactly 1 also shows that building and updating the menu did not ask for the
    // selection.
    EXPECT_EQ(1, everything.selectionAsked) << "the selection is queued for upload first";
    EXPECT_EQ(std::vector<int>{3}, everything.executed);
}

// ---- menu label ------------------------------------------------------------------------------

class WindowTest : public ::testing::Test {
protected:
    // Waits until the frame is really on screen. If that fails, googletest skips the test body but
    // still runs TearDown, which works because the frame is already assigned.
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "menus", wxPoint(0, 0), wxSize(500, 400));
        frame->Show();
        ASSERT_TRUE(RunUntil([this] { return frame->IsShownOnScreen(); }));
    }
    void TearDown() override
    {
        // Destroy only schedules a top-level window for deletion, and that waits for the event
        // loop, so events are run before the next test makes its own frame.
        frame->Destroy();
        Testing::ProcessEvents();
    }
    wxFrame* frame = nullptr;
};

TEST_F(WindowTest, TheMenuLabelIsMadeByNameAndPaintsPlainWhileOpen)
{
    // The class must be registered with wx under exactly this name. An unknown name gives null,
    // which the cast passes on to the assertion below.
    auto* control = wxDynamicCast(wxCreateDynamicObject("MenuControl"), Controls::MenuControl);
    ASSERT_NE(nullptr, control);
    // An object made by name has no window yet; Create supplies it along with the parent, and the
    // frame then deletes the control with itself.
    ASSERT_TRUE(control->Create(frame, 81));
    control->SetText("File");
    int tw = 0;
    int th = 0;
    // Measured through the control so that its own font counts. The expected width is the text
    // plus 10 pixels, while the height gets no extra.
    control->GetTextExtent("File", &tw, &th);
    EXPECT_EQ(wxSize(tw + 10, th), control->GetSize());
    EXPECT_EQ(control->GetSize(), control->GetMinSize());

    RecordingGroup group("File", {{"Open", 1}});
    control->GetMenu().Populate(1, &group);
    const wxBrush brush = UIResources::Get().NavBarBrush;
    control->SetBackgroundBrush(brush);
    wxMenuEvent open(wxEVT_MENU_OPEN, 0, &control->GetMenu());
    control->OnMenuOpen(open);
    EXPECT_EQ(control, Controls::MenuControl::GetOpenControl());
    EXPECT_FALSE(control->GetBackgroundBrush().IsOk()) << "plain while open";
    wxMenuEvent close(wxEVT_MENU_CLOSE, 0, &control->GetMenu());
    control->OnMenuClose(close);
    // The open control is held at class level, so a pointer left behind would outlive the control
    // once the frame is gone.
    EXPECT_EQ(nullptr, Controls::MenuControl::GetOpenControl());
    EXPECT_TRUE(control->GetBackgroundBrush() == brush) << "the bar brush is back";
}

// ---- drag and drop ---------------------------------------------------------------------------

class SongOwner : public SongDropTarget::Owner {
public:
    // The handlers here ignore the suggestion and return Move, Link and Copy in turn, so the
    // result of a delivery tells which one ran.
    wxDragResult OnDropEntries(int, int, const std::vector<PlaylistEntryRecord>& dropped, wxDragResult) override
    {
        entries = dropped;
        ++calls;
        return wxDragMove;
    }
    wxDragResult OnDropSkin(int, int, std::int32_t id, wxDragResult) override
    {
        skin = id;
        ++calls;
        return wxDragLink;
    }
    wxDragResult OnDropFiles(int, int, const wxArrayString& dropped, wxDragResult) override
    {
        files = dropped;
        ++calls;
        return wxDragCopy;
    }
    std::vector<PlaylistEntryRecord> entries;
    std::int32_t skin = 0;
    wxArrayString files;
    // One count for all three kinds of drop; if it is unchanged, no handler was called.
    int calls = 0;
};

// The steps share one target and owner, and the files dropped last are still stored when the
// unknown format arrives, so their order matters.
TEST(DragAndDrop, ASongListTakesEntriesEchoversesAndFiles)
{
    SongOwner owner;
    SongDropTarget target(&owner);
    wxDataObjectCompositeEx* composite = target.GetComposite();
    EXPECT_EQ(PlaylistEntryDataObject::Format(), composite->GetPreferredFormat(wxDataObject::Set));

    const std::vector<PlaylistEntryRecord> records = {{11, 3}, {12, 0}, {40, 7}};
    const std::vector<unsigned char> bytes = WritePlaylistEntryRecords(records);
    // Three records of 8 bytes make 24.
    ASSERT_EQ(24u, bytes.size());
    ASSERT_TRUE(composite->SetData(PlaylistEntryDataObject::Format(), bytes.size(), bytes.data()));
    EXPECT_EQ(wxDragMove, target.DeliverData(5, 6, wxDragCopy));
    EXPECT_EQ(records, owner.entries) << "three pairs in the dragged order";

    // The skin payload is the bare 32-bit id, 4 bytes with nothing around it.
    const std::int32_t id = 77;
    ASSERT_TRUE(composite->SetData(SkinDataObject::Format(), sizeof id, &id));
    EXPECT_EQ(wxDragLink, target.DeliverData(5, 6, wxDragCopy));
    EXPECT_EQ(77, owner.skin);

    // A list of file addresses, one per line and ended by CR LF; the scheme has to go, and %20 has
    // to become a space.
    const char uris[] = "file:///music/one.mp3\r\nfile:///music/two%20songs.flac\r\n";
    // The array also holds the literal's closing NUL, and the 1 taken off keeps it out of the
    // data.
    ASSERT_TRUE(composite->SetData(wxDataFormat(wxDF_FILENAME), sizeof uris - 1, uris));
    EXPECT_EQ(wxDragCopy, target.DeliverData(5, 6, wxDragMove));
    ASSERT_EQ(2u, owner.files.size());
    EXPECT_EQ("/music/one.mp3", owner.files[0]);
    EXPECT_EQ("/music/two songs.flac", owner.files[1]);

    const int calls = owner.calls;
    const char other[] = "something";
    // Refusing the format must also clear the received object, or the next delivery would take the
    // stored files for a new drop.
    EXPECT_FALSE(composite->SetData(wxDataFormat("OTHER_FORMAT"), sizeof other, other));
    EXPECT_EQ(nullptr, composite->GetReceivedObject());
    EXPECT_EQ(wxDragCopy, target.DeliverData(5, 6, wxDragCopy)) << "unknown data: the suggested result";
    EXPECT_EQ(calls, owner.calls) << "and no owner call, not even with the earlier drop's files";

    // OnData has to fetch the data first, and no drag is running, so the answer is None;
    // DeliverData starts from what the composite already holds.
    EXPECT_EQ(wxDragNone, target.OnData(5, 6, wxDragCopy)) << "no data to be had";
    EXPECT_EQ(calls, owner.calls);
    EXPECT_EQ(wxDragCopy, target.OnDragOver(5, 6, wxDragCopy));
}

class PlaylistOwner : public PlaylistDropTarget::Owner {
public:
    // The limit itself is still accepted: y = 100 keeps the suggestion, and y = 101 gives None.
    wxDragResult OnDragOver(int, int y, wxDragResult suggested) override { return y > 100 ? wxDragNone : suggested; }
    void OnDragLeave() override { ++leaves; }
    wxDragResult OnDropEntries(int, int, const std::vector<PlaylistEntryRecord>& dropped, wxDragResult suggested) override
    {
        entries = dropped;
        return suggested;
    }
    wxDragResult OnDropFiles(int, int, const wxArrayString&, wxDragResult) override { return wxDragNone; }
    std::vector<PlaylistEntryRecord> entries;
    int leaves = 0;
};

TEST(DragAndDrop, APlaylistListAsksItsOwnerWhileThePointerMoves)
{
    PlaylistOwner owner;
    PlaylistDropTarget target(&owner);
    // With y = 10 inside the owner's limit the suggestion comes back unchanged; 150 lies past it.
    EXPECT_EQ(wxDragCopy, target.OnEnter(5, 10, wxDragCopy));
    EXPECT_EQ(wxDragNone, target.OnDragOver(5, 150, wxDragCopy)) << "a playlist that takes no drops";
    target.OnLeave();
    EXPECT_EQ(1, owner.leaves);

    // A partial record at the end is not read.
    std::vector<unsigned char> bytes = WritePlaylistEntryRecords({{1, 2}, {3, 4}});
    // Two records take 16 bytes; 12 leave {1, 2} whole and cut {3, 4} after its first number.
    bytes.resize(12);
    ASSERT_TRUE(target.GetComposite()->SetData(PlaylistEntryDataObject::Format(), bytes.size(), bytes.data()));
    EXPECT_EQ(wxDragMove, target.DeliverData(5, 10, wxDragMove));
    EXPECT_EQ((std::vector<PlaylistEntryRecord>{{1, 2}}), owner.entries);
    EXPECT_EQ(wxDragNone, target.OnData(5, 10, wxDragMove));
}

// ---- share dialog ----------------------------------------------------------------------------

class LoggedIn : public Net::ICookieSource {
public:
    // Only the user name has a value. Its 250 characters exceed the dialog's 200, which makes the
    // cut visible.
    std::wstring GetCookieValue(const std::wstring&, const std::wstring& name) override
    {
        return name == Net::LoginCookies::UserNameCookie() ? std::wstring(250, L'm') : std::wstring();
    }
};

TEST_F(WindowTest, TheShareDialogDescribesThePlaylist)
{
    LoggedIn cookies;
    // The source is a local object, set just for the constructor. The author name read later still
    // matches, so the dialog takes it while being built.
    Net::LoginCookies::SetSource(&cookies);
    auto* dialog = new SharePlaylistDialog(frame, 10000, "Share Playlist");
    Net::LoginCookies::SetSource(nullptr);

    EXPECT_EQ("Share Playlist", dialog->GetTitle());
    EXPECT_EQ("Alternative", dialog->GetGenre());
    EXPECT_EQ(wxString(200, 'm'), dialog->GetAuthorName()) << "the login name, at most 200 characters";
    // The width is checked again after the genre changes, because showing or hiding the extra
    // field can resize the dialog and 250 must remain its lower bound.
    EXPECT_GE(dialog->GetSize().GetWidth(), 250);
    EXPECT_GE(dialog->GetMinSize().GetWidth(), 250);
    dialog->SetPlaylistName("Road Trip");
    EXPECT_EQ("Road Trip", dialog->GetPlaylistName());
    EXPECT_EQ("", dialog->GetDescription());
    EXPECT_EQ(23u, dialog->GetGenreBox()->GetCount());

    auto choose = [dialog](const wxString& genre) {
        wxComboBox* box = dialog->GetGenreBox();
        // Choosing from code sends no event in wx, which is why one is built and sent below. The
        // text must be among the entries, since FindString otherwise gives wxNOT_FOUND and the
        // selection is cleared.
        box->SetSelection(box->FindString(genre));
        wxCommandEvent chosen(wxEVT_COMBOBOX, box->GetId());
        chosen.SetEventObject(box);
        chosen.SetString(genre);
        box->GetEventHandler()->ProcessEvent(chosen);
    };
    dialog->Show();
    choose("Other...");
    EXPECT_TRUE(dialog->GetOtherGenreField()->IsShown());
    // ChangeValue sends no text event, so GetGenre has to read the field when asked.
    dialog->GetOtherGenreField()->ChangeValue("Krautrock");
    EXPECT_EQ("Krautrock", dialog->GetGenre());
    EXPECT_GE(dialog->GetSize().GetWidth(), 250);
    Testing::ProcessEvents();
    EXPECT_TRUE(Testing::SaveScreenshot(dialog, "toolkit_share_playlist.png"));

    choose("Jazz");
    EXPECT_FALSE(dialog->GetOtherGenreField()->IsShown());
    EXPECT_EQ("Jazz", dialog->GetGenre()) << "although the typed genre stays in the hidden field";
    EXPECT_EQ("Krautrock", dialog->GetOtherGenreField()->GetValue());
    EXPECT_GE(dialog->GetSize().GetWidth(), 250);
    dialog->Destroy();
}

}  // namespace
