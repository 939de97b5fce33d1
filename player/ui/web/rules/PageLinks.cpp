#include "PageLinks.h"

#include "PageAddress.h"

#include "helpers/AsciiCase.h"
#include "helpers/LogText.h"
#include "helpers/RemoteTest.h"
#include "helpers/UriText.h"
#include "helpers/Utf8Text.h"

#include "WebLocation.h"

#include <algorithm>

namespace Sonvia::Web {
namespace {

bool ListedIgnoringCase(const std::vector<std::wstring>& list, const std::wstring& text)
{
    const std::wstring lowered = Helpers::AsciiLowered(text);
    return std::any_of(list.begin(), list.end(), [&](const std::wstring& item) { return Helpers::AsciiLowered(item) == lowered; });
}

}  // namespace

std::vector<std::wstring> PageLinks::ByExtension(const std::vector<std::wstring>& hrefs,
                                                 const std::vector<std::wstring>& extensions,
                                                 const std::wstring& pageUrl, const Trace& trace)
{
    std::vector<std::wstring> found;
    for (const std::wstring& href : hrefs) {
        if (ListedIgnoringCase(found, href))
            continue;
        const Helpers::UriParts parts = Helpers::UriParts::Parse(Helpers::ToUtf8(href));
        // "lists/WEB3.XSPF" is a list as "web3.xspf" is.
        const std::wstring path = Helpers::AsciiLowered(Helpers::FromUtf8(parts.path));
        for (const std::wstring& extension : extensions) {
            if (path.find(L"." + sonvia::LowerExtension(extension)) == std::wstring::npos)
                continue;
            const std::wstring absolute = parts.hasScheme ? href : PageAddress::MakeAbsolute(href, pageUrl, false);
            if (trace) {
                trace(L"url = " + Helpers::LogQuoted(href));
                trace(L"abs url = " + Helpers::LogQuoted(absolute));
            }
            if (Services::IsWebLocation(absolute))
                found.push_back(absolute);
        }
    }
    return found;
}

std::wstring PageLinks::IconUrl(const std::vector<std::pair<std::wstring, std::wstring>>& relAndHref,
                                const std::wstring& pageUrl)
{
    for (const auto& [rel, href] : relAndHref) {
        if (Helpers::AsciiLowered(rel) == L"shortcut icon")
            return PageAddress::MakeAbsolute(href, pageUrl, false);
    }
    return std::wstring();
}

}  // namespace Sonvia::Web
