#pragma once

#include "IFlashHost.h"

#include <memory>

namespace Sonvia::UI::Controls {

class MovieWebView;

// The scene control's web view in the program: the scene page in WebKit with
// its player and link shim (MovieWebView), made when the control attaches it.
class FlashWebHost : public IFlashHost {
public:
    // withPlayer false: a web view without the scene page's player (the
    // movie player check then finds nothing).
    explicit FlashWebHost(bool withPlayer = true);
    ~FlashWebHost() override;

    static std::unique_ptr<IFlashHost> Create() { return std::make_unique<FlashWebHost>(); }

    void Attach(FlashControl& control) override;
    void Detach() override;
    std::wstring FindMoviePlayer() override;
    void TrustFolder(const std::wstring& folder) override;
    void AllowNextNavigation() override;
    void LoadPage(const std::wstring& path) override;

    MovieWebView* GetView() const { return mView.get(); }

private:
    bool mWithPlayer;
    std::unique_ptr<MovieWebView> mView;
};

}  // namespace Sonvia::UI::Controls
