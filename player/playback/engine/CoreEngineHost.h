#pragma once

#include "engine/EngineHost.h"

#include <functional>

namespace Sonvia {
class CoreImp;
}

namespace Sonvia::Services {

// The engine service's host in the program: the core object's folders,
// settings and status. The playlist and Echoverse managers and the command
// manager answer nothing here until the core holds them.
class CoreEngineHost : public EngineHost {
public:
    explicit CoreEngineHost(CoreImp& core);

    std::wstring GetLogFolder() override;
    std::wstring GetTempFolder() override;
    PropertyCollection& GetConfiguration() override;
    PropertyCollection& GetOptions() override;
    int PushStatus(const std::wstring& text) override;
    void ClearStatus(int index) override;
    void BeginProgress() override;
    void EndProgress() override;
    void ShowMessage(const std::wstring& text) override;
    void RegisterCommandGroup(const std::string& prefix, ICommandGroup& group) override;
    void PlayCurrentEntry(bool withSkin) override;
    bool GetCurrentEntry(std::wstring& location, bool& isProtected) override;
    std::wstring FetchRemotePlaylist(const std::wstring& location) override;
    API::IEvent* GetSkinPreLoadEvent() override;
    void ReloadCurrentSkin() override;
    void RunPendingCalls() override;

    // What RunPendingCalls runs; by default the core's ProcessPendingEvents.
    // The shell gives the GUI's own dispatch, which must also run (or cancel)
    // marshalled calls while the program exits.
    void SetPendingCallRunner(std::function<void()> runner) { mPendingCallRunner = std::move(runner); }

private:
    CoreImp& mCore;
    std::function<void()> mPendingCallRunner;
    // Stands in for the core's collections before they exist.
    PropertyCollection mNoConfiguration{L"configuration"};
    PropertyCollection mNoOptions{L"options"};
};

}  // namespace Sonvia::Services
