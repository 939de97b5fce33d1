#pragma once

#include "api/IService.h"

#include <string>

namespace Sonvia::StandIns {

// Holds the synchronisation service's place ("Sync Manager") until the real
// one exists: it reads its two addresses and hands out only packages that
// are already local; it downloads nothing.
class SyncManagerStandIn : public API::IService {
public:
    void Initialize() override;
    void Close() override {}
    const char* GetName() override { return "Sync Manager"; }

    // The location itself when it is a local file; empty otherwise.
    std::wstring DownloadSkin(const std::wstring& location, const std::wstring& referrer);

    const std::wstring& GetEventUrl() const { return mEventUrl; }
    const std::wstring& GetUploadUrl() const { return mUploadUrl; }

    SONVIA_RESERVED_SLOTS

private:
    std::wstring mEventUrl;
    std::wstring mUploadUrl;
};

}  // namespace Sonvia::StandIns
