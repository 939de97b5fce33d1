#include "MainFrameNavigations.h"

#include "NavigationGate.h"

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

// The path with its "." and ".." folders resolved.
std::string WithoutDotFolders(const std::string& path)
{
    std::vector<std::string> parts;
    const bool absolute = !path.empty() && path[0] == '/';
    size_t start = absolute ? 1 : 0;
    for (;;) {
        const size_t slash = path.find('/', start);
        const bool last = slash == std::string::npos;
        const std::string part = path.substr(start, last ? std::string::npos : slash - start);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
            if (last)
                parts.emplace_back();
        } else if (part == ".") {
            if (last)
                parts.emplace_back();
        } else {
            parts.push_back(part);
        }
        if (last)
            break;
        start = slash + 1;
    }
    std::string out = absolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i)
        out += (i == 0 ? "" : "/") + parts[i];
    return out;
}

}  // namespace

std::string MainFrameNavigations::Comparable(const std::wstring& url)
{
    const std::string bytes = Helpers::ToUtf8(url);
    const Helpers::UriParts parts = Helpers::UriParts::Parse(bytes);
    if (!parts.hasScheme || !parts.hasAuthority)
        return bytes;
    std::string path = WithoutDotFolders(Helpers::PercentDecode(parts.path));
    if (path.empty())
        path = "/";
    return Helpers::AsciiLowered(parts.scheme) + "://" + Helpers::AsciiLowered(parts.authority) + path + (parts.hasQuery ? "?" + parts.query : "") +
           (parts.hasFragment ? "#" + parts.fragment : "");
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
    const Helpers::UriParts parts = Helpers::UriParts::Parse(Helpers::ToUtf8(url));
    const std::string scheme = parts.hasScheme ? Helpers::AsciiLowered(parts.scheme) : std::string();
    if (scheme == "about")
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
