#pragma once

#include <map>
#include <string>
#include <vector>

namespace Sonvia::Web {

// Which navigations of a web view are its page's own (the main frame's):
// only those go to the panel's gate, while a frame inside the page loads in
// place. WebKit asks about every navigation, of the main frame or of a
// frame, before it starts, and tells whose it is only when its response
// comes. Decided before anything is fetched, as the panel's filter takes
// them: a clicked link, a form, a history step or a reload (a frame's link
// included), the program's own load and an address WebKit does not fetch
// itself. Any other navigation of type "other" (a page's or a frame's own
// load, a redirect) is held until its response says whether it is the main
// frame's: a page's own load that the panel refuses has then been asked of
// its server once, and stops what else the page was still loading. An
// "about:" page fetches nothing of anyone's and is never asked about.
class MainFrameNavigations {
public:
    enum class Step { DecideNow, AtResponse, Pass };

    // The program asks the view to load the address (as it hands it over):
    // its navigation is the page's own.
    void OnProgramLoad(const std::wstring& url);
    // A navigation of the type (NavigationGate::Type) to the address is about to start.
    Step OnAction(int type, const std::wstring& url);
    // The response to the address has come: true when it is one held at
    // OnAction and the main frame's, which is now to be decided. A response
    // of the main frame also forgets what the page it replaces still held.
    bool OnResponse(const std::wstring& url, bool mainFrame);

private:
    // Held addresses and how many navigations to each.
    std::map<std::wstring, int> mHeld;
    // The program's loads not yet under way, as comparable addresses
    // (PageAddress::Comparable: WebKit reports them back in its own form).
    std::vector<std::string> mProgramLoads;
};

}  // namespace Sonvia::Web
