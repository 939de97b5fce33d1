#pragma once

#include "EventHandlerOf.h"
#include "logic/FieldMenuIds.h"

#include "BasePanel.h"

#include "api/IActionGroup.h"

#include <wx/menu.h>

class wxBoxSizer;

namespace Sonvia::API {
class ISearcheable;
class ITask;
}  // namespace Sonvia::API

namespace Sonvia::UI::Controls {
class LabelControl;
class PictureControl;
class SearchBoxControl;
}  // namespace Sonvia::UI::Controls

namespace Sonvia::UI::Panels {

class PlayBarPanel;

// The top bar of the main window: the play bar, the now-playing line and
// the search area (a search box between the field menu's picture and the
// clear picture). The search box works for the task shown now: Return hands
// the query to the search manager, and a field that searches while typing
// (the library's) gets every keystroke. The field menu lists the fields of
// the library, the web providers and other main tasks; choosing a field of
// another task shows that task first. In mini mode only the play bar stays.
//
// It is also the action group "Tools", whose actions open the options at a
// page (5019, "Preferences", opens the audio page).
class ToolPanel : public BasePanel, public API::IActionGroup {
public:
    static constexpr int SearchBoxId = 98;
    static constexpr int SearchLeftId = 99;
    static constexpr int SearchRightId = 100;

    explicit ToolPanel(wxWindow* parent);
    ~ToolPanel() override;

    void Initialize() override;
    // Closes the play bar and the info line, unsubscribes, then the base close.
    void Close() override;

    // IActionGroup "Tools"
    void GetName(char* buffer) override;
    int GetCount() override;
    API::IAction* GetAction(int index) override;
    void Execute(int action) override;
    bool IsEnabled(int) override { return true; }
    int GetCheckState(int) override { return 0; }
    int FindAction(int id) override;

    SONVIA_RESERVED_SLOTS

    void OnTaskVisibleChanged(API::IEventArgs* args);
    void OnModeChanged(API::IEventArgs* args);
    // A task's fields may have changed (the web search providers came in):
    // the field menu is made again, and the hint, unless the user's text is
    // in the box.
    void OnTasksUpdated(API::IEventArgs* args);

    // The grey text of the empty box for the current field.
    wxString GetSearchHint();
    void UpdateSearchHint();
    void BuildFieldMenu();

    PlayBarPanel* GetPlayBar() const { return PlayBar; }
    BasePanel* GetInfo() const { return Info; }
    Controls::SearchBoxControl* GetSearchBox() const { return SearchBox; }
    Controls::PictureControl* GetSearchLeft() const { return SearchLeft; }
    Controls::PictureControl* GetSearchRight() const { return SearchRight; }
    wxMenu& GetFieldMenu() { return FieldMenu; }
    API::ITask* GetCurrentTask() const { return CurrentTask; }
    int GetSearchField() const { return SearchField; }
    bool IsSearchAreaShown() const;
    bool IsInfoShown() const;

private:
    using Task_VisibleChangedHandler = EventHandlerOf<ToolPanel, &ToolPanel::OnTaskVisibleChanged>;
    using Task_ModeChangedHandler = EventHandlerOf<ToolPanel, &ToolPanel::OnModeChanged>;
    using Task_UpdatedHandler = EventHandlerOf<ToolPanel, &ToolPanel::OnTasksUpdated>;

    API::ISearcheable* CurrentSearch() const;
    void AddFields(wxMenu* menu, API::ISearcheable* search, int taskId);
    void Unsubscribe();
    void OnSearch(wxCommandEvent& event);
    void OnClearSearch(wxCommandEvent& event);
    void OnSearchTextChanged(wxCommandEvent& event);
    void OnFieldMenu(wxCommandEvent& event);
    void OnLeftDown(wxMouseEvent& event);

    PlayBarPanel* PlayBar = nullptr;
    BasePanel* Info = nullptr;
    Controls::LabelControl* HintSpacer = nullptr;
    Controls::PictureControl* SearchLeft = nullptr;
    Controls::PictureControl* SearchRight = nullptr;
    API::ITask* CurrentTask = nullptr;
    int SearchField = 0;
    wxBoxSizer* MainSizer = nullptr;
    wxBoxSizer* InfoColumn = nullptr;
    wxBoxSizer* SearchColumn = nullptr;
    wxBoxSizer* SearchRow = nullptr;
    wxBoxSizer* HintRow = nullptr;
    wxMenu FieldMenu;
    FieldMenuIds mFieldIds;
    bool Updating = false;
    Controls::SearchBoxControl* SearchBox = nullptr;
    Task_VisibleChangedHandler mVisibleHandler;
    Task_ModeChangedHandler mModeHandler;
    Task_UpdatedHandler mUpdatedHandler;
    bool mSubscribed = false;
    bool mFieldMenuShown = false;
    bool mFieldsChanged = false;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace Sonvia::UI::Panels
