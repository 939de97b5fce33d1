/*
 * Keeps one options dialog behind a file-level pointer and swaps its pages in and out of a sizer.
 * Pages must be added before Setup, because the page bar and the first page are built from the
 * page map. A click in the bar and a call of SelectPage both arrive as a menu event at
 * OnPageSelected, which does the swap. OK and cancelling visit all the pages, not just the visible
 * one.
 */
#include "OptionsDlg.h"

#include "AudioOptions.h"
#include "CustomToolBar.h"
#include "ImportOptions.h"
#include "OptionsPanel.h"
#include "PluginOptions.h"
#include "SkinOptions.h"
#include "UIResources.h"

#include "core/CoreImp.h"
#include "services/ConfigurationManagerImpl.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/sizer.h>
#include <wx/statline.h>

#include <algorithm>

using Sonvia::UI::OptionsPanel;
using Sonvia::UI::UIResources;
using Sonvia::UI::Controls::CustomToolBar;

namespace {

OptionsDlg* gOptions = nullptr;

constexpr int BarHeight = 50;

// Falls back to the caller's window when there is no application object or no top window; the
// result is still null if that window is null too.
wxWindow* MainWindowOr(wxWindow* parent)
{
    wxWindow* top = wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
    return top != nullptr ? top : parent;
}

}  // namespace

wxIMPLEMENT_DYNAMIC_CLASS(OptionsDlg, wxDialog);

wxBEGIN_EVENT_TABLE(OptionsDlg, Sonvia::UI::BaseDialog)
    EVT_BUTTON(wxID_OK, OptionsDlg::OnOK)
    EVT_BUTTON(wxID_CANCEL, OptionsDlg::OnCancel)
    EVT_MENU(wxID_ANY, OptionsDlg::OnPageSelected)
    EVT_CHAR_HOOK(OptionsDlg::OnCharHook)
    EVT_CLOSE(OptionsDlg::OnCloseWindow)
wxEND_EVENT_TABLE()

void OptionsDlg::ShowOptions(wxWindow* parent, int pageKey)
{
    if (gOptions == nullptr) {
        auto* dialog = new OptionsDlg(MainWindowOr(parent), DialogId, "Options", wxDefaultPosition,
                                      wxSize(MinimumWidth, MinimumHeight), wxDEFAULT_DIALOG_STYLE);
        // Stored before the pages are made, so GetInstance already finds the dialog while they are
        // being created.
        gOptions = dialog;
        // AddPage numbers the pages in call order, so this order has to match PageKey: the third
        // call gets key 2, which is ImportPage.
        dialog->AddPage(new Sonvia::UI::Panels::SkinOptions(dialog));
        dialog->AddPage(new Sonvia::UI::Panels::AudioOptions(dialog));
        dialog->AddPage(new Sonvia::UI::Panels::ImportOptions(dialog));
        dialog->AddPage(new Sonvia::UI::Panels::PluginOptions(dialog));
        dialog->Setup(pageKey);
    } else {
        gOptions->SelectPage(pageKey);
        if (gOptions->IsShown())
            gOptions->Hide();
    }
    gOptions->Show();
    gOptions->Raise();
}

OptionsDlg* OptionsDlg::GetInstance()
{
    return gOptions;
}

// The dynamic class macro creates objects through this constructor. Such a dialog starts without
// pages, and SelectPage returns at once on it.
OptionsDlg::OptionsDlg()
    : BaseDialog(wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr, wxID_ANY,
                 wxTheApp != nullptr ? wxTheApp->GetAppDisplayName() : wxString())
{
}

OptionsDlg::OptionsDlg(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                       const wxSize& size, long style)
    : BaseDialog(parent, id, title, position, size, style)
{
    // Without a cancel button the toolkit would turn Escape and the close box
    // into OK; both are handled here instead.
    SetEscapeId(wxID_NONE);
}

OptionsDlg::~OptionsDlg()
{
    // An instance made through another route must not clear the pointer to the shared dialog.
    if (gOptions == this)
        gOptions = nullptr;
}

OptionsPanel* OptionsDlg::GetPage(int pageKey) const
{
    const auto found = mPages.find(pageKey);
    return found != mPages.end() ? found->second : nullptr;
}

void OptionsDlg::AddPage(OptionsPanel* page)
{
    // The next key is the current page count, so keys run from 0 without gaps.
    const int key = static_cast<int>(mPages.size());
    page->CreateControls();
    page->SetFont(UIResources::Get().OptionsFont);
    page->Hide();
    mPages[key] = page;
}

void OptionsDlg::Setup(int initialPageKey)
{
    SetExtraStyle(GetExtraStyle() | wxWS_EX_BLOCK_EVENTS);
    CreateControls();
    CentreOnParent(wxBOTH);
    // Selecting every page in turn finds a size that suits them all. Fit may shrink the window, so
    // the larger of each dimension is kept: at 450 by 470, a page that fits in 500 by 400 leaves
    // 500 by 470. Each page's OnPageShown therefore runs here before the requested page is
    // selected.
    for (const auto& [key, page] : mPages) {
        (void)page;
        SelectPage(key);
        const wxSize before = GetSize();
        GetSizer()->Fit(this);
        const wxSize after = GetSize();
        SetSize(std::max(before.x, after.x), std::max(before.y, after.y));
    }
    SelectPage(initialPageKey);
    Layout();
}

void OptionsDlg::CreateControls()
{
    auto* main = new wxBoxSizer(wxVERTICAL);
    SetSizer(main, true);
    auto* top = new wxBoxSizer(wxVERTICAL);
    main->Add(top, 0, wxEXPAND | wxALL, 5);

    const UIResources& look = UIResources::Get();
    mPageBar = new CustomToolBar(this, wxID_ANY, wxHORIZONTAL);
    mPageBar->SetSize(wxSize(mPageBar->GetSize().x, BarHeight));
    mPageBar->SetMinSize(wxSize(-1, BarHeight));
    mPageBar->SetForegroundColour(*wxBLACK);
    mPageBar->SetBackgroundColour(*wxWHITE);
    mPageBar->SetFont(look.OptionsFont);
    mPageBar->SetDefaultBorder(2);
    if (mPageBar->GetSizer() != nullptr)
        mPageBar->AddSpacer(10);
    for (const auto& [key, page] : mPages) {
        // The page key doubles as the tool id, which lets OnPageSelected find the page from the
        // event's id.
        mPageBar->AddTool(key, page->GetTitle(), page->GetIcon(), wxNullBitmap, wxNullBitmap,
                          wxColour(219, 230, 236), wxTheColourDatabase->Find("BLACK"), 12);
        mPageBar->AddSpacer(2);
    }
    if (!mPages.empty())
        mPageBar->SelectTool(mPages.begin()->first);
    top->Add(mPageBar, 1, wxEXPAND);
    top->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND);

    mPageSizer = new wxBoxSizer(wxVERTICAL);
    main->Add(mPageSizer, 1, wxEXPAND, 0);
    if (!mPages.empty()) {
        mCurrentPage = mPages.begin()->first;
        OptionsPanel* first = mPages.begin()->second;
        first->Show();
        // The page is item 0 and the button row follows it; OnPageSelected relies on that order.
        mPageSizer->Add(first, 1, wxEXPAND);
    }

    auto* buttons = new wxBoxSizer(wxVERTICAL);
    mPageSizer->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 5);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(row, 0, wxALIGN_RIGHT);
    row->Add(new wxButton(this, wxID_OK, "OK"), 0, wxALIGN_CENTER_VERTICAL);
}

// An unknown key falls back to the first page. The event is handled before this returns, which
// Setup needs in order to measure the page.
void OptionsDlg::SelectPage(int pageKey)
{
    if (mPages.empty())
        return;
    mCurrentPage = mPages.count(pageKey) != 0 ? pageKey : mPages.begin()->first;
    wxCommandEvent select(wxEVT_MENU, mCurrentPage);
    select.SetEventObject(this);
    ProcessWindowEvent(select);
}

void OptionsDlg::OnPageSelected(wxCommandEvent& event)
{
    const int key = event.GetId();
    // Only the page buttons' ids are pages; anything else is not ours.
    OptionsPanel* page = GetPage(key);
    if (key < 0 || page == nullptr || mPageSizer == nullptr)
        return;
    Freeze();
    if (mPageSizer->GetItemCount() > 0) {
        wxSizerItem* shown = mPageSizer->GetItem(static_cast<size_t>(0));
        // Item 0 is the button sizer when no page is in place, so it is removed only if it really
        // is a page. Detach leaves the window alive for its next turn.
        if (shown != nullptr && shown->IsWindow() && dynamic_cast<OptionsPanel*>(shown->GetWindow()) != nullptr) {
            shown->GetWindow()->Hide();
            mPageSizer->Detach(0);
        }
    }
    // Runs while the page is still out of the sizer, and again when the current page is selected
    // once more.
    page->OnPageShown();
    mPageSizer->Insert(0, page, 1, wxEXPAND);
    page->Show();
    mPageSizer->Layout();
    Layout();
    mCurrentPage = key;
    mPageBar->SelectTool(key);
    Thaw();
}

void OptionsDlg::OnOK(wxCommandEvent& event)
{
    for (const auto& [key, page] : mPages)
        page->OnOK(key == mCurrentPage);
    if (Sonvia::Services::ConfigurationManagerImpl* configuration = Sonvia::CoreImp::Get().GetConfiguration())
        configuration->SaveOptions();
    // Without Skip the toolkit's own OK handling, which closes the dialog, would not run.
    event.Skip();
}

void OptionsDlg::OnCancel(wxCommandEvent&)
{
    CancelAndHide();
}

void OptionsDlg::OnCharHook(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_ESCAPE && !event.HasAnyModifiers()) {
        CancelAndHide();
        return;
    }
    // A key that is not skipped here would not reach the control that has the focus.
    event.Skip();
}

// The event is not skipped and nothing is destroyed, so ShowOptions can show the same window again
// with its pages intact.
void OptionsDlg::OnCloseWindow(wxCloseEvent&)
{
    CancelAndHide();
}

void OptionsDlg::CancelAndHide()
{
    for (const auto& [key, page] : mPages)
        page->OnCancel(key == mCurrentPage);
    // EndModal is valid only inside a modal loop; ShowOptions opens the dialog modeless, where
    // hiding is enough.
    if (IsModal())
        EndModal(wxID_CANCEL);
    else
        Hide();
}
