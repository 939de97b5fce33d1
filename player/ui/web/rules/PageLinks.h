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

    // The absolute addresses of the links whose path ends in one of the
    // extensions (in any letter case; the path's last name after its last
    // ".", never a query: "a.mp3?x=1" is found, "about.mp3s.html" and
    // "both.mp3.m3u" for "mp3" are not); only web addresses are kept. Each
    // link is listed once, however often the page holds it and however it is
    // written (relative or absolute, its scheme and host in other letters,
    // through "." and ".." folders: PageAddress::Comparable); a path in other
    // letters is another link. Each link found is traced ("url = ...",
    // "abs url = ...").
    static std::vector<std::wstring> ByExtension(const std::vector<std::wstring>& hrefs,
                                                 const std::vector<std::wstring>& extensions,
                                                 const std::wstring& pageUrl, const Trace& trace = Trace());

    // The first link whose rel is "shortcut icon" (any letter case), made
    // absolute; "" when none.
    static std::wstring IconUrl(const std::vector<std::pair<std::wstring, std::wstring>>& relAndHref,
                                const std::wstring& pageUrl);
};

}  // namespace Sonvia::Web
