#pragma once

#include "BasePanel.h"

#include "api/INavigateable.h"

#include <wx/image.h>

#include <string>
#include <vector>

namespace Sonvia::UI::Panels::StandIns {

// Hold the place of the web views (the browser panel and the navigation
// panel) until they are built: each notes the addresses it was asked to
// load and the scripts it was asked to run, and draws the address it would
// show on white. The navigation panel keeps a page history of its loads.
class BrowserPanel : public BasePanel {
public:
    BrowserPanel(wxWindow* parent, const wxString& startAddress, int flags);

    void Initialize() override;
    virtual void Activate();
    virtual void Deactivate();
    virtual void LoadUrl(const wxString& address, bool flag);
    // Notes the script; a web view would run it in the page.
    virtual void RunScript(const wxString& script);

    // A site's icon: none without a web view.
    static wxImage LoadSiteIcon(const wxString& pageAddress, const wxString& iconAddress);

    const std::vector<wxString>& GetLoadedUrls() const { return mLoaded; }
    const std::vector<wxString>& GetScripts() const { return mScripts; }
    const wxString& GetAddress() const { return mAddress; }
    bool IsActive() const { return mActive; }

protected:
    virtual void OnLoaded(const wxString& address);

private:
    void OnPaint(wxPaintEvent& event);

    wxString mAddress;
    std::vector<wxString> mLoaded;
    std::vector<wxString> mScripts;
    bool mActive = false;
};

class NavigationPanel : public BrowserPanel, public API::INavigateable {
public:
    NavigationPanel(wxWindow* parent, const wxString& startAddress, int flags);

    // Whether its "Show Music on This Page" tool may be enabled.
    void SetAllowsFoundMusic(bool allows) { mAllowsFoundMusic = allows; }
    bool AllowsFoundMusic() const { return mAllowsFoundMusic; }

    bool CanGoBack() override;
    bool CanGoForward() override;
    void GoBack() override;
    void GoForward() override;

    SONVIA_RESERVED_SLOTS

protected:
    void OnLoaded(const wxString& address) override;

private:
    void ShowEntry(size_t position);

    std::vector<wxString> mHistory;
    size_t mPosition = 0;
    bool mAllowsFoundMusic = false;
    bool mStepping = false;
};

}  // namespace Sonvia::UI::Panels::StandIns
