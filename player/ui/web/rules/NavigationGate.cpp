/*
 * Two flags decide the verdict: the one a click sets stays set, and the new-window one is spent
 * only by a navigation that would otherwise reach the panel.
 */
#include "NavigationGate.h"

namespace Sonvia::Web {

NavigationGate::Verdict NavigationGate::Decide(int type)
{
    bool filtered = false;
    if (type == LinkClicked) {
        mNavigated = true;
        filtered = true;
    } else if (type == Other) {
        filtered = mNavigated;
    }
    if (!filtered)
        return Verdict::Unfiltered;
    if (mNewWindow) {
        mNewWindow = false;
        return Verdict::Cancelled;
    }
    return Verdict::AskSite;
}

}  // namespace Sonvia::Web
