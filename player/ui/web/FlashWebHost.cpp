/*
 * Forwards the scene control's calls to a MovieWebView that exists only between Attach and Detach;
 * outside that span the calls do nothing and the movie player search returns an empty string.
 */
#include "FlashWebHost.h"

#include "FlashControl.h"
#include "MovieWebView.h"

namespace Sonvia::UI::Controls {

FlashWebHost::FlashWebHost(bool withPlayer) : mWithPlayer(withPlayer) {}

FlashWebHost::~FlashWebHost() = default;

void FlashWebHost::Attach(FlashControl& control)
{
    FlashControl* owner = &control;
    // The view keeps a raw pointer to the control, so Detach must come before the control goes.
    mView = std::make_unique<MovieWebView>(owner, [owner] { return owner->GetLinkPort(); }, mWithPlayer);
}

void FlashWebHost::Detach()
{
    mView.reset();
}

std::wstring FlashWebHost::FindMoviePlayer()
{
    return mView ? mView->FindMoviePlayer() : std::wstring();
}

void FlashWebHost::TrustFolder(const std::wstring& folder)
{
    if (mView)
        mView->TrustFolder(folder);
}

void FlashWebHost::AllowNextNavigation()
{
    if (mView)
        mView->AllowNextNavigation();
}

void FlashWebHost::LoadPage(const std::wstring& path)
{
    if (mView)
        mView->LoadPage(path);
}

}  // namespace Sonvia::UI::Controls
