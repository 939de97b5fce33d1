/*
 * Lists the Echoverses stored on this machine in a grid and carries out the user's commands on
 * them, from loading and deleting to uploading and mailing. RefreshSkins reads the library anew
 * each time; the skin manager's Saved, Added and Removed events lead back to it through
 * RefreshHandler. Commands come by two ways: mouse, keys and Execute work on the grid's selection,
 * while the action group works on the Echoverse that is loaded. Initialize makes the subscriptions
 * and the layout, and Close takes the subscriptions back. Toggling keeps the panel's own sash
 * moves apart from the user's.
 */
#include "LocalSkinPanel.h"

#include "ContextMenu.h"
#include "CustomToolBar.h"
#include "DragRuns.h"
#include "EmailDialog.h"
#include "GuiThreadWork.h"
#include "LoginDialog.h"
#include "MenuPopups.h"
#include "QuestionDialog.h"
#include "SkinDataObject.h"
#include "SkinViewControl.h"
#include "UIResources.h"

#include "Library.h"
#include "LibrarySession.h"
#include "SkinManager.h"
#include "SyncManager.h"
#include "api/IBrowserTask.h"
#include "core/CoreImp.h"
#include "errors/SkinException.h"
#include "helpers/Action.h"
#include "helpers/RemoteTest.h"
#include "helpers/Utf8Text.h"
#include "manager/PlaylistManager.h"
#include "services/ActionManager.h"
#include "services/ConfigurationManagerImpl.h"
#include "services/StatusManager.h"
#include "services/TaskManager.h"

#include <wx/dcclient.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/sizer.h>
#include <wx/splitter.h>

#include <algorithm>
#include <cstring>

namespace Sonvia::UI::Panels {
namespace {

// Empty when there is no configuration; an address built on it then consists of its path alone.
std::wstring AppSetting(const std::wstring& key)
{
    Services::ConfigurationManagerImpl* configuration = CoreImp::Get().GetConfiguration();
    return configuration != nullptr ? configuration->GetConfiguration().GetSection(L"appSettings")->Get(key)
                                    : std::wstring();
}

// The ids are what the group hands to ExecuteAction and GetState. The row with ActionEndId stops
// the count, so a new row has to go before it.
API::Action* EchoverseTable()
{
    static API::Action table[] = {
        API::Action("Upload", 3),      API::Action("Email", 4), API::Action("View Profile", 6),
        API::Action("**sep**", -2),    API::Action("Set as Default", 8),
        API::Action("**end**", API::ActionEndId),
    };
    return table;
}

// Counted once, on first use: five rows, as the separator counts and the end mark does not.
int CountEchoverseActions()
{
    static const int count = [] {
        int n = 0;
        while (EchoverseTable()[n].GetId() != API::ActionEndId)
            ++n;
        return n;
    }();
    return count;
}

// A single static group that outlives the panels, so the action manager can keep its pointer. The
// panel behind it may change or be missing; without one, Execute does nothing and IsEnabled
// answers false.
class EchoverseGroup : public API::IActionGroup {
public:
    static EchoverseGroup& Get()
    {
        static EchoverseGroup group;
        return group;
    }
    // Not owned. Initialize sets it; Close and the destructor clear it if it still points to their
    // own panel, so closing an old panel does not cut off a newer one.
    LocalSkinPanel* panel = nullptr;

    // The caller's buffer needs room for ten bytes: nine letters and the closing zero.
    void GetName(char* buffer) override { std::strcpy(buffer, "Echoverse"); }
    int GetCount() override { return CountEchoverseActions(); }
    API::IAction* GetAction(int index) override
    {
        return index >= 0 && index < CountEchoverseActions() ? &EchoverseTable()[index] : nullptr;
    }
    void Execute(int action) override
    {
        if (panel != nullptr)
            panel->ExecuteAction(action);
    }
    bool IsEnabled(int action) override { return panel != nullptr && panel->GetState(action); }
    int GetCheckState(int) override { return 0; }
    // Answers the row's index, not its id: id 4 gives 1, and an id without a row gives -1.
    int FindAction(int id) override
    {
        for (int i = 0; i < CountEchoverseActions(); ++i) {
            if (EchoverseTable()[i].GetId() == id)
                return i;
        }
        return -1;
    }
    SONVIA_RESERVED_SLOTS
};

Services::SkinManager* Skins()
{
    return CoreImp::Get().GetSkinManager();
}

Services::SyncManager* Sync()
{
    return CoreImp::Get().GetSyncManager();
}

// A text as one path segment: everything but the unreserved characters
// escaped, as UTF-8.
std::wstring PathSegment(const wxString& text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::wstring out;
    // Read as unsigned bytes, so that c >> 4 stays within 0 to 15 for bytes from 0x80 up. "a/b é"
    // becomes "a%2Fb%20%C3%A9".
    for (unsigned char c : Helpers::ToUtf8(text.ToStdWstring())) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            out += static_cast<wchar_t>(c);
        } else {
            out += L'%';
            out += static_cast<wchar_t>(hex[c >> 4]);
            out += static_cast<wchar_t>(hex[c & 15]);
        }
    }
    return out;
}

}  // namespace

// Refills the grid with the filter last used, so a change in the library does not throw away what
// the user was searching for.
int LocalSkinPanel::RefreshHandler::Invoke(API::IBase*, API::IEventArgs*)
{
    LocalSkinPanel* owner = mOwner;
    if (owner != nullptr) {
        // Added also comes from the upload thread: the grid is refilled on
        // the GUI thread while that thread waits.
        GuiThreadWork::Run([owner] { owner->RefreshSkins(owner->GetLastFilter()); });
    }
    return 0;
}

wxBEGIN_EVENT_TABLE(LocalSkinPanel, BasePanel)
    EVT_LEFT_DCLICK(LocalSkinPanel::OnLeftDoubleClick)
    EVT_LEFT_UP(LocalSkinPanel::OnLeftUp)
    EVT_RIGHT_DOWN(LocalSkinPanel::OnRightDown)
    EVT_MOTION(LocalSkinPanel::OnMotion)
    EVT_SIZE(LocalSkinPanel::OnSize)
    EVT_KEY_UP(LocalSkinPanel::OnKeyUp)
    EVT_MENU(LocalSkinPanel::CollapseToolId, LocalSkinPanel::OnToggleCollapse)
    EVT_MENU(LocalSkinPanel::ViewByToolId, LocalSkinPanel::OnViewBy)
    EVT_MENU_RANGE(LocalSkinPanel::ViewByName, LocalSkinPanel::ViewByStreaming, LocalSkinPanel::OnViewByChoice)
wxEND_EVENT_TABLE()

LocalSkinPanel::LocalSkinPanel(wxWindow* parent) : BasePanel(parent)
{
    // The children are made here but placed in Initialize, once the bar has its tools and its
    // height.
    Menu = new UI::ContextMenu(this);
    Menu->Append(SetDefaultCommand, "Set as Default");
    ToolBar = new Controls::CustomToolBar(this, ToolBarId, wxHORIZONTAL);
    Grid = new Controls::SkinViewControl(this, GridId);
    SetBackgroundColour(*wxWHITE);
    SetForegroundColour(*wxBLACK);
}

LocalSkinPanel::~LocalSkinPanel()
{
    if (EchoverseGroup::Get().panel == this)
        EchoverseGroup::Get().panel = nullptr;
    // Close resets both, so a panel that was closed properly is not closed a second time here.
    if (Subscribed || Menu != nullptr)
        Close();
}

void LocalSkinPanel::Initialize()
{
    CountEchoverseActions();
    EchoverseGroup& group = EchoverseGroup::Get();
    group.panel = this;
    if (Services::ActionManager* actions = CoreImp::Get().GetActionManager()) {
        // The group may still be registered from an earlier panel, so it is looked up first and
        // registered just once.
        const auto& groups = actions->GetGroups();
        if (std::find(groups.begin(), groups.end(), &group) == groups.end())
            actions->RegisterActionGroup(&group);
    }
    // The owners are set before subscribing, because an event may come as soon as the subscription
    // stands and a handler without an owner drops it.
    SaveHandler.mOwner = AddedHandler.mOwner = RemovedHandler.mOwner = this;
    // The flag keeps a second Initialize from subscribing the same handlers twice and tells Close
    // whether there is something to undo.
    if (Services::SkinManager* skins = Skins(); skins != nullptr && !Subscribed) {
        skins->Saved.Subscribe(&SaveHandler);
        skins->Added.Subscribe(&AddedHandler);
        skins->Removed.Subscribe(&RemovedHandler);
        Subscribed = true;
    }
    BasePanel::Initialize();
    BuildToolBar();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* bar = new wxBoxSizer(wxHORIZONTAL);
    bar->Add(ToolBar, 1, wxEXPAND, 0);
    sizer->Add(bar, 0, wxEXPAND, 0);
    sizer->Add(Grid, 1, wxEXPAND, 0);
    SetSizer(sizer);
    // The least height is the bar's alone, so the splitter can shrink the panel until just the bar
    // shows; OnSize takes that height as collapsed. BuildToolBar has to run first, as it sets the
    // bar's height.
    SetMinSize(wxSize(-1, ToolBar->GetMinSize().GetHeight()));
    RefreshSkins(wxString());
}

void LocalSkinPanel::BuildToolBar()
{
    const UIResources& look = UIResources::Get();
    const wxBrush& brush = look.GetBrush(L"column_header_bar.png");
    ToolBar->SetBackgroundBrush(brush);
    // A brush without a height leaves the bar at its own size.
    if (const int height = UIResources::BrushHeight(brush); height > 0) {
        ToolBar->SetSize(wxSize(ToolBar->GetSize().GetWidth(), height));
        ToolBar->SetMinSize(wxSize(-1, height));
    }
    const wxBitmap close = look.GetBitmap(L"skin_close.png");
    // The bar's tile is light: its texts are dark, and "View By" stands
    // beside its image, as the bar is no taller than the tile.
    ToolBar->SetForegroundColour(*wxBLACK);
    ToolBar->SetToolTextPosition(512);
    ToolBar->AddSpacer(5);
    ToolBar->AddLabel(TitleId, "My Echoverses");
    ToolBar->AddSpacer(-1);
    ToolBar->AddTool(CollapseToolId, wxEmptyString, close);
    ToolBar->AddSpacer(-1);
    // Balances the title so that the collapse button stands in the middle.
    wxClientDC dc(ToolBar);
    // Measured in the bar's own font where it has one, since the widths must match the texts as
    // the bar shows them.
    dc.SetFont(ToolBar->GetBarFont().IsOk() ? ToolBar->GetBarFont() : GetFont());
    const int left = dc.GetTextExtent("My Echoverses").GetWidth();
    // With a title 110 wide, "View By" 50 and the image 16, the spacer is 110 - 66 = 44. When the
    // right side is as wide or wider, none is added.
    const int right = dc.GetTextExtent("View By").GetWidth() + (close.IsOk() ? close.GetWidth() : 0);
    if (left - right > 0)
        ToolBar->AddSpacer(left - right);
    ToolBar->AddTool(ViewByToolId, "View By", close);
    ToolBar->AddSpacer(5);
}

// A second call finds Subscribed false and Menu null, so this class's part of it does nothing
// more.
void LocalSkinPanel::Close()
{
    if (Services::SkinManager* skins = Skins(); skins != nullptr && Subscribed) {
        skins->Saved.Unsubscribe(&SaveHandler);
        skins->Added.Unsubscribe(&AddedHandler);
        skins->Removed.Unsubscribe(&RemovedHandler);
    }
    Subscribed = false;
    if (EchoverseGroup::Get().panel == this)
        EchoverseGroup::Get().panel = nullptr;
    BasePanel::Close();
    delete Menu;
    // The null pointer tells OnRightDown and the destructor that the menu is gone.
    Menu = nullptr;
}

// Empties the grid and fills it again from the library, then sorts and lays it out once at the
// end. Indexes into the grid taken before the call no longer hold afterwards. Without a library
// the grid stays empty.
void LocalSkinPanel::RefreshSkins(const wxString& filter, int)
{
    ++RefreshCount;
    // Kept for the refreshes that follow an event or an upload, which have no filter of their own.
    Filter = filter;
    Grid->Clear();
    Services::Library* library = CoreImp::Get().GetLibrary();
    if (library != nullptr) {
        // Declared before the query and so destroyed after it: the rows are read to the end within
        // the session.
        Services::LibrarySession session(*library);
        CppSQLite3Query rows = library->QuerySkins();
        // Matches takes wildcards: the filter "rock" becomes "*rock*" and finds "Hard Rock". A "*"
        // or "?" typed by the user works as a wildcard too.
        const wxString pattern = "*" + filter.Lower() + "*";
        const wxBitmap warning = UIResources::Get().GetBitmap(L"warning.png");
        for (; !rows.eof(); rows.nextRow()) {
            const int id = rows.getIntField(0, 0);
            const wxString name = wxString::FromUTF8(rows.getStringField(1, ""));
            const wxString location = wxString::FromUTF8(rows.getStringField(2, ""));
            const wxString uuid = wxString::FromUTF8(rows.getStringField(3, ""));
            const bool shared = rows.getIntField(4, 0) != 0;
            const bool live = rows.getIntField(5, 0) != 0;
            const wxString author = wxString::FromUTF8(rows.getStringField(7, ""));
            // A row is dropped when neither its name nor its author matches; an empty filter lets
            // both pass untested.
            if (!filter.empty() && !name.Lower().Matches(pattern) && !author.Lower().Matches(pattern))
                continue;
            // Entries whose location is on the web stay out of this list of local ones.
            if (Services::IsWebLocation(location.ToStdWstring()))
                continue;
            wxBitmap thumbnail;
            // Columns count from 0, so the thumbnail in column 9 needs a result of at least ten.
            if (rows.numFields() > 9) {
                try {
                    int length = 0;
                    // The bytes belong to the query's current row and the stream reads them in
                    // place, so the picture is decoded before nextRow.
                    const unsigned char* bytes = rows.fieldIsNull(9) ? nullptr : rows.getBlobField(9, length);
                    if (bytes != nullptr && length > 0) {
                        wxMemoryInputStream stream(bytes, static_cast<size_t>(length));
                        // Silences wxWidgets' own messages about a broken picture until this block
                        // ends.
                        wxLogNull quiet;
                        wxImage image;
                        if (image.LoadFile(stream, wxBITMAP_TYPE_JPEG))
                            thumbnail = wxBitmap(image);
                    }
                } catch (const Exception&) {
                    // An unreadable thumbnail shows the warning picture.
                }
            }
            Grid->AddItem(id, thumbnail.IsOk() ? thumbnail : warning, name, author, location, uuid, shared, live);
        }
    }
    // The rows come in the library's order; this puts back the order the user last chose.
    Grid->Sort(Grid->GetSortMode(), Grid->GetSortFlag());
    Grid->UpdateScrollbar();
    Grid->Refresh();
}

// Where the loaded Echoverse stands in the grid, found by its location. The filter may have left
// it out of the grid, so callers treat a negative index as "not there" and do nothing.
int LocalSkinPanel::CurrentIndex() const
{
    Services::SkinManager* skins = Skins();
    return skins != nullptr ? Grid->FindItemByLocation(skins->GetCurrentLocation()) : -1;
}

void LocalSkinPanel::GetSelection(std::vector<std::wstring>&) {}

bool LocalSkinPanel::Supports(int command)
{
    return command != 2 && command != 6;
}

bool LocalSkinPanel::GetState(int command)
{
    // Uploading (3) is open while the loaded Echoverse is not shared, its profile page (6) once it
    // is, so the two exclude each other. Both are off when it is not in the grid.
    if (command == 3 || command == 6) {
        const int current = CurrentIndex();
        if (current < 0)
            return false;
        const bool shared = Grid->GetItem(current).shared != 0;
        return command == 3 ? !shared : shared;
    }
    // Unlike 3 and 6, this one asks about the selected row: it needs a live Echoverse, as Execute
    // plays its stream.
    if (command == 12) {
        const int selected = Grid->GetValidSelection();
        return selected >= 0 && Grid->GetItem(selected).live != 0;
    }
    return true;
}

// Commands on the selected row; without a valid selection, or with a number not listed here,
// nothing happens.
void LocalSkinPanel::Execute(int command)
{
    const int selected = Grid->GetValidSelection();
    if (selected < 0)
        return;
    const std::wstring location = Grid->GetItem(selected).location.ToStdWstring();
    Services::SkinManager* skins = Skins();
    switch (command) {
    case 1:
        DeleteSkin(selected);
        break;
    case SetDefaultCommand:
        if (skins != nullptr)
            skins->SetDefaultSkin(location);
        break;
    case 11:
        if (skins != nullptr) {
            std::wstring path = location;
            try {
                // Differs from PlaySkin in the last flag alone. A SkinException ends the command
                // without a message, while other exceptions pass on to the caller.
                skins->LoadSkin(path, true, false);
            } catch (const Services::SkinException&) {
            }
        }
        break;
    case 12:
        if (skins != nullptr && Grid->GetItem(selected).live) {
            // The stream's address stands in the package's manifest, not in the grid; without a
            // manifest nothing is played.
            if (auto manifest = skins->ReadPackageManifest(location)) {
                const std::wstring stream = Services::SkinManager::GetStreamLocation(*manifest);
                if (Services::PlaylistManager* playlists = CoreImp::Get().GetPlaylistManager())
                    playlists->PlayWebLocation(stream, L"", L"");
            }
        }
        break;
    case 13:
        PlaySkin(selected);
        break;
    default:
        break;
    }
}

// Commands from the action group. They act on the loaded Echoverse, whatever row is selected, and
// on nothing when the grid does not hold it.
void LocalSkinPanel::ExecuteAction(int id)
{
    const int current = CurrentIndex();
    if (current < 0)
        return;
    switch (id) {
    case 3:
        ShareSkin(current);
        break;
    case 4:
        EmailSkin(current);
        break;
    case 6:
        ShowSkinProfile(current);
        break;
    case SetDefaultCommand:
        if (Services::SkinManager* skins = Skins())
            skins->SetDefaultSkin(Grid->GetItem(current).location.ToStdWstring());
        break;
    default:
        break;
    }
}

void LocalSkinPanel::PlaySkin(int index)
{
    Services::SkinManager* skins = Skins();
    // The index comes from the caller and the grid may have been refilled since, so it is checked
    // against the present count.
    if (skins == nullptr || index < 0 || index >= Grid->GetItemCount())
        return;
    std::wstring path = Grid->GetItem(index).location.ToStdWstring();
    try {
        skins->LoadSkin(path, true, true);
    } catch (const Services::SkinException&) {
    }
}

// Asks first, then takes out the playlist's entries of a live Echoverse, removes the Echoverse and
// finds a replacement if it was the default or the loaded one.
void LocalSkinPanel::DeleteSkin(int index)
{
    Services::SkinManager* skins = Skins();
    if (skins == nullptr || index < 0 || index >= Grid->GetItemCount())
        return;
    // "No" is the default button, so pressing Enter keeps the Echoverse.
    QuestionDialog question(this, "Do you want to delete the Echoverse?", "Delete Echoverse",
                            wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
    if (question.ShowModal() != wxID_YES)
        return;
    // A copy, because the Removed event refills the grid and the index may then mean another row.
    const Controls::SkinViewItem item = Grid->GetItem(index);
    const std::wstring location = item.location.ToStdWstring();
    if (item.live) {
        if (Services::PlaylistManager* playlists = CoreImp::Get().GetPlaylistManager())
            playlists->RemoveStreamingEntries(location);
    }
    // Asked before the removal, which may change what the manager calls current.
    const bool wasCurrent = location == skins->GetCurrentLocation();
    skins->RemoveSkin(location);
    // Must come before the reload below: if the deleted Echoverse was the default, the fallback is
    // read after the new default has been installed.
    if (location == skins->GetDefaultSkin())
        skins->InstallDefaultSkin();
    if (wasCurrent) {
        std::wstring fallback = skins->GetDefaultSkin();
        try {
            skins->LoadSkin(fallback, true, true);
        } catch (const Services::SkinException&) {
        }
    }
}

// Judges by the user name and not by the dialog's result, so a cancelled login and a failed one
// both answer false. A user who is already logged in sees no dialog.
bool LocalSkinPanel::LogIn()
{
    Services::SyncManager* sync = Sync();
    if (sync == nullptr)
        return false;
    if (sync->GetLoginUserName().empty()) {
        LoginDialog dialog(this, AppSetting(L"LoginUrl"));
        dialog.ShowModal();
    }
    return !sync->GetLoginUserName().empty();
}

void LocalSkinPanel::ShareSkin(int index)
{
    // The login comes last in the test, so a bad index does not open the dialog.
    if (index < 0 || index >= Grid->GetItemCount() || !LogIn())
        return;
    const Controls::SkinViewItem item = Grid->GetItem(index);
    Services::Library* library = CoreImp::Get().GetLibrary();
    if (library == nullptr)
        return;
    {
        // The block ends this session before RefreshSkins opens its own.
        Services::LibrarySession session(*library);
        // The author is filled in before the upload is queued, so the upload finds it in place; an
        // author already given is kept.
        if (item.author.empty())
            Skins()->SetAuthorToCurrentUser(item.location.ToStdWstring());
        Sync()->QueueSkinUpload(item.location.ToStdWstring(), false);
    }
    RefreshSkins(Filter);
}

// Mails a link page for the Echoverse. Being offline is checked before the login, so the user gets
// the message and not a login dialog that could not succeed.
void LocalSkinPanel::EmailSkin(int index)
{
    if (index < 0 || index >= Grid->GetItemCount())
        return;
    Services::SyncManager* sync = Sync();
    if (sync == nullptr || !sync->IsOnline()) {
        if (Services::StatusManager* status = CoreImp::Get().GetStatusManager())
            status->ShowMessage(std::wstring(L"An internet connection was not found"));
        return;
    }
    if (!LogIn())
        return;
    const Controls::SkinViewItem item = Grid->GetItem(index);
    Services::Library* library = CoreImp::Get().GetLibrary();
    if (library == nullptr)
        return;
    Services::LibrarySession session(*library);
    if (item.author.empty())
        Skins()->SetAuthorToCurrentUser(item.location.ToStdWstring());
    // The upload is queued before the page opens, as that page names the Echoverse by its uuid.
    sync->QueueSkinUpload(item.location.ToStdWstring(), true);
    EmailDialog dialog(this, ObjectPage(L"EmailUrl", item.uuid));
    dialog.ShowModal();
}

// Setting, then "/S", then the escaped text: "My Song" ends the address with "/SMy%20Song".
std::wstring LocalSkinPanel::ObjectPage(const wchar_t* settingKey, const wxString& text)
{
    return AppSetting(settingKey) + L"/S" + PathSegment(text);
}

// Shows task 0 and sends its browser to the address. The cast gives null when the task is missing
// or has no browser interface, and then no page is opened.
void LocalSkinPanel::OpenInHomeTask(const std::wstring& address)
{
    Services::TaskManager* tasks = CoreImp::Get().GetTaskManager();
    if (tasks == nullptr)
        return;
    tasks->SetTaskVisibleById(0, true, 0);
    if (auto* home = dynamic_cast<API::IBrowserTask*>(tasks->FindTask(0)))
        home->Navigate(address);
}

void LocalSkinPanel::ShowAuthorProfile(int index)
{
    if (index >= 0 && index < Grid->GetItemCount())
        OpenInHomeTask(ObjectPage(L"UserUrl", Grid->GetItem(index).author));
}

void LocalSkinPanel::ShowSkinProfile(int index)
{
    if (index >= 0 && index < Grid->GetItemCount())
        OpenInHomeTask(ObjectPage(L"SkinUrl", Grid->GetItem(index).uuid));
}

void LocalSkinPanel::OnLeftDoubleClick(wxMouseEvent&)
{
    if (Grid->GetValidSelection() >= 0)
        PlaySkin(Grid->GetValidSelection());
}

// The grid's hover flags tell which of the row's spots was under the mouse; the first one set in
// this order wins, and a click elsewhere on the row does nothing here.
void LocalSkinPanel::OnLeftUp(wxMouseEvent&)
{
    const int selected = Grid->GetValidSelection();
    if (selected < 0)
        return;
    if (Grid->DeleteHover)
        DeleteSkin(selected);
    else if (Grid->ShareHover)
        ShareSkin(selected);
    else if (Grid->EmailHover)
        EmailSkin(selected);
    else if (Grid->AuthorHover)
        ShowAuthorProfile(selected);
    else if (Grid->ProfileHover)
        ShowSkinProfile(selected);
}

void LocalSkinPanel::OnRightDown(wxMouseEvent&)
{
    if (Grid->GetValidSelection() < 0 || Menu == nullptr)
        return;
    Menu->UpdateItems();
    PopUpMenu(Grid, *Menu);
}

void LocalSkinPanel::OnMotion(wxMouseEvent& event)
{
    // Movement with the left button down on a valid selection starts the drag, which carries the
    // row's id and no other data of it.
    const int selected = Grid->GetValidSelection();
    if (!event.LeftIsDown() || selected < 0)
        return;
    SkinDataObject data;
    data.SetSkinId(Grid->GetItem(selected).id);
    RunDrag(Grid, data);
}

void LocalSkinPanel::OnKeyUp(wxKeyEvent& event)
{
    // Acts on key up, because a held key repeats its key down and would ask again and again.
    // DeleteSkin still asks before anything is removed.
    const int key = event.GetKeyCode();
    if ((key == WXK_DELETE || key == WXK_NUMPAD_DELETE || key == WXK_BACK) && Grid->GetValidSelection() >= 0)
        DeleteSkin(Grid->GetValidSelection());
}

// Switches between the full panel and the bar alone. When the parent is no splitter, just the
// button's picture and the grid's share of the sizer change.
void LocalSkinPanel::ToggleCollapse()
{
    // Moving the sash resizes the panel at once: that is not the user's drag.
    Toggling = true;
    auto* splitter = dynamic_cast<wxSplitterWindow*>(GetParent());
    wxSizerItem* gridItem = GetSizer() != nullptr ? GetSizer()->GetItem(Grid) : nullptr;
    const UIResources& look = UIResources::Get();
    if (Collapsed == 0) {
        if (splitter != nullptr) {
            // Gravity 1.0 gives a change in the splitter's height to the upper pane, so the
            // collapsed panel below keeps the bar's height; 0.5 on opening shares it between both.
            splitter->SetSashGravity(1.0);
            // Read before the sash moves, as opening the panel goes back to this position.
            SavedSash = splitter->GetSashPosition();
            // Leaves the panel exactly the bar's height: with a client height of 600, a bar of 24,
            // no border and a sash of 5, the sash goes to 571.
            splitter->SetSashPosition(splitter->GetClientSize().GetHeight() - ToolBar->GetSize().GetHeight() -
                                          splitter->GetBorderSize() - splitter->GetSashSize(),
                                      true);
        }
        ToolBar->SetToolBitmap(CollapseToolId, look.GetBitmap(L"skin_open.png"));
        // Without a share of the spare height the grid shrinks to its minimum; opening gives it
        // back its 1.
        if (gridItem != nullptr)
            gridItem->SetProportion(0);
        Collapsed = 1;
    } else {
        if (splitter != nullptr) {
            splitter->SetSashGravity(0.5);
            splitter->SetSashPosition(SavedSash, true);
        }
        ToolBar->SetToolBitmap(CollapseToolId, look.GetBitmap(L"skin_close.png"));
        if (gridItem != nullptr)
            gridItem->SetProportion(1);
        Collapsed = 0;
    }
    Layout();
    // Cleared after Layout, so size events sent during the whole change are ignored by OnSize.
    Toggling = false;
}

void LocalSkinPanel::OnToggleCollapse(wxCommandEvent&)
{
    ToggleCollapse();
}

// Keeps Collapsed in step with the sash when the user drags it: down to the bar's height counts as
// collapsing, away from it as opening.
void LocalSkinPanel::OnSize(wxSizeEvent& event)
{
    auto* splitter = dynamic_cast<wxSplitterWindow*>(GetParent());
    const int height = GetClientSize().GetHeight();
    const int barHeight = ToolBar->GetSize().GetHeight();
    // A bar height of 0 means the bar has no size yet, so heights cannot be compared.
    if (splitter != nullptr && barHeight > 0 && !Toggling) {
        if (height == barHeight && Collapsed == 0) {
            ToggleCollapse();
            // ToggleCollapse has just saved the position the user dragged to, at the very bottom.
            // Half the splitter's height replaces it, or the next opening would show nothing more
            // than the bar.
            SavedSash = splitter->GetClientSize().GetHeight() / 2;
        } else if (height != barHeight && Collapsed != 0) {
            // Saved before the toggle, which moves the sash to SavedSash: the panel stays where
            // the user dragged it.
            SavedSash = splitter->GetSashPosition();
            ToggleCollapse();
        }
    }
    // Passes the event on, so the default handling can still lay out the sizer.
    event.Skip();
}

void LocalSkinPanel::OnViewBy(wxCommandEvent&)
{
    // Rebuilt at each opening, since the arrow moves with the sort mode. Destroy also deletes the
    // item, and the rest move up, so position 0 is right until the menu is empty.
    while (ViewByMenu.GetMenuItemCount() > 0)
        ViewByMenu.Destroy(ViewByMenu.FindItemByPosition(0));
    const char* names[] = {"Name", "Author", "Date", "Streaming"};
    const UIResources& look = UIResources::Get();
    for (int i = 0; i < 4; ++i) {
        // The loop index is both the sort mode and the distance from ViewByName, so the names must
        // keep the order of the modes and of the ids.
        auto* item = new wxMenuItem(&ViewByMenu, ViewByName + i, names[i], wxEmptyString);
        if (i == Grid->GetSortMode())
            item->SetBitmap(look.GetBitmap(Grid->GetSortFlag() == 1 ? L"sort_up.png" : L"sort_down.png"));
        ViewByMenu.Append(item);
    }
    ViewByMenu.UpdateUI();
    PopUpMenu(this, ViewByMenu);
}

void LocalSkinPanel::ChooseViewBy(int id)
{
    const int mode = id - ViewByName;
    // Choosing the present mode again turns the order round, 1 to 0 and 0 to 1; another mode
    // starts with 1.
    const int flag = mode == Grid->GetSortMode() ? (Grid->GetSortFlag() == 1 ? 0 : 1) : 1;
    Grid->Sort(mode, flag);
    Grid->Refresh();
}

void LocalSkinPanel::OnViewByChoice(wxCommandEvent& event)
{
    ChooseViewBy(event.GetId());
}

}  // namespace Sonvia::UI::Panels
