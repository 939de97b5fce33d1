#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Sonvia::Web {

// What the browser panels read from a page's links, once the web view has
// collected them (the raw attribute texts, in document order).
class PageLinks {
public:
    using Trace = std::function<void(const std::wstring& line)>;

    // The absolute addresses of the links whose path holds "." followed by
    // one of the extensions (case-sensitive, anywhere in the path), once per
    // matching extension; only "http" and "ftp" addresses are kept. A link
    // already listed (ignoring case) is skipped; the list holds absolute
    // addresses, so only links written absolute are found again. Each match
    // is traced ("url = ...", "abs url = ...").
    static std::vector<std::wstring> ByExtension(const std::vector<std::wstring>& hrefs,
                                                 const std::vector<std::wstring>& extensions,
                                                 const std::wstring& pageUrl, const Trace& trace = Trace());

    // The first link whose rel is "shortcut icon" (any letter case), made
    // absolute; "" when none.
    static std::wstring IconUrl(const std::vector<std::pair<std::wstring, std::wstring>>& relAndHref,
                                const std::wstring& pageUrl);
};

}  // namespace Sonvia::Web
