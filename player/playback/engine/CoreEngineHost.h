#pragma once

#include "engine/EngineHost.h"

#include <functional>
#include <string>

namespace Sonvia {
class CoreImp;
}

namespace Sonvia::Services {

// The engine service's host in the program: the core object's folders,
// settings, status and command manager, its playlist manager and its
// Echoverse manager.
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
    void ChoosePlaying() override;
    bool GetCurrentEntry(std::wstring& location, bool& isProtected) override;
    std::wstring FetchRemotePlaylist(const std::wstring& location) override;
    API::IEvent* GetSkinPreLoadEvent() override;
    void ReloadCurrentSkin() override;
    void RunPendingCalls() override;

    // What RunPendingCalls runs, program-wide; by default the core's
    // ProcessPendingEvents, which does nothing while the program exits. The
    // shell gives the GUI's own dispatch of marshalled calls, which must run
    // (or cancel) them also then: the engine service closes after exiting began.
    static void SetPendingCallRunner(std::function<void()> runner);

private:
    CoreImp& mCore;
    // Stands in for the core's collections before they exist.
    PropertyCollection mNoConfiguration{L"configuration"};
    PropertyCollection mNoOptions{L"options"};
};

}  // namespace Sonvia::Services
