#pragma once

#include "api/ITask.h"

#include <wx/bitmap.h>

class wxWindow;

namespace Sonvia::UI::StandIns {

// Holds the place of a built-in task until its own class exists: it can be
// shown, its view is an empty panel, and it has no search fields or page
// history.
template <class Face>
class TaskStandInBase : public Face {
public:
    TaskStandInBase(int id, bool mainTask, const char* name) : mId(id), mMainTask(mainTask), mName(name) {}

    bool CanShow() override { return true; }
    bool IsMainTask() override { return mMainTask; }
    void GetInfo(API::IInfo* info) override;
    int GetId() override { return mId; }
    int GetSearchKind() override { return 0; }
    API::IComponent* GetComponent() override;
    API::ISearcheable* GetSearcheable() override { return nullptr; }
    API::INavigateable* GetNavigateable() override { return nullptr; }
    wxWindow* GetView(wxWindow* parent) override;
    void OnShown() override {}
    void OnHidden() override {}
    void ReservedHook() override {}
    bool IsEmbedded() override { return false; }
    void EmbedView(wxWindow*, int, bool) override {}

    // The task-bar button's pictures.
    void SetImages(const wxBitmap& normal, const wxBitmap& pressed)
    {
        mNormal = normal;
        mPressed = pressed;
    }

    SONVIA_RESERVED_SLOTS

protected:
    wxWindow* MakeView(wxWindow* parent);

    int mId;
    bool mMainTask;
    const char* mName;
    wxWindow* mView = nullptr;
    wxBitmap mNormal;
    wxBitmap mPressed;
};

class TaskStandIn : public TaskStandInBase<API::ITask> {
public:
    using TaskStandInBase::TaskStandInBase;
};

}  // namespace Sonvia::UI::StandIns
