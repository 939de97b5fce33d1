/*
 * Keeps two records between WebKit's calls: loads the program announced, and addresses waiting for
 * their response. OnProgramLoad has to come before the matching OnAction, which uses its entry up.
 * OnAction counts an address it holds, and OnResponse takes it off again. Announced loads are
 * matched in comparable form, held ones by their exact text.
 */
#include "MainFrameNavigations.h"

#include "NavigationGate.h"
#include "PageAddress.h"

#include "helpers/AsciiCase.h"
#include "helpers/UriText.h"
#include "helpers/Utf8Text.h"

#include <algorithm>
#include <vector>

namespace Sonvia::Web {
namespace {

// Addresses whose load WebKit answers with a response.
bool IsFetched(const std::string& scheme)
{
    return scheme == "http" || scheme == "https" || scheme == "file" || scheme == "data" || scheme == "blob";
}

}  // namespace

void MainFrameNavigations::OnProgramLoad(const std::wstring& url)
{
    mProgramLoads.push_back(PageAddress::Comparable(url));
    // Loads that never started (another came first) are not kept for ever.
    if (mProgramLoads.size() > 8)
        mProgramLoads.erase(mProgramLoads.begin());
}

MainFrameNavigations::Step MainFrameNavigations::OnAction(int type, const std::wstring& url)
{
    if (type != NavigationGate::Other)
        return Step::DecideNow;
    const Helpers::UriParts parts = Helpers::UriParts::Parse(Helpers::ToUtf8(url));
    const std::string scheme = parts.hasScheme ? Helpers::AsciiLowered(parts.scheme) : std::string();
    if (scheme == "about")
        return Step::Pass;
    const auto program = std::find(mProgramLoads.begin(), mProgramLoads.end(), PageAddress::Comparable(url));
    if (program != mProgramLoads.end()) {
        // Entries older than the match go with it: with A, B and C waiting, the start of B leaves
        // only C.
        mProgramLoads.erase(mProgramLoads.begin(), program + 1);
        return Step::DecideNow;
    }
    if (!IsFetched(scheme))
        return Step::DecideNow;
    // Counted, since several frames can load the same address at once.
    ++mHeld[url];
    return Step::AtResponse;
}

bool MainFrameNavigations::OnResponse(const std::wstring& url, bool mainFrame)
{
    const auto held = mHeld.find(url);
    const bool wasHeld = held != mHeld.end();
    if (mainFrame) {
        // Clearing invalidates `held`, which is why wasHeld was read before.
        mHeld.clear();
        return wasHeld;
    }
    if (wasHeld && --held->second == 0)
        mHeld.erase(held);
    return false;
}

}  // namespace Sonvia::Web
