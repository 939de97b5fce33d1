#pragma once

#include "api/IBrowserTask.h"

#include <string>
#include <vector>

namespace Sonvia::Testing {

// A browser task with no view of its own that remembers every address it was
// asked to show and how often it was shown; tests register it as the home
// task (id 0) that pages and panels send their addresses to.
class RecordingBrowserTask : public API::IBrowserTask {
public:
    explicit RecordingBrowserTask(int hostTaskId = 0) : mHostTaskId(hostTaskId) {}

    bool CanShow() override { return true; }
    bool IsMainTask() override { return true; }
    void GetInfo(API::IInfo*) override {}
    int GetId() override { return 0; }
    int GetSearchKind() override { return 0; }
    API::IComponent* GetComponent() override { return nullptr; }
    API::ISearcheable* GetSearcheable() override { return nullptr; }
    API::INavigateable* GetNavigateable() override { return nullptr; }
    wxWindow* GetView(wxWindow*) override { return nullptr; }
    void OnShown() override { ++shown; }
    void OnHidden() override {}
    void ReservedHook() override {}
    bool IsEmbedded() override { return false; }
    void EmbedView(wxWindow*, int, bool) override {}
    const char* GetUrlUtf8() override { return ""; }
    void NavigateUtf8(const char*) override {}
    wxWindow* CreateView(wxWindow*) override { return nullptr; }
    int GetHostTaskId() override { return mHostTaskId; }
    bool UsesHostView() override { return false; }
    std::wstring GetUrl() override { return std::wstring(); }
    void Navigate(const std::wstring& address) override { addresses.push_back(address); }
    bool ReservedFlag() override { return false; }
    SONVIA_RESERVED_SLOTS

    std::vector<std::wstring> addresses;
    int shown = 0;

private:
    int mHostTaskId;
};

}  // namespace Sonvia::Testing
