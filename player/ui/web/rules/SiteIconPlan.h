#pragma once

#include <string>

namespace Sonvia::Web {

// Where the small icon of a web site comes from: nothing for pages that are
// not "http" or "ftp", the program's own logo for the online service's
// pages, otherwise a file in the icon cache named after the site's domain
// (a host of three or more labels loses its first one), fetched once from
// the page's icon link or the domain's "/favicon.ico".
struct SiteIconPlan {
    enum class Source { None, OwnLogo, Cache };

    Source source = Source::None;
    std::wstring iconUrl;    // the given icon address, or the default one
    std::wstring cacheName;  // "<domain>.ico", only [a-z0-9.-] of the domain

    static SiteIconPlan Make(const std::wstring& pageUrl, const std::wstring& iconUrl,
                             const std::wstring& serviceDomain);
};

}  // namespace Sonvia::Web
