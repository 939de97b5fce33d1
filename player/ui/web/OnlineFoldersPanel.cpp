/*
 * Sorts the folders pane's navigations into those that run in place, those that are dropped and
 * those that go to the owning NavigationPanel. BeforeNavigate tests the address in a fixed order
 * and the first match settles it: true lets the view carry on, false means the panel has dealt
 * with the address itself. A folder picked in the dialog reaches the owner by the same Navigate
 * call. Without an owner, other pages open in place and a picked folder is ignored.
 */
#include "OnlineFoldersPanel.h"

#include "BrowserControl.h"
#include "ImageImport.h"
#include "NavigationPanel.h"
#include "OpenDialogs.h"
#include "rules/LocalPageAddress.h"

#include "core/CoreImp.h"
#include "services/ConfigurationManagerImpl.h"
#include "services/PathManager.h"

#include <wx/dirdlg.h>

namespace Sonvia::UI::Panels {
namespace {

std::wstring AppSetting(const std::wstring& key)
{
    Services::ConfigurationManagerImpl* configuration = CoreImp::Get().GetConfiguration();
    return configuration != nullptr ? configuration->GetConfiguration().GetSection(L"appSettings")->Get(key)
                                    : std::wstring();
}

}  // namespace

wxBEGIN_EVENT_TABLE(OnlineFoldersPanel, BrowserPanel)
    EVT_MENU(OnlineFoldersPanel::ChooseMediaFolderId, OnlineFoldersPanel::OnChooseMediaFolderCommand)
wxEND_EVENT_TABLE()

OnlineFoldersPanel::OnlineFoldersPanel(wxWindow* parent) : BrowserPanel(parent, AppSetting(L"OnlineFoldersUrl")) {}

std::wstring OnlineFoldersPanel::GetOfflinePageURL()
{
    return L"about:blank";
}

bool OnlineFoldersPanel::BeforeNavigate(std::wstring& url)
{
    // The error page is swapped for the blank one. about:blank passes a check further down, so the
    // swap does not start over.
    if (Web::LocalPageAddress::Is(url, LocalPage(ErrorPage))) {
        if (m_browser != nullptr)
            m_browser->LoadURL(GetOfflinePageURL());
        return false;
    }
    if (url.rfind(L"mailto:", 0) == 0)
        return true;
    // A script runs in place unless it holds one of these two names; those go on to the checks
    // below like an ordinary address.
    if (url.rfind(L"javascript:", 0) == 0 && url.find(L"AddBookmark.external") == std::wstring::npos &&
        url.find(L"sonvia_redirect") == std::wstring::npos)
        return true;
    if (Web::LocalPageAddress::SameText(url, L"about:blank"))
        return true;
    if (url.find(ImageImport::Marker) != std::wstring::npos) {
        ImageImport::Run(this);
        return false;
    }
    // The comparison with m_url is exact: with an owner set, even an added trailing slash sends
    // the address there.
    if (m_owner == nullptr || url == m_url)
        return true;
    m_owner->Navigate(url, true);
    return false;
}

void OnlineFoldersPanel::OnChooseMediaFolderCommand(wxCommandEvent&)
{
    OnChooseMediaFolder();
}

void OnlineFoldersPanel::OnChooseMediaFolder()
{
    Services::PathManager* paths = CoreImp::Get().GetPathManager();
    const std::wstring start = paths != nullptr ? paths->GetPicturesFolder() + paths->GetSeparator() : std::wstring();
    wxDirDialog dialog(this, "Choose a media directory", start, wxDD_DEFAULT_STYLE | wxDD_NEW_DIR_BUTTON);
    if (OpenDialogs::ShowModal(dialog) == wxID_OK && m_owner != nullptr)
        m_owner->Navigate(dialog.GetPath().ToStdWstring(), true);
}

}  // namespace Sonvia::UI::Panels
