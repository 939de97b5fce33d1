#include "MainFrameNavigations.h"

#include "NavigationGate.h"

#include <cwctype>

namespace Sonvia::Web {
namespace {

// The address's scheme in lower case, "" when it has none.
std::wstring SchemeOf(const std::wstring& url)
{
    const size_t colon = url.find(L':');
    if (colon == std::wstring::npos || colon == 0)
        return std::wstring();
    std::wstring scheme;
    for (size_t i = 0; i < colon; ++i) {
        const wchar_t c = url[i];
        if (!(std::iswalnum(c) || c == L'+' || c == L'-' || c == L'.'))
            return std::wstring();
        scheme += static_cast<wchar_t>(std::towlower(c));
    }
    return scheme;
}

// Addresses whose load WebKit answers with a response.
bool IsFetched(const std::wstring& scheme)
{
    return scheme == L"http" || scheme == L"https" || scheme == L"file" || scheme == L"data" || scheme == L"blob";
}

}  // namespace

MainFrameNavigations::Step MainFrameNavigations::OnAction(int type, const std::wstring& url,
                                                          const std::wstring& viewUrl)
{
    if (type != NavigationGate::Other)
        return Step::DecideNow;
    const std::wstring scheme = SchemeOf(url);
    if (scheme == L"about")
        return Step::Pass;
    // The view takes the address of a load the program asks for at once.
    if (!IsFetched(scheme) || url == viewUrl)
        return Step::DecideNow;
    ++mHeld[url];
    return Step::AtResponse;
}

bool MainFrameNavigations::OnResponse(const std::wstring& url, bool mainFrame)
{
    const auto held = mHeld.find(url);
    const bool wasHeld = held != mHeld.end();
    if (mainFrame) {
        mHeld.clear();
        return wasHeld;
    }
    if (wasHeld && --held->second == 0)
        mHeld.erase(held);
    return false;
}

}  // namespace Sonvia::Web
