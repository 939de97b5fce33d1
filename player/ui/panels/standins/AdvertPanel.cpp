/*
 * Offers the "Help" actions from a panel that is otherwise empty. Initialize registers the panel
 * as an action group; the group then lists its actions by index, while Execute and FindAction work
 * with action ids. The about action opens a dialog, and a help page request is stored in mPages
 * and written to the trace log.
 */
#include "AdvertPanel.h"

#include "AboutDialog.h"

#include "core/CoreImp.h"
#include "helpers/Action.h"
#include "helpers/FixedText.h"
#include "services/ActionManager.h"
#include "services/ConfigurationManagerImpl.h"
#include "services/LogManager.h"

namespace Sonvia::UI::Panels::StandIns {
namespace {

// Ids 0 to 2 also index the pages array in Execute, so both must keep the same order.
API::Action gActions[] = {
    API::Action("Getting Started Guide", 0),
    API::Action("Frequently Asked Questions", 1),
    API::Action("Send Feedback", 2),
    API::Action("About SONVIA", 5013),
    API::Action("**end**", API::ActionEndId),
};
// Leaves out the end marker, which GetAction and FindAction therefore don't reach; it must change
// along with the table.
constexpr int kCount = 4;

}  // namespace

AdvertPanel::AdvertPanel(wxWindow* parent) : BasePanel(parent)
{
    SetMinSize(wxSize(350, 300));
}

void AdvertPanel::Initialize()
{
    BasePanel::Initialize();
    // Skipped when there is no action manager; the group is then not registered.
    if (Services::ActionManager* actions = CoreImp::Get().GetActionManager())
        actions->RegisterActionGroup(this);
}

void AdvertPanel::GetName(char* buffer)
{
    Helpers::CopyFixedText(buffer, API::ActionTextSize, "Help");
}

int AdvertPanel::GetCount()
{
    return kCount;
}

API::IAction* AdvertPanel::GetAction(int index)
{
    return index >= 0 && index < kCount ? &gActions[index] : nullptr;
}

void AdvertPanel::Execute(int action)
{
    static const wchar_t* const pages[] = {L"GettingStartedUrl", L"FAQUrl", L"FeedbackUrl"};
    if (action == 5013) {
        AboutDialog about;
        about.ShowModal();
    } else if (action >= 0 && action < 3) {
        Services::ConfigurationManagerImpl* configuration = CoreImp::Get().GetConfiguration();
        // Without a configuration the address is empty, but the request is still recorded and
        // logged.
        const std::wstring address =
            configuration != nullptr ? configuration->GetConfiguration().GetSection(L"appSettings")->Get(pages[action])
                                     : std::wstring();
        mPages.push_back(address);
        Services::LogManager::GetInstance()->LogTrace(L"Help page stand-in would load " + address);
    }
}

// Gives the position and not the id: 5013 is found at index 3.
int AdvertPanel::FindAction(int id)
{
    for (int index = 0; index < kCount; ++index) {
        if (gActions[index].GetId() == id)
            return index;
    }
    return -1;
}

}  // namespace Sonvia::UI::Panels::StandIns
