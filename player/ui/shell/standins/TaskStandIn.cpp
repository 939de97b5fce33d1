#include "TaskStandIn.h"

#include "../BasePanel.h"

#include "helpers/Utf8Text.h"
#include "services/LogManager.h"

namespace Sonvia::UI::StandIns {

template <class Face>
void TaskStandInBase<Face>::GetInfo(API::IInfo* info)
{
    if (info != nullptr)
        info->SetName(mName);
}

template <class Face>
API::IComponent* TaskStandInBase<Face>::GetComponent()
{
    return static_cast<BasePanel*>(mView);
}

template <class Face>
wxWindow* TaskStandInBase<Face>::GetView(wxWindow* parent)
{
    return MakeView(parent);
}

template <class Face>
wxWindow* TaskStandInBase<Face>::MakeView(wxWindow* parent)
{
    if (mView == nullptr && parent != nullptr) {
        auto* view = new BasePanel(parent);
        view->SetTaskId(mId);
        view->Hide();
        mView = view;
    }
    return mView;
}

template class TaskStandInBase<API::ITask>;
template class TaskStandInBase<API::IBrowserTask>;

BrowserTaskStandIn::BrowserTaskStandIn(int id, bool mainTask, const char* name, int hostTaskId, std::wstring startAddress)
    : TaskStandInBase(id, mainTask, name), mHostTaskId(hostTaskId), mStartAddress(std::move(startAddress))
{
}

const char* BrowserTaskStandIn::GetUrlUtf8()
{
    mUrlText = Helpers::ToUtf8(GetUrl());
    return mUrlText.c_str();
}

void BrowserTaskStandIn::NavigateUtf8(const char* address)
{
    Navigate(Helpers::FromUtf8(address != nullptr ? address : ""));
}

void BrowserTaskStandIn::Navigate(const std::wstring& address)
{
    mLastAddress = address;
    Services::LogManager::GetInstance()->LogTrace(std::wstring(L"Task ") + std::to_wstring(mId) + L" would show " + address);
}

}  // namespace Sonvia::UI::StandIns
