/*
 * Picks media links and the site icon out of the link texts a page holds. A media link is matched
 * by the ending of its path, made absolute, checked against those already seen and kept only if it
 * is a web address. The answer keeps the page's order. Both methods leave the reading of relative
 * links to PageAddress.
 */
#include "PageLinks.h"

#include "PageAddress.h"

#include "helpers/AsciiCase.h"
#include "helpers/LogText.h"
#include "helpers/RemoteTest.h"
#include "helpers/UriText.h"
#include "helpers/Utf8Text.h"

#include "WebLocation.h"

#include <algorithm>
#include <unordered_set>

namespace Sonvia::Web {

std::vector<std::wstring> PageLinks::ByExtension(const std::vector<std::wstring>& hrefs,
                                                 const std::vector<std::wstring>& extensions,
                                                 const std::wstring& pageUrl, const Trace& trace)
{
    // "lists/WEB3.XSPF" is a list as "web3.xspf" is.
    std::vector<std::wstring> wanted;
    for (const std::wstring& extension : extensions)
        wanted.push_back(sonvia::LowerExtension(extension));
    std::vector<std::wstring> found;
    std::unordered_set<std::string> listed;
    for (const std::wstring& href : hrefs) {
        const Helpers::UriParts parts = Helpers::UriParts::Parse(Helpers::ToUtf8(href));
        // The ending of the path alone: "about.mp3s.html" is a page, and a
        // query is no part of the path.
        const std::wstring ending = sonvia::LocationLowerExtension(Helpers::FromUtf8(parts.path));
        if (ending.empty() || std::find(wanted.begin(), wanted.end(), ending) == wanted.end())
            continue;
        // A link with a scheme is taken over exactly as written, without escaping; only relative
        // ones are rebuilt.
        const std::wstring absolute = parts.hasScheme ? href : PageAddress::MakeAbsolute(href, pageUrl, false);
        // The key is used for the check alone. The list keeps the first writing found, so after
        // "b.mp3" its absolute form adds nothing.
        if (!listed.insert(PageAddress::Comparable(absolute)).second)
            continue;
        if (trace) {
            trace(L"url = " + Helpers::LogQuoted(href));
            trace(L"abs url = " + Helpers::LogQuoted(absolute));
        }
        // Tested after the trace, so a link dropped here still shows up in the trace.
        if (Services::IsWebLocation(absolute))
            found.push_back(absolute);
    }
    return found;
}

std::wstring PageLinks::IconUrl(const std::vector<std::pair<std::wstring, std::wstring>>& relAndHref,
                                const std::wstring& pageUrl)
{
    for (const auto& [rel, href] : relAndHref) {
        // The whole rel text must match; "icon" alone does not. The first match ends the search
        // even when its address cannot be read and "" is returned.
        if (Helpers::AsciiLowered(rel) == L"shortcut icon")
            return PageAddress::MakeAbsolute(href, pageUrl, false);
    }
    return std::wstring();
}

}  // namespace Sonvia::Web
