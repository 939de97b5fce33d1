#pragma once

#include "SkinManagerHost.h"

namespace Sonvia {

// The Echoverse manager's view of the program, answered by the core's
// synchronisation service and playlist manager. Holds nothing; one
// program-wide instance.
class CoreSkinHost : public Services::SkinManagerHost {
public:
    static CoreSkinHost& Get();

    // Only ever a download: a local source is refused.
    std::wstring FetchSkin(const std::wstring& location, const std::wstring& referrer,
                           Helpers::FetchDone done) override;
    std::wstring GetLoginUserName() override;
    void PlayWebLocation(const std::wstring& stream, const std::wstring& skinLocation,
                         const std::wstring& name) override;
    void PlayCurrentEntryWhenIdle() override;
    void ShowEchoverse() override;
    Services::PlayChoices::Echoverse AskEchoverse() override;
    bool TakeEchoverse(const Services::PlayChoices::Echoverse& echoverse) override;
    bool TakeChoice(unsigned choice) override;
    unsigned GetEchoversesShown() override;
};

}  // namespace Sonvia
