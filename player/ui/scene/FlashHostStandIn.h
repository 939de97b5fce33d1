#pragma once

#include "IFlashHost.h"

#include <string>
#include <vector>

namespace Sonvia::UI::Controls {

// Holds the web view's place until the real scene page host exists: it shows
// nothing and records what the control asks of it. The movie player is
// "installed" while playerDescription is not empty.
class FlashHostStandIn : public IFlashHost {
public:
    void Attach(FlashControl& control) override { attached = &control; }
    void Detach() override { attached = nullptr; }
    std::wstring FindMoviePlayer() override { return playerDescription; }
    void TrustFolder(const std::wstring& folder) override { trustedFolders.push_back(folder); }
    void AllowNextNavigation() override { ++allowances; }
    void LoadPage(const std::wstring& path) override { loadedPages.push_back(path); }

    std::wstring playerDescription = L"Sonvia scene page (Flash stand-in)";
    FlashControl* attached = nullptr;
    std::vector<std::wstring> trustedFolders;
    std::vector<std::wstring> loadedPages;
    int allowances = 0;
};

}  // namespace Sonvia::UI::Controls
