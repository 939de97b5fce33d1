#pragma once

#include "api/IBrowserTask.h"
#include "api/ITask.h"

#include <string>

class wxWindow;

namespace Sonvia::UI::StandIns {

// Holds the place of a built-in task until its own class exists: it can be
// shown, its view is an empty panel, and it has no search fields or page
// history. A browser task also remembers the last address it was sent to.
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

    SONVIA_RESERVED_SLOTS

protected:
    wxWindow* MakeView(wxWindow* parent);

    int mId;
    bool mMainTask;
    const char* mName;
    wxWindow* mView = nullptr;
};

class TaskStandIn : public TaskStandInBase<API::ITask> {
public:
    using TaskStandInBase::TaskStandInBase;
};

class BrowserTaskStandIn : public TaskStandInBase<API::IBrowserTask> {
public:
    BrowserTaskStandIn(int id, bool mainTask, const char* name, int hostTaskId, std::wstring startAddress);

    const char* GetUrlUtf8() override;
    void NavigateUtf8(const char* address) override;
    wxWindow* CreateView(wxWindow* parent) override { return MakeView(parent); }
    int GetHostTaskId() override { return mHostTaskId; }
    bool UsesHostView() override { return false; }
    std::wstring GetUrl() override { return mStartAddress; }
    // Remembered (and logged): there is no web view yet.
    void Navigate(const std::wstring& address) override;
    bool ReservedFlag() override { return false; }

    const std::wstring& GetLastAddress() const { return mLastAddress; }

private:
    int mHostTaskId;
    std::wstring mStartAddress;
    std::wstring mLastAddress;
    std::string mUrlText;
};

}  // namespace Sonvia::UI::StandIns
