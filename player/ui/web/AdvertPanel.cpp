/*
 * Filters what a small web panel may load, swaps its page as the skin manager starts and ends a
 * creation, and carries out the Help menu. Initialize points the one shared help group at this
 * panel, registers that group if it is not yet listed, and subscribes to the skin manager; Close
 * or the destructor takes the subscriptions back. A menu command travels from the group to the
 * panel's Execute, which loads a configured page or shows the About box. Links that do not belong
 * to the panel are handed to the task that FindTask(0) returns.
 */
#include "AdvertPanel.h"

#include "BrowserControl.h"
#include "ImageImport.h"
#include "rules/LocalPageAddress.h"
#include "ModalBox.h"

#include "OnlineSettings.h"
#include "SkinManager.h"
#include "api/IBrowserTask.h"
#include "core/CoreImp.h"
#include "helpers/Action.h"
#include "services/ActionManager.h"
#include "services/ConfigurationManagerImpl.h"
#include "services/LogManager.h"
#include "services/TaskManager.h"

#include <algorithm>
#include <cstring>

namespace Sonvia::UI::Panels {
namespace {

// Gives an empty string while there is no configuration manager, so callers need only handle the
// empty case.
std::wstring AppSetting(const std::wstring& key)
{
    Services::ConfigurationManagerImpl* configuration = CoreImp::Get().GetConfiguration();
    return configuration != nullptr ? configuration->GetConfiguration().GetSection(L"appSettings")->Get(key)
                                    : std::wstring();
}

API::Action* HelpTable()
{
    // The last entry marks the end by its text, so a new action must go before it. Ids 0 to 2 are
    // also the indexes into the pages array in Execute.
    static API::Action table[] = {
        API::Action("Getting Started Guide", 0),
        API::Action("Frequently Asked Questions", 1),
        API::Action("Send Feedback", 2),
        API::Action("About SONVIA", AdvertPanel::AboutActionId),
        API::Action("**end**", API::ActionEndId),
    };
    return table;
}

int CountHelpActions()
{
    // Counted on the first call and then kept: with this table the loop stops at n = 4, leaving
    // out the end marker.
    static const int count = [] {
        int n = 0;
        while (std::strcmp(HelpTable()[n].Text(), "**end**") != 0)
            ++n;
        return n;
    }();
    return count;
}

AdvertPanel::AboutBox& TheAboutBox()
{
    // Made on first use, so SetAboutBox works before any panel exists.
    static AdvertPanel::AboutBox box;
    return box;
}

// The menu keeps the groups it was given for the life of the program, while
// a panel may go before it: the menu holds this group, which speaks for the
// advert panel alive (and does nothing without one).
class HelpGroup : public API::IActionGroup {
public:
    static HelpGroup& Get()
    {
        static HelpGroup group;
        return group;
    }
    AdvertPanel* panel = nullptr;

    // The caller's buffer needs room for five bytes: four letters and the closing zero.
    void GetName(char* buffer) override { std::strcpy(buffer, "Help"); }
    int GetCount() override { return CountHelpActions(); }
    API::IAction* GetAction(int index) override
    {
        // Valid indexes are 0 to 3; any other, the end marker's 4 included, gives null.
        return index >= 0 && index < CountHelpActions() ? &HelpTable()[index] : nullptr;
    }
    void Execute(int action) override
    {
        if (panel != nullptr)
            panel->Execute(action);
    }
    bool IsEnabled(int) override { return true; }
    int GetCheckState(int) override { return 0; }
    // Turns an action's id into its table index, for example 5013 into 3, or -1 when no entry
    // before the end marker has the id.
    int FindAction(int id) override
    {
        for (int i = 0; i < CountHelpActions(); ++i) {
            if (HelpTable()[i].GetId() == id)
                return i;
        }
        return -1;
    }
    SONVIA_RESERVED_SLOTS
};

}  // namespace

// Serves both the start and the end event and ignores the arguments; OnCreationChanged asks the
// manager which state holds now.
int AdvertPanel::SkinManager_CreationChangedHandler::Invoke(API::IBase*, API::IEventArgs*)
{
    mOwner->OnCreationChanged();
    return 0;
}

AdvertPanel::AdvertPanel(wxWindow* parent)
    : BrowserPanel(parent, AppSetting(L"AdvertUrl")), CreationChangedHandler(this)
{
    m_allowScrolling = false;
}

AdvertPanel::~AdvertPanel()
{
    // Let go only if the group still points here: a panel initialized later has taken it over and
    // must keep it.
    if (HelpGroup::Get().panel == this)
        HelpGroup::Get().panel = nullptr;
    // Covers a panel destroyed without Close: the handler is a member, so the manager would
    // otherwise keep a pointer to a dead object.
    if (Subscribed) {
        if (Services::SkinManager* skins = CoreImp::Get().GetSkinManager()) {
            skins->CreationStarted.Unsubscribe(&CreationChangedHandler);
            skins->CreationEnded.Unsubscribe(&CreationChangedHandler);
        }
    }
}

void AdvertPanel::Initialize()
{
    // Has to come first, because m_browser is used right after it without a null check.
    BrowserPanel::Initialize();
    // Every load, also a redirect, a script's or the program's own, goes
    // through the filter: only the panel's own pages stay here.
    m_browser->SetNavigated();
    CountHelpActions();
    HelpGroup& group = HelpGroup::Get();
    group.panel = this;
    if (Services::ActionManager* actions = CoreImp::Get().GetActionManager()) {
        const auto& groups = actions->GetGroups();
        // The group is one object for the whole program, so a later panel finds it listed and only
        // replaces the panel pointer.
        if (std::find(groups.begin(), groups.end(), &group) == groups.end())
            actions->RegisterActionGroup(&group);
    }
    // The flag keeps a repeated Initialize from subscribing the same handler twice.
    if (Services::SkinManager* skins = CoreImp::Get().GetSkinManager(); skins != nullptr && !Subscribed) {
        skins->CreationStarted.Subscribe(&CreationChangedHandler);
        skins->CreationEnded.Subscribe(&CreationChangedHandler);
        Subscribed = true;
    }
    Services::LogManager::GetInstance()->LogTrace(L"Initialized Advert Panel");
}

void AdvertPanel::Close()
{
    BrowserPanel::Close();
    if (Services::SkinManager* skins = CoreImp::Get().GetSkinManager(); skins != nullptr && Subscribed) {
        skins->CreationStarted.Unsubscribe(&CreationChangedHandler);
        skins->CreationEnded.Unsubscribe(&CreationChangedHandler);
    }
    // Cleared even when the manager is already gone, so the destructor does not unsubscribe again.
    Subscribed = false;
}

std::wstring AdvertPanel::GetOfflinePageURL()
{
    return LocalPage(L"advert.html");
}

// Returns true to let the load go on in this panel and false when it was stopped or handled
// otherwise. The order of the tests counts: the error page is replaced first, own pages and plain
// scripts pass, the import marker starts an import, and only what is left reaches the home task.
bool AdvertPanel::BeforeNavigate(std::wstring& url)
{
    // The offline page takes the error page's place. Its load comes through this filter too, and
    // IsOwnPage lets it pass.
    if (Web::LocalPageAddress::Is(url, LocalPage(ErrorPage))) {
        if (m_browser != nullptr)
            m_browser->LoadURL(GetOfflinePageURL());
        return false;
    }
    if (IsOwnPage(url))
        return true;
    // Searching back from position 0 tests the prefix only. Scripts that contain one of the two
    // names do not pass here but go on to the steps below.
    if (url.rfind(L"javascript:", 0) == 0 && url.find(L"AddBookmark.external") == std::wstring::npos &&
        url.find(L"sonvia_redirect") == std::wstring::npos)
        return true;
    if (url.find(ImageImport::Marker) != std::wstring::npos) {
        ImageImport::Run(this);
        return false;
    }
    Services::TaskManager* tasks = CoreImp::Get().GetTaskManager();
    API::ITask* home = tasks != nullptr ? tasks->FindTask(0) : nullptr;
    if (home != nullptr) {
        // The task is shown even when the address is then held back because it contains the local
        // error page.
        tasks->SetTaskVisible(home, true, 0);
        if (!Web::LocalPageAddress::Contains(url, LocalPage(ErrorPage))) {
            if (auto* browser = dynamic_cast<API::IBrowserTask*>(home))
                browser->Navigate(url);
        }
    }
    // Also reached without a task manager or home task; the link then simply does nothing.
    return false;
}

bool AdvertPanel::IsOwnPage(const std::wstring& url)
{
    if (url.rfind(L"mailto:", 0) == 0)
        return true;
    // The pages the program itself puts here: while connecting, offline, and the help pages.
    for (const wchar_t* page : {ConnectingPage, NoConnectionPage}) {
        if (Web::LocalPageAddress::Is(url, LocalPage(page)))
            return true;
    }
    if (Web::LocalPageAddress::Is(url, GetOfflinePageURL()))
        return true;
    for (const wchar_t* key : {L"OnlineMediaUrl", L"AdvertUrl", L"GettingStartedUrl", L"FAQUrl", L"FeedbackUrl"}) {
        if (Web::LocalPageAddress::SameText(url, AppSetting(key)))
            return true;
    }
    const std::wstring domain = Net::OnlineSettings::Get(Net::OnlineSettings::ServiceDomain);
    // An empty domain must not match: the search would be for "/info" alone and would keep such
    // pages of any site here.
    return !domain.empty() && url.find(domain + L"/info") != std::wstring::npos;
}

void AdvertPanel::OnCreationChanged()
{
    Services::SkinManager* skins = CoreImp::Get().GetSkinManager();
    // Without a skin manager this counts as not creating, which leads back to the advert.
    const bool creating = skins != nullptr && skins->IsCreating();
    if (creating == Creating)
        return;
    // Stored before the page is chosen, so the state is right even if nothing loads. Only a start
    // while the service is unreachable loads nothing; an end navigates to the advert in any state.
    Creating = creating;
    // Not known yet: the page waits for the answer on a local page.
    if (GetServiceState() != Net::ServiceReachability::State::Unreachable || !creating)
        Navigate(AppSetting(creating ? L"OnlineMediaUrl" : L"AdvertUrl"), true);
}

// This and the next three methods answer from the shared group, so the panel and the menu agree.
// Execute runs the other way, from group to panel, and must not be forwarded back, or the two
// would call each other without end.
void AdvertPanel::GetName(char* buffer)
{
    HelpGroup::Get().GetName(buffer);
}

int AdvertPanel::GetCount()
{
    return HelpGroup::Get().GetCount();
}

API::IAction* AdvertPanel::GetAction(int index)
{
    return HelpGroup::Get().GetAction(index);
}

int AdvertPanel::FindAction(int id)
{
    return HelpGroup::Get().FindAction(id);
}

void AdvertPanel::Execute(int action)
{
    // The order must follow the ids in HelpTable: 0 guide, 1 questions, 2 feedback.
    static const wchar_t* const pages[] = {L"GettingStartedUrl", L"FAQUrl", L"FeedbackUrl"};
    if (action >= 0 && action <= 2) {
        const std::wstring address = AppSetting(pages[action]);
        // A help page without an address has nothing to show; the service's
        // pages are not asked for while it cannot be reached (a load may
        // then wait for a long time before it fails).
        if (!address.empty())
            LoadByReachability(address, GetOfflinePageURL());
        return;
    }
    // The argument is an id, not an index: About sits at index 3 but arrives as 5013. Other
    // numbers are ignored.
    if (action == AboutActionId) {
        if (TheAboutBox())
            TheAboutBox()(this);
        else
            ModalBox::Show(this, "SONVIA", "About SONVIA", wxOK | wxICON_INFORMATION);
    }
}

void AdvertPanel::SetAboutBox(AboutBox box)
{
    // Setting an empty function brings the plain message box back.
    TheAboutBox() = std::move(box);
}

}  // namespace Sonvia::UI::Panels
