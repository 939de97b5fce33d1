#pragma once

#include "BaseDialog.h"

#include <map>

class wxBoxSizer;
class wxKeyEvent;

namespace Sonvia::UI {
class OptionsPanel;
namespace Controls {
class CustomToolBar;
}
}  // namespace Sonvia::UI

// The options dialog: a row of page buttons over one page at a time, and a
// single OK button. It is made on first use, kept, and only shown and hidden
// after that; it is modeless. OK lets every page hand its choices to the
// services and then saves the options file; Cancel (Escape, the close box)
// lets every page undo what it started and saves nothing.
//
// Pages, by key: 0 Echoverse, 1 Audio, 2 Import, 3 Plugins.
class OptionsDlg : public Sonvia::UI::BaseDialog {
public:
    enum { DialogId = 10000 };
    enum PageKey { SkinPage = 0, AudioPage = 1, ImportPage = 2, PluginPage = 3 };
    static constexpr int MinimumWidth = 450;
    static constexpr int MinimumHeight = 470;

    // Opens the dialog on the page (a key that is no page opens the first),
    // or brings the open one to the front on it. The dialog always belongs
    // to the application's main window when there is one.
    static void ShowOptions(wxWindow* parent, int pageKey);
    // The dialog once made; null before the first ShowOptions and after it
    // went with its parent.
    static OptionsDlg* GetInstance();

    OptionsDlg();
    OptionsDlg(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position, const wxSize& size,
               long style);
    ~OptionsDlg() override;

    void AddPage(Sonvia::UI::OptionsPanel* page);
    void SelectPage(int pageKey);
    void Setup(int initialPageKey);

    int GetCurrentPage() const { return mCurrentPage; }
    int GetPageCount() const { return static_cast<int>(mPages.size()); }
    Sonvia::UI::OptionsPanel* GetPage(int pageKey) const;
    Sonvia::UI::Controls::CustomToolBar* GetPageBar() const { return mPageBar; }

private:
    void CreateControls();
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnPageSelected(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnCloseWindow(wxCloseEvent& event);
    // Every page's OnCancel, then the dialog hides; nothing is saved.
    void CancelAndHide();

    wxBoxSizer* mPageSizer = nullptr;
    Sonvia::UI::Controls::CustomToolBar* mPageBar = nullptr;
    std::map<int, Sonvia::UI::OptionsPanel*> mPages;
    int mCurrentPage = 0;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(OptionsDlg);
    wxDECLARE_EVENT_TABLE();
};
