/*
 * Records loads instead of fetching pages, and builds a page history from them. LoadUrl and
 * Initialize both end in the virtual OnLoaded, where the navigation panel adds the address to its
 * history and has the task bar updated. Back and forward go through LoadUrl too, with mStepping
 * set so that the history stays as it is.
 */
#include "WebViews.h"

#include "core/CoreImp.h"
#include "services/LogManager.h"
#include "services/TaskManager.h"

#include <wx/dcbuffer.h>

namespace Sonvia::UI::Panels::StandIns {

BrowserPanel::BrowserPanel(wxWindow* parent, const wxString& startAddress, int)
    : BasePanel(parent), mAddress(startAddress)
{
    SetBackgroundColour(*wxWHITE);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &BrowserPanel::OnPaint, this);
}

void BrowserPanel::Initialize()
{
    BasePanel::Initialize();
    // Done here and not in the constructor, where the virtual call would not reach a derived
    // OnLoaded. The start address enters the history but not mLoaded.
    if (!mAddress.empty())
        OnLoaded(mAddress);
}

void BrowserPanel::Activate()
{
    mActive = true;
}

void BrowserPanel::Deactivate()
{
    mActive = false;
}

void BrowserPanel::LoadUrl(const wxString& address, bool)
{
    mAddress = address;
    mLoaded.push_back(address);
    Services::LogManager::GetInstance()->LogTrace(L"Web view stand-in would load " + address.ToStdWstring());
    OnLoaded(address);
    Refresh();
}

void BrowserPanel::RunScript(const wxString& script)
{
    mScripts.push_back(script);
    Services::LogManager::GetInstance()->LogTrace(L"Web view stand-in would run " + script.ToStdWstring());
}

wxImage BrowserPanel::LoadSiteIcon(const wxString&, const wxString&)
{
    return wxImage();
}

void BrowserPanel::OnLoaded(const wxString&) {}

void BrowserPanel::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetFont(GetFont());
    dc.SetTextForeground(*wxBLACK);
    dc.DrawText(mAddress, 10, 10);
}

NavigationPanel::NavigationPanel(wxWindow* parent, const wxString& startAddress, int flags)
    : BrowserPanel(parent, startAddress, flags)
{
}

bool NavigationPanel::CanGoBack()
{
    return mPosition > 0;
}

bool NavigationPanel::CanGoForward()
{
    return mPosition + 1 < mHistory.size();
}

void NavigationPanel::GoBack()
{
    if (CanGoBack())
        ShowEntry(mPosition - 1);
}

void NavigationPanel::GoForward()
{
    if (CanGoForward())
        ShowEntry(mPosition + 1);
}

void NavigationPanel::ShowEntry(size_t position)
{
    // Without the flag, OnLoaded would take the step for a new page and cut off the entries ahead.
    mStepping = true;
    mPosition = position;
    LoadUrl(mHistory[position], true);
    mStepping = false;
}

void NavigationPanel::OnLoaded(const wxString& address)
{
    if (!mStepping) {
        // A new page drops the forward entries: with A, B, C at position 0, loading D leaves A, D
        // at position 1. An empty history is skipped, as resizing it to 1 would add a blank entry.
        if (!mHistory.empty())
            mHistory.resize(mPosition + 1);
        mHistory.push_back(address);
        mPosition = mHistory.size() - 1;
    }
    // The task bar follows the page history.
    if (Services::TaskManager* tasks = CoreImp::Get().GetTaskManager())
        tasks->FireTaskUpdated();
}

}  // namespace Sonvia::UI::Panels::StandIns
