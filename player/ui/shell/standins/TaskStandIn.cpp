/*
 * Describes a task by its name and pictures and makes its one view on demand.
 */
#include "TaskStandIn.h"

#include "../BasePanel.h"


namespace Sonvia::UI::StandIns {

template <class Face>
void TaskStandInBase<Face>::GetInfo(API::IInfo* info)
{
    if (info == nullptr)
        return;
    info->SetName(mName);
    info->SetImage1(mNormal.IsOk() ? &mNormal : nullptr);
    info->SetImage2(mPressed.IsOk() ? &mPressed : nullptr);
}

template <class Face>
API::IComponent* TaskStandInBase<Face>::GetComponent()
{
    // The downcast holds because MakeView stores nothing but a BasePanel; null before the first
    // view.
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
    // Later calls return this same view, whatever parent they pass.
    if (mView == nullptr && parent != nullptr) {
        auto* view = new BasePanel(parent);
        view->SetTaskId(mId);
        view->Hide();
        mView = view;
    }
    return mView;
}

// The member bodies are in this source, so another Face needs its own line here.
template class TaskStandInBase<API::ITask>;

}  // namespace Sonvia::UI::StandIns
