/*
 * Provides the "Help" action group as an object without a window. Execute either shows the about
 * box or looks up a page's address in the settings and passes it to the callback given at
 * construction, so how a page is displayed is left to the owner.
 */
#include "HelpActions.h"

#include "AboutDialog.h"

#include "core/CoreImp.h"
#include "helpers/Action.h"
#include "helpers/FixedText.h"
#include "services/ConfigurationManagerImpl.h"

namespace Sonvia::UI::Panels::StandIns {
namespace {

API::Action gActions[] = {
    API::Action("Getting Started Guide", 0),
    API::Action("Frequently Asked Questions", 1),
    API::Action("Send Feedback", 2),
    API::Action("About SONVIA", 5013),
    API::Action("**end**", API::ActionEndId),
};
// Counts the real actions without the end marker, and bounds both GetAction and FindAction.
constexpr int kCount = 4;

}  // namespace

HelpActions::HelpActions(PageShower showPage) : mShowPage(std::move(showPage)) {}

void HelpActions::GetName(char* buffer)
{
    Helpers::CopyFixedText(buffer, API::ActionTextSize, "Help");
}

int HelpActions::GetCount()
{
    return kCount;
}

API::IAction* HelpActions::GetAction(int index)
{
    return index >= 0 && index < kCount ? &gActions[index] : nullptr;
}

void HelpActions::Execute(int action)
{
    static const wchar_t* const pages[] = {L"GettingStartedUrl", L"FAQUrl", L"FeedbackUrl"};
    if (action == 5013) {
        AboutDialog about;
        about.ShowModal();
        return;
    }
    // Ids outside 0 to 2 are ignored here, which also keeps the index into pages in range.
    if (action < 0 || action > 2)
        return;
    Services::ConfigurationManagerImpl* configuration = CoreImp::Get().GetConfiguration();
    // Calling an empty std::function would throw, so without a page shower the request is dropped.
    if (configuration != nullptr && mShowPage)
        mShowPage(configuration->GetConfiguration().GetSection(L"appSettings")->Get(pages[action]));
}

int HelpActions::FindAction(int id)
{
    for (int index = 0; index < kCount; ++index) {
        if (gActions[index].GetId() == id)
            return index;
    }
    return -1;
}

}  // namespace Sonvia::UI::Panels::StandIns
