/*
 * Adds back and forward navigation to a browser panel by passing calls to its browser control.
 * While there is no control, the queries answer false and the moves do nothing. Changes in either
 * direction's availability are announced through the task manager.
 */
#include "NavigationPanel.h"

#include "BrowserControl.h"

#include "core/CoreImp.h"
#include "services/TaskManager.h"

namespace Sonvia::UI::Panels::StandIns {
namespace {

void TellTheTaskBar()
{
    if (Services::TaskManager* tasks = CoreImp::Get().GetTaskManager())
        tasks->FireTaskUpdated();
}

}  // namespace

NavigationPanel::NavigationPanel(wxWindow* parent, const std::wstring& startAddress)
    : BrowserPanel(parent, startAddress)
{
}

bool NavigationPanel::CanGoBack()
{
    return m_browser != nullptr && m_browser->CanGoBack();
}

bool NavigationPanel::CanGoForward()
{
    return m_browser != nullptr && m_browser->CanGoForward();
}

void NavigationPanel::GoBack()
{
    if (m_browser != nullptr)
        m_browser->GoBack();
}

void NavigationPanel::GoForward()
{
    if (m_browser != nullptr)
        m_browser->GoForward();
}

void NavigationPanel::OnCanGoBackChanged(bool canGoBack)
{
    // The base class handles the change first, so its work is done before the task update goes
    // out.
    BrowserPanel::OnCanGoBackChanged(canGoBack);
    TellTheTaskBar();
}

void NavigationPanel::OnCanGoForwardChanged(bool canGoForward)
{
    BrowserPanel::OnCanGoForwardChanged(canGoForward);
    TellTheTaskBar();
}

}  // namespace Sonvia::UI::Panels::StandIns
