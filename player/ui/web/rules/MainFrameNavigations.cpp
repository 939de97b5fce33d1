#include "MainFrameNavigations.h"

#include "NavigationGate.h"

#include <algorithm>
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

int HexValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

// Escapes decoded byte by byte (the bytes stay as they are, one character each).
std::wstring Unescaped(const std::wstring& text)
{
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out += static_cast<wchar_t>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The path with its "." and ".." folders resolved.
std::wstring WithoutDotFolders(const std::wstring& path)
{
    std::vector<std::wstring> parts;
    size_t start = 0;
    const bool absolute = !path.empty() && path[0] == L'/';
    if (absolute)
        start = 1;
    for (;;) {
        const size_t slash = path.find(L'/', start);
        const std::wstring part = path.substr(start, slash == std::wstring::npos ? std::wstring::npos : slash - start);
        const bool last = slash == std::wstring::npos;
        if (part == L"..") {
            if (!parts.empty())
                parts.pop_back();
            if (last)
                parts.emplace_back();
        } else if (part == L".") {
            if (last)
                parts.emplace_back();
        } else {
            parts.push_back(part);
        }
        if (last)
            break;
        start = slash + 1;
    }
    std::wstring out = absolute ? L"/" : L"";
    for (size_t i = 0; i < parts.size(); ++i)
        out += (i == 0 ? L"" : L"/") + parts[i];
    return out;
}

}  // namespace

std::wstring MainFrameNavigations::Comparable(const std::wstring& url)
{
    const std::wstring scheme = SchemeOf(url);
    if (scheme.empty() || url.compare(scheme.size(), 3, L"://") != 0)
        return url;
    const size_t authorityStart = scheme.size() + 3;
    size_t pathStart = url.find_first_of(L"/?#", authorityStart);
    if (pathStart == std::wstring::npos)
        pathStart = url.size();
    std::wstring authority = url.substr(authorityStart, pathStart - authorityStart);
    for (wchar_t& c : authority)
        c = static_cast<wchar_t>(std::towlower(c));
    const size_t pathEnd = std::min(url.find_first_of(L"?#", pathStart), url.size());
    std::wstring path = WithoutDotFolders(Unescaped(url.substr(pathStart, pathEnd - pathStart)));
    if (path.empty() && !authority.empty())
        path = L"/";
    return scheme + L"://" + authority + path + url.substr(pathEnd);
}

void MainFrameNavigations::OnProgramLoad(const std::wstring& url)
{
    mProgramLoads.push_back(Comparable(url));
    // Loads that never started (another came first) are not kept for ever.
    if (mProgramLoads.size() > 8)
        mProgramLoads.erase(mProgramLoads.begin());
}

MainFrameNavigations::Step MainFrameNavigations::OnAction(int type, const std::wstring& url)
{
    if (type != NavigationGate::Other)
        return Step::DecideNow;
    const std::wstring scheme = SchemeOf(url);
    if (scheme == L"about")
        return Step::Pass;
    const auto program = std::find(mProgramLoads.begin(), mProgramLoads.end(), Comparable(url));
    if (program != mProgramLoads.end()) {
        mProgramLoads.erase(mProgramLoads.begin(), program + 1);
        return Step::DecideNow;
    }
    if (!IsFetched(scheme))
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
