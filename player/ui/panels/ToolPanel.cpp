/*
 * Lays out the main window's top bar and keeps its search box in step with the task shown. The
 * constructor makes the child controls; Initialize builds the sizers, subscribes to the task
 * manager and registers the actions, so until it has run MainSizer is null and the task handlers
 * return early. CurrentTask and SearchField say what is searched: OnTaskVisibleChanged sets both,
 * a choice in the field menu sets the field, and the typing, Return and hint code reads them.
 * While the box has a hint text it counts as holding no user text, which is how the handlers tell
 * a hint from a query.
 */
#include "ToolPanel.h"

#include "PlayBarPanel.h"
#include "logic/SearchHint.h"
#include "InfoPanel.h"
#include "OpenDialogs.h"
#include "OptionsDlg.h"

#include "LabelControl.h"
#include "PictureControl.h"
#include "SearchBoxControl.h"
#include "UIResources.h"

#include "InfoObject.h"
#include "api/ISearcheable.h"
#include "api/ITask.h"
#include "core/CoreImp.h"
#include "events/TaskEventArgs.h"
#include "helpers/Action.h"
#include "helpers/FixedText.h"
#include "helpers/Utf8Text.h"
#include "services/ActionManager.h"
#include "services/LogManager.h"
#include "services/SearchManager.h"
#include "services/TaskManager.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

namespace Sonvia::UI::Panels {
namespace {

// The end entry must stay last, because Initialize counts up to it and gets 4 here. Until that
// count is made gActionCount is 0, so GetAction returns null and FindAction returns -1.
API::Action gActions[] = {
    API::Action("Echoverse Options", 0),
    API::Action("Audio Options", 1),
    API::Action("Import Options", 2),
    API::Action("Preferences", 5019),
    API::Action("**end**", API::ActionEndId),
};
int gActionCount = 0;

Services::TaskManager* Tasks()
{
    return CoreImp::Get().GetTaskManager();
}

// The text needs exactly one integer placeholder, which the id fills.
void Trace(const wchar_t* text, int id)
{
    Services::LogManager::GetInstance()->LogTrace(wxString::Format(text, id).ToStdWstring());
}

// Menu items and the box's hint both take a field's text from here, so the two agree.
wxString FieldTextOf(Helpers::InfoObject& info, int field)
{
    return FieldText(info.GetDescription(), info.GetName(), field);
}

}  // namespace

// Field items get their ids at run time, so EVT_MENU takes any id and OnFieldMenu passes on those
// it did not make.
wxBEGIN_EVENT_TABLE(ToolPanel, BasePanel)
    EVT_TEXT_ENTER(ToolPanel::SearchBoxId, ToolPanel::OnSearch)
    EVT_BUTTON(ToolPanel::SearchRightId, ToolPanel::OnClearSearch)
    EVT_TEXT(ToolPanel::SearchBoxId, ToolPanel::OnSearchTextChanged)
    EVT_MENU(wxID_ANY, ToolPanel::OnFieldMenu)
    EVT_LEFT_DOWN(ToolPanel::OnLeftDown)
wxEND_EVENT_TABLE()

ToolPanel::ToolPanel(wxWindow* parent)
    : BasePanel(parent), mVisibleHandler(this), mModeHandler(this), mUpdatedHandler(this)
{
    const UIResources& look = UIResources::Get();
    PlayBar = new PlayBarPanel(this);
    Info = new InfoPanel(this);
    HintSpacer = new Controls::LabelControl(this, wxID_ANY, wxALIGN_CENTER | wxST_NO_AUTORESIZE);
    HintSpacer->SetFont(look.ToolPanelFont);
    SearchBox = new Controls::SearchBoxControl(this, SearchBoxId);
    SearchBox->SetSizeHints(175, 19);
    SearchLeft = new Controls::PictureControl(this, SearchLeftId);
    SearchLeft->SetBitmap(look.GetBitmap("search_left_mac.png"));
    SearchLeft->SetBackgroundColour(*wxBLACK);
    SearchRight = new Controls::PictureControl(this, SearchRightId);
    SearchRight->SetBitmap(look.GetBitmap("search_right_mac.png"));
    SearchRight->SetBackgroundColour(*wxBLACK);
}

ToolPanel::~ToolPanel()
{
    // The handlers are members of the panel, so none may stay subscribed once it is gone. After
    // Close this does nothing.
    Unsubscribe();
}

void ToolPanel::Initialize()
{
    BasePanel::Initialize();
    MainSizer = new wxBoxSizer(wxHORIZONTAL);
    // InfoColumn and SearchColumn become direct items of MainSizer, so each can be shown or hidden
    // as a whole.
    InfoColumn = new wxBoxSizer(wxVERTICAL);
    SearchColumn = new wxBoxSizer(wxVERTICAL);
    SearchRow = new wxBoxSizer(wxHORIZONTAL);
    HintRow = new wxBoxSizer(wxVERTICAL);

    InfoColumn->Add(Info, 1, wxEXPAND);
    // The box runs from one end image to the other: the field has no frame
    // of its own here, so a gap would show the black behind it.
    SearchRow->Add(SearchLeft, 0, wxALIGN_CENTER_VERTICAL);
    SearchRow->Add(SearchBox, 0, wxALIGN_CENTER_VERTICAL);
    SearchRow->Add(SearchRight, 0, wxALIGN_CENTER_VERTICAL);
    SearchColumn->Add(SearchRow, 0, 0);
    SearchColumn->Add(HintRow, 0, 0);
    HintRow->Add(HintSpacer, 0, 0);

    // (Vertical centring beside wxEXPAND means nothing to a box sizer.)
    MainSizer->Add(10, 10);
    MainSizer->Add(PlayBar, 0, 0);
    MainSizer->Add(20, 20);
    MainSizer->Add(InfoColumn, 1, wxEXPAND);
    MainSizer->Add(20, 20);
    MainSizer->Add(SearchColumn, 0, wxALIGN_CENTER_VERTICAL);
    MainSizer->Add(20, 20);

    PlayBar->Initialize();
    Info->Initialize();
    SetSizer(MainSizer);
    SearchRight->SetCursor(wxCursor(wxCURSOR_HAND));

    if (Services::TaskManager* tasks = Tasks()) {
        tasks->VisibleChanged.Subscribe(&mVisibleHandler);
        tasks->ModeChanged.Subscribe(&mModeHandler);
        tasks->Updated.Subscribe(&mUpdatedHandler);
        // Set only when there was a task manager to subscribe to, so that Unsubscribe undoes just
        // what was done.
        mSubscribed = true;
    }
    // Counted before the group is registered, so the action manager finds the actions whenever it
    // asks. Starting from 0 keeps the count right if this runs again.
    gActionCount = 0;
    while (gActions[gActionCount].GetId() != API::ActionEndId)
        ++gActionCount;
    if (Services::ActionManager* actions = CoreImp::Get().GetActionManager())
        actions->RegisterActionGroup(this);
    Services::LogManager::GetInstance()->LogTrace(L"Initialized Tool Panel");
}

void ToolPanel::Close()
{
    PlayBar->Close();
    Info->Close();
    Unsubscribe();
    BasePanel::Close();
}

void ToolPanel::Unsubscribe()
{
    // Both Close and the destructor come here; the flag lets only the first call through.
    if (!mSubscribed)
        return;
    mSubscribed = false;
    if (Services::TaskManager* tasks = Tasks()) {
        tasks->VisibleChanged.Unsubscribe(&mVisibleHandler);
        tasks->ModeChanged.Unsubscribe(&mModeHandler);
        tasks->Updated.Unsubscribe(&mUpdatedHandler);
    }
}

bool ToolPanel::IsSearchAreaShown() const
{
    return MainSizer != nullptr && MainSizer->IsShown(SearchColumn);
}

bool ToolPanel::IsInfoShown() const
{
    return MainSizer != nullptr && MainSizer->IsShown(InfoColumn);
}

API::ISearcheable* ToolPanel::CurrentSearch() const
{
    // Null before a task with a search has been shown, so callers test the result before using it.
    return CurrentTask != nullptr ? CurrentTask->GetSearcheable() : nullptr;
}

void ToolPanel::OnTaskVisibleChanged(API::IEventArgs* args)
{
    auto* event = dynamic_cast<TaskEventArgs*>(args);
    if (event == nullptr || event->Task == nullptr || MainSizer == nullptr)
        return;
    API::ITask* task = event->Task;
    Trace(L"ToolPanel: handling task visibility change, id=%d", task->GetId());
    // A task without a search hides the whole column. CurrentTask is left alone and goes on naming
    // the last task that had one.
    if (task->GetSearchKind() == 0) {
        if (MainSizer->IsShown(SearchColumn))
            MainSizer->Show(SearchColumn, false);
        MainSizer->Layout();
    } else if (event->Visible != 0) {
        // The box is emptied while CurrentTask and SearchField still name the old task, so a text
        // event raised by this is handled for that task and not for the new one.
        if (CurrentSearch() != nullptr)
            SearchBox->Clear();
        // The field number belongs to the old task's list, so it starts again at 0. This and
        // CurrentTask must be set before the menu and the hint are made, as both read them.
        SearchField = 0;
        CurrentTask = task;
        BuildFieldMenu();
        UpdateSearchHint();
    }
    Trace(L"ToolPanel: done handling task visibility change, id=%d", task->GetId());
}

void ToolPanel::OnTasksUpdated(API::IEventArgs*)
{
    // Making the menu again destroys its items, which must not happen while it is open. OnLeftDown
    // catches up afterwards, with one rebuild however many updates came in.
    if (mFieldMenuShown) {
        mFieldsChanged = true;
        return;
    }
    API::ISearcheable* search = CurrentSearch();
    if (search == nullptr || MainSizer == nullptr)
        return;
    // The list may have become shorter: with field 3 chosen and only 3 fields left (0 to 2), the
    // choice falls back to field 0.
    if (SearchField >= search->GetFieldCount())
        SearchField = 0;
    // Read before anything is rebuilt. A box showing a hint, or an empty one, gives false and gets
    // a fresh hint; a typed query gives true and is left as it is.
    const bool userText = SearchBox->GetHintText().empty() && !SearchBox->GetValue().empty();
    BuildFieldMenu();
    if (!userText)
        UpdateSearchHint();
}

wxString ToolPanel::GetSearchHint()
{
    API::ISearcheable* search = CurrentSearch();
    if (search == nullptr)
        return wxString();
    Helpers::InfoObject info(16);
    // A task with fields is described by the chosen field; one without any falls back to a hint
    // made from the task's own name.
    if (search->GetFieldCount() > 0) {
        search->GetFieldInfo(SearchField, &info);
        return FieldTextOf(info, SearchField);
    }
    CurrentTask->GetInfo(&info);
    return TaskSearchHint(info.GetName());
}

void ToolPanel::UpdateSearchHint()
{
    Services::TaskManager* tasks = Tasks();
    // The code below shows the search column, which mini mode keeps hidden. OnModeChanged calls
    // this again when mini mode ends.
    if (MainSizer == nullptr || (tasks != nullptr && tasks->IsMiniMode()))
        return;
    const wxString hint = GetSearchHint();
    // The spacer gets only a size, no text: it keeps the column at least as wide as the hint. An
    // empty hint leaves the earlier width in place.
    if (!hint.empty())
        HintSpacer->SetMinSize(HintSpacer->GetTextExtent(hint));
    SearchBox->SetHintText(hint);
    if (!MainSizer->IsShown(SearchColumn))
        MainSizer->Show(SearchColumn, true);
    MainSizer->Layout();
}

void ToolPanel::BuildFieldMenu()
{
    // Destroy also deletes an item's submenu. The ids are cleared along with the items, since each
    // id stands for a task and field of the old menu.
    while (FieldMenu.GetMenuItemCount() > 0)
        FieldMenu.Destroy(FieldMenu.FindItemByPosition(0));
    mFieldIds.Clear();
    Services::TaskManager* tasks = Tasks();
    // The menu stays empty here, and OnLeftDown does not open an empty menu.
    if (CurrentTask == nullptr || tasks == nullptr)
        return;
    const int current = CurrentTask->GetId();
    API::ISearcheable* search = CurrentSearch();
    // The current task's own fields come first, but only if there is a choice between at least
    // two. Tasks 0 and 1 are left out because their fields follow below in any case.
    if (current != 0 && current != 1 && search != nullptr && search->GetFieldCount() > 1) {
        AddFields(&FieldMenu, search, current);
        FieldMenu.AppendSeparator();
    }
    API::ITask* library = tasks->FindTask(1);
    API::ITask* web = tasks->FindTask(0);
    AddFields(&FieldMenu, library != nullptr ? library->GetSearcheable() : nullptr, 1);
    FieldMenu.AppendSeparator();
    AddFields(&FieldMenu, web != nullptr ? web->GetSearcheable() : nullptr, 0);

    bool first = true;
    for (API::ITask* task : tasks->GetTasks()) {
        const int id = task->GetId();
        API::ISearcheable* other = task->GetSearcheable();
        // Tasks already listed above are passed over, so no field appears twice. The rest get a
        // submenu each, with one separator before the first.
        if (!task->IsMainTask() || task == CurrentTask || id == 0 || id == 1 || other == nullptr)
            continue;
        if (first)
            FieldMenu.AppendSeparator();
        first = false;
        auto* submenu = new wxMenu();
        AddFields(submenu, other, id);
        Helpers::InfoObject info(16);
        task->GetInfo(&info);
        // (An id the toolkit refuses as a menu id gets one of its own.)
        FieldMenu.Append(id < FieldMenuIds::IdLimit ? id : wxID_ANY, wxString(Helpers::FromUtf8(info.GetName())),
                         submenu);
    }
}

void ToolPanel::AddFields(wxMenu* menu, API::ISearcheable* search, int taskId)
{
    if (search == nullptr)
        return;
    const int count = search->GetFieldCount();
    for (int field = 0; field < count; ++field) {
        // The id encodes task and field for OnFieldMenu to split again. A negative one means no id
        // could be made, and the remaining fields are left out.
        const int id = mFieldIds.Make(taskId, field);
        if (id < 0)
            break;
        Helpers::InfoObject info(16);
        search->GetFieldInfo(field, &info);
        auto* item = new wxMenuItem(menu, id, FieldTextOf(info, field), wxEmptyString, wxITEM_NORMAL);
        const wxBitmap& icon = info.GetOwnImage(0);
        // The picture goes in before the item is appended, as wxMenuItem needs it in that order.
        if (icon.IsOk())
            item->SetBitmap(icon);
        // Building the menu also updates the box: the current field's picture is set here, even if
        // it is not a valid bitmap.
        if (field == SearchField && CurrentTask != nullptr && taskId == CurrentTask->GetId())
            SearchBox->SetBitmap(icon);
        menu->Append(item);
    }
}

void ToolPanel::OnLeftDown(wxMouseEvent& event)
{
    if (event.GetId() == SearchLeftId && FieldMenu.GetMenuItemCount() > 0) {
        // Fields that change while the menu is up change it once it is down.
        mFieldMenuShown = true;
        OpenDialogs::PopUpMenu(*SearchLeft, FieldMenu, 5, SearchLeft->GetSize().GetHeight());
        mFieldMenuShown = false;
        if (mFieldsChanged) {
            // Cleared before the call, with mFieldMenuShown already false, so OnTasksUpdated does
            // the work now instead of putting it off again.
            mFieldsChanged = false;
            OnTasksUpdated(nullptr);
        }
        return;
    }
    event.Skip();
}

void ToolPanel::OnFieldMenu(wxCommandEvent& event)
{
    int task = 0;
    int field = 0;
    // Only the items of the field menu are the panel's.
    if (!mFieldIds.Split(event.GetId(), task, field)) {
        event.Skip();
        return;
    }
    // The picture is copied first, because showing another task below rebuilds the menu and
    // destroys this item.
    wxBitmap icon;
    if (wxMenuItem* item = FieldMenu.FindItem(event.GetId()))
        icon = item->GetBitmap();
    // The user's query is kept across the switch, since OnTaskVisibleChanged clears the box. With
    // "abc" typed for the library and a field of another task chosen, "abc" is put back at the end
    // for the new field.
    const wxString query = SearchBox->GetHintText().empty() ? SearchBox->GetValue() : wxString();
    if (!query.empty())
        SearchBox->Clear();
    if (CurrentTask == nullptr || task != CurrentTask->GetId()) {
        if (Services::TaskManager* tasks = Tasks())
            tasks->SetTaskVisibleById(task, true, 0);
    }
    // Set after the switch, which resets SearchField to 0. CurrentSearch below likewise relies on
    // CurrentTask having changed by now.
    SearchField = field;
    Helpers::InfoObject info(16);
    if (API::ISearcheable* search = CurrentSearch())
        search->GetFieldInfo(SearchField, &info);
    SearchBox->SetFocus();
    if (query.empty()) {
        SearchBox->SetHintText(FieldTextOf(info, SearchField));
    } else {
        // The user's text again (black), whatever the focus did meanwhile.
        SearchBox->SetTextColour(*wxBLACK);
        SearchBox->SetValue(query);
    }
    // Comes last because a switch of task has set the picture of field 0; choosing field 2 must
    // end with the picture of field 2.
    SearchBox->SetBitmap(icon);
}

void ToolPanel::OnSearch(wxCommandEvent&)
{
    if (CurrentSearch() != nullptr) {
        if (Services::SearchManager* search = CoreImp::Get().GetSearchManager())
            search->Search(CurrentTask, SearchField, SearchBox->GetValue().ToStdWstring());
    }
    SearchBox->SetFocus();
}

void ToolPanel::OnSearchTextChanged(wxCommandEvent&)
{
    // Setting the hint below changes the box again; the flag keeps an event from that change from
    // running this handler a second time.
    if (Updating)
        return;
    Updating = true;
    const UIResources& look = UIResources::Get();
    const wxString value = SearchBox->GetValue();
    const bool userText = SearchBox->GetHintText().empty();
    SearchRight->SetBitmap(look.GetBitmap(userText && !value.empty() ? "search_right_clear_mac.png"
                                                                     : "search_right_mac.png"));
    API::ISearcheable* search = CurrentSearch();
    // Only a field that searches while typing gets each change, including the change to an empty
    // text. A hint is never sent as a query.
    if (userText && search != nullptr && search->IsFieldActive(SearchField)) {
        if (Services::SearchManager* searches = CoreImp::Get().GetSearchManager())
            searches->Search(CurrentTask, SearchField, value.ToStdWstring());
    }
    // The hint returns only when the box has lost the focus, so it does not get in the way of
    // someone about to type.
    if (value.empty() && !SearchBox->IsFocused())
        UpdateSearchHint();
    SearchRight->Refresh();
    Updating = false;
}

void ToolPanel::OnClearSearch(wxCommandEvent&)
{
    if (CurrentSearch() == nullptr)
        return;
    SearchBox->Clear();
    SearchBox->SetHintText(GetSearchHint());
}

void ToolPanel::OnModeChanged(API::IEventArgs*)
{
    Services::TaskManager* tasks = Tasks();
    if (tasks == nullptr || MainSizer == nullptr)
        return;
    // UpdateSearchHint asks for the mode again, so the task manager must already report the new
    // one when this event arrives.
    const bool mini = tasks->IsMiniMode();
    Freeze();
    MainSizer->Show(SearchColumn, !mini);
    MainSizer->Show(InfoColumn, !mini);
    if (!mini)
        UpdateSearchHint();
    MainSizer->Layout();
    Thaw();
}

void ToolPanel::GetName(char* buffer)
{
    Helpers::CopyFixedText(buffer, API::ActionTextSize, "Tools");
}

int ToolPanel::GetCount()
{
    return gActionCount;
}

API::IAction* ToolPanel::GetAction(int index)
{
    // Takes a position, not an id; the end entry lies outside the range and yields null.
    return index >= 0 && index < gActionCount ? &gActions[index] : nullptr;
}

// Takes an action's id, not its position: ids 0 to 2 are passed on as the page to open.
void ToolPanel::Execute(int action)
{
    // "Preferences" (5019) opens the audio page.
    ::OptionsDlg::ShowOptions(this, action == 5019 ? ::OptionsDlg::AudioPage : action);
}

int ToolPanel::FindAction(int id)
{
    // Turns an id into the position GetAction expects: 5019 gives 3.
    for (int index = 0; index < gActionCount; ++index) {
        if (gActions[index].GetId() == id)
            return index;
    }
    return -1;
}

}  // namespace Sonvia::UI::Panels
