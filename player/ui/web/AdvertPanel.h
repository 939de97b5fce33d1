#pragma once

#include "BrowserPanel.h"

#include "api/IActionGroup.h"
#include "api/IEventHandler.h"

#include <functional>

namespace Sonvia::UI::Panels {

// The small web panel of the main window: the online service's advert page,
// its online media page while an Echoverse is being made, and the "Help"
// group of the main menu (the guide, the questions and the feedback page
// shown here, the offline page in their place while the service cannot be
// reached, and the About box). Its own filter keeps it on its own pages
// and sends every other link to the home task. GUI thread only.
class AdvertPanel : public BrowserPanel, public API::IActionGroup {
public:
    static constexpr int AboutActionId = 5013;
    using AboutBox = std::function<void(wxWindow* parent)>;

    explicit AdvertPanel(wxWindow* parent);
    ~AdvertPanel() override;

    void Initialize() override;
    void Close() override;
    // "advert.html" in the program's data folder.
    std::wstring GetOfflinePageURL() override;
    bool BeforeNavigate(std::wstring& url) override;
    // The Echoverse manager began or ended making an Echoverse.
    void OnCreationChanged();

    // IActionGroup
    void GetName(char* buffer) override;
    int GetCount() override;
    API::IAction* GetAction(int index) override;
    void Execute(int action) override;
    bool IsEnabled(int) override { return true; }
    int GetCheckState(int) override { return 0; }
    int FindAction(int id) override;

    // What "About SONVIA" shows; the main window sets it.
    static void SetAboutBox(AboutBox box);

    SONVIA_RESERVED_SLOTS

private:
    // Stays in the panel: mail links, the local pages, the advert, online
    // media and help pages, and the service's info pages.
    bool IsOwnPage(const std::wstring& url);

    class SkinManager_CreationChangedHandler : public API::IEventHandler {
    public:
        explicit SkinManager_CreationChangedHandler(AdvertPanel* owner) : mOwner(owner) {}
        int Invoke(API::IBase*, API::IEventArgs*) override;
        SONVIA_RESERVED_SLOTS

    private:
        AdvertPanel* mOwner;
    };

    SkinManager_CreationChangedHandler CreationChangedHandler;
    bool Subscribed = false;
    // Whether an Echoverse was being made when the panel last heard of it: a
    // save ends a making that never began, which changes nothing here.
    bool Creating = false;
};

}  // namespace Sonvia::UI::Panels
