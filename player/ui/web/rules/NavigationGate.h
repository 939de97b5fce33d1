#pragma once

namespace Sonvia::Web {

// Which navigations of a web view its panel gets to decide. A clicked link
// always goes to the panel and from then on every other navigation too
// (redirects, scripts, the program's own loads); before the first click
// those pass unfiltered, as do back and forward steps, form submissions and
// reloads at any time. Right after a page was given a new window, the next
// navigation that would go to the panel is cancelled instead, once.
class NavigationGate {
public:
    // Navigation types as the web view reports them.
    enum Type : int {
        LinkClicked = 1,
        FormSubmitted = 2,
        BackForward = 4,
        Reload = 8,
        FormResubmitted = 16,
        Other = 32,
    };

    enum class Verdict { Unfiltered, Cancelled, AskSite };

    Verdict Decide(int type);
    void NewWindowOpened() { mNewWindow = true; }
    // As if a link had been clicked: from now on every navigation of type
    // "other" goes to the panel too.
    void SetNavigated() { mNavigated = true; }

    bool Navigated() const { return mNavigated; }
    bool NewWindowPending() const { return mNewWindow; }

private:
    bool mNavigated = false;
    bool mNewWindow = false;
};

}  // namespace Sonvia::Web
