#pragma once
// What the web pages' window tests share beyond the library views' world:
// a home task that records where it is sent, and appSettings values set for
// one test.
#include "api/IBrowserTask.h"

#include <map>
#include <string>
#include <vector>

namespace Sonvia::Testing {

// The home task (id 0): remembers every address it was asked to show.
// One for the binary, registered with the task manager at first use (the
// task manager cannot take a task back).
class RecordingHomeTask : public API::IBrowserTask {
public:
    static RecordingHomeTask& Get();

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
    int GetHostTaskId() override { return 0; }
    bool UsesHostView() override { return false; }
    std::wstring GetUrl() override { return std::wstring(); }
    void Navigate(const std::wstring& address) override { addresses.push_back(address); }
    bool ReservedFlag() override { return false; }
    SONVIA_RESERVED_SLOTS

    std::vector<std::wstring> addresses;
    int shown = 0;
};

// Sets "appSettings" values, and puts the old ones back at the end.
class AppSettings {
public:
    AppSettings(std::initializer_list<std::pair<const wchar_t*, std::wstring>> values);
    ~AppSettings();
    void Set(const wchar_t* key, const std::wstring& value);

private:
    std::map<std::wstring, std::wstring> mOld;
};

}  // namespace Sonvia::Testing
