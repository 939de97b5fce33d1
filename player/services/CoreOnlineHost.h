#pragma once

#include "IOnlineHost.h"

namespace Sonvia {

// The online services' view of the program, answered by the core's services:
// the path manager's folders, the core's library, the Echoverse manager, the
// status manager and the log. Holds nothing; one program-wide instance.
class CoreOnlineHost : public Services::IOnlineHost {
public:
    static CoreOnlineHost& Get();

    std::wstring GetSkinsFolder() override;
    std::wstring GetVisualFolder() override;
    std::wstring GetMachineDataFolder() override;
    std::wstring GetTempFolder() override;
    void OnFileCopied(const std::wstring& path) override;
    API::ILibrary* GetLibrary() override;
    void AddSkin(const std::wstring& path, const std::wstring& referrer, const Services::SkinPackageInfo* read) override;
    void SetSkinShared(const std::wstring& path, int shared) override;
    std::wstring GetPackageUuid(const std::wstring& path) override;
    std::wstring CheckPackage(const std::wstring& path, PackageKind kind) override;
    PackageChecker GetPackageChecker(PackageKind kind) override;
    int PushStatus(const std::wstring& text) override;
    void ClearStatus(int index) override;
    void BeginProgress() override;
    void EndProgress() override;
    void ShowMessage(const std::wstring& text) override;
    void LogEngineError(const std::wstring& text) override;
    void RunPendingCalls() override;
};

}  // namespace Sonvia
