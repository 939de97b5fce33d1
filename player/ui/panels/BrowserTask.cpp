/*
 * Gives web page tasks their view and turns searches into scripts run in that view. GetView either
 * sends the address to a host task and shares its panel, or makes a panel through the virtual
 * CreateView and keeps it in View. Derived tasks differ mainly in the address, the kind of panel
 * and the button information they supply. Showing, hiding, navigating and searching all work on
 * View and do nothing while it is null.
 */
#include "BrowserTask.h"

#include "SearchProviders.h"
#include "logic/SearchScript.h"
#include "NavigationPanel.h"

#include "BrowserControl.h"
#include "BrowserPanel.h"

#include "WindowHelpers.h"
#include "core/CoreImp.h"
#include "helpers/LogText.h"
#include "helpers/Utf8Text.h"
#include "services/ConfigurationManagerImpl.h"
#include "services/LogManager.h"
#include "services/TaskManager.h"

namespace Sonvia::UI::Panels {
namespace {

std::wstring AppSetting(const wchar_t* key)
{
    Services::ConfigurationManagerImpl* configuration = CoreImp::Get().GetConfiguration();
    return configuration != nullptr ? configuration->GetConfiguration().GetSection(L"appSettings")->Get(key)
                                    : std::wstring();
}

}  // namespace

BrowserTask::BrowserTask() = default;

BrowserTask::~BrowserTask() = default;

API::IComponent* BrowserTask::GetComponent()
{
    return View;
}

wxWindow* BrowserTask::GetView(wxWindow* parent)
{
    if (UsesHostView()) {
        Services::TaskManager* tasks = CoreImp::Get().GetTaskManager();
        API::ITask* host = tasks != nullptr ? tasks->FindTask(GetHostTaskId()) : nullptr;
        auto* browser = dynamic_cast<BrowserTask*>(host);
        // A task that is its own host has no other view to borrow. UrlTask, for instance, has id
        // 5, which is also the default host id.
        if (browser == nullptr || browser == this)
            return nullptr;
        // The host is shown before it navigates, because Navigate does nothing until the host has
        // a view.
        if (tasks->IsTaskVisible(host) == 0)
            tasks->SetTaskVisible(host, true, 0);
        browser->Navigate(GetUrl());
        // From here on this task's calls act on the host's panel, so both tasks drive the same
        // page.
        View = browser->View;
        if (View != nullptr)
            SearchProviders::Fetch(View->GetTaskWorker());
        // Null is the result even when the navigation went through, since the page appears in the
        // host's view.
        return nullptr;
    }
    if (View == nullptr) {
        wxWindow* made = CreateView(parent);
        View = dynamic_cast<BrowserPanel*>(made);
        // An override may make a window that is no BrowserPanel. It is handed back as it is, and
        // View stays null.
        if (View == nullptr)
            return made;
        View->SetTaskId(GetId());
    }
    SearchProviders::Fetch(View->GetTaskWorker());
    return View;
}

void BrowserTask::OnShown()
{
    if (View != nullptr)
        View->Activate();
}

void BrowserTask::OnHidden()
{
    if (View != nullptr)
        View->Deactivate();
}

const char* BrowserTask::GetUrlUtf8()
{
    // The text is kept in a member so that the returned pointer outlives the call; the next call
    // replaces it.
    UrlText = Helpers::ToUtf8(GetUrl());
    return UrlText.c_str();
}

void BrowserTask::NavigateUtf8(const char* address)
{
    Navigate(address != nullptr ? Helpers::FromUtf8(address) : std::wstring());
}

wxWindow* BrowserTask::CreateView(wxWindow* parent)
{
    wxWindow* owner = Helpers::WindowFromNativeControl(parent, nullptr);
    return new BrowserPanel(owner, GetUrl());
}

void BrowserTask::Navigate(const std::wstring& address)
{
    if (View != nullptr)
        View->Navigate(address, true);
}

void BrowserTask::Search(int field, const char* text)
{
    if (View == nullptr)
        return;
    // Only a null text means the start page; an empty string still goes on as a search.
    if (text == nullptr) {
        View->Navigate(GetUrl(), true);
        return;
    }
    const SearchProviders::List& providers = SearchProviders::Get();
    std::wstring urlTemplate;
    // Without providers the field number is ignored. With three providers, fields 0 to 2 search
    // and -1 or 3 does nothing.
    if (providers.empty())
        urlTemplate = AppSetting(L"SearchUrl");
    else if (field >= 0 && static_cast<size_t>(field) < providers.size())
        urlTemplate = providers[static_cast<size_t>(field)]->UrlTemplate;
    else
        return;
    const std::wstring script = BuildSearchScript(urlTemplate, Helpers::FromUtf8(text));
    // An empty script means the template was refused, so the page stays where it is.
    if (script.empty()) {
        Services::LogManager::GetInstance()->LogError(L"A search template that is not a web address was refused: " +
                                                      Helpers::LogQuoted(urlTemplate));
        return;
    }
    if (Controls::BrowserControl* browser = View->GetBrowser())
        browser->RunScript(script);
}

int BrowserTask::GetFieldCount()
{
    return static_cast<int>(SearchProviders::Get().size());
}

void BrowserTask::GetFieldInfo(int field, API::IInfo* info)
{
    const SearchProviders::List& providers = SearchProviders::Get();
    // An unknown field leaves the info object untouched.
    if (info == nullptr || field < 0 || static_cast<size_t>(field) >= providers.size())
        return;
    SearchProvider& provider = *providers[static_cast<size_t>(field)];
    info->SetName(Helpers::ToUtf8(provider.ShortName).c_str());
    info->SetDescription(Helpers::ToUtf8(provider.Description).c_str());
    // An icon of depth 32 with alpha gives 1 and 32; a missing icon gives 0, -1 and a null image.
    info->SetFirstNumber(provider.Icon.IsOk() && provider.Icon.HasAlpha() ? 1 : 0);
    info->SetSecondNumber(provider.Icon.IsOk() ? provider.Icon.GetDepth() : -1);
    // This is the address of the provider's own icon, not of a local copy.
    info->SetImage1(provider.Icon.IsOk() ? &provider.Icon : nullptr);
}

void UrlTask::GetInfo(API::IInfo* info)
{
    if (info != nullptr)
        info->SetName("**Dummy**");
}

void NavigationTask::GetInfo(API::IInfo* info)
{
    if (info != nullptr)
        info->SetName("**Dummy**");
}

API::INavigateable* NavigationTask::GetNavigateable()
{
    // Null until the view is made, because the cast of a null pointer is null.
    return dynamic_cast<NavigationPanel*>(View);
}

wxWindow* NavigationTask::CreateView(wxWindow* parent)
{
    wxWindow* owner = Helpers::WindowFromNativeControl(parent, nullptr);
    auto* view = new NavigationPanel(owner, GetUrl());
    view->SetBookmarksToolEnabled(true);
    return view;
}

void HomeTask::GetInfo(API::IInfo* info)
{
    if (info == nullptr)
        return;
    info->SetName("Web");
    info->SetDescription("Browse the Web");
    info->SetFirstNumber(1);
    info->SetImage1(Icon.IsOk() ? &Icon : nullptr);
    info->SetImage2(PressedIcon.IsOk() ? &PressedIcon : nullptr);
}

std::wstring HomeTask::GetUrl()
{
    return AppSetting(L"HomeUrl");
}

}  // namespace Sonvia::UI::Panels
