/*
 * Works out from the page's address alone which icon a site gets; nothing is fetched or written
 * here. The tests run from the page's scheme and host, through the online service's domain, to the
 * cache name, and the first that settles the source ends the work.
 */
#include "SiteIconPlan.h"

#include "PageAddress.h"

#include "helpers/AsciiCase.h"
#include "helpers/UriText.h"
#include "helpers/Utf8Text.h"
#include "services/PathManager.h"

namespace Sonvia::Web {
namespace {

}  // namespace

SiteIconPlan SiteIconPlan::Make(const std::wstring& pageUrl, const std::wstring& iconUrl,
                                const std::wstring& serviceDomain)
{
    SiteIconPlan plan;
    plan.iconUrl = iconUrl;
    const Helpers::UriParts parts = Helpers::UriParts::Parse(Helpers::ToUtf8(pageUrl));
    const std::wstring host = Helpers::AsciiLowered(PageAddress::Host(pageUrl));
    std::wstring scheme = Helpers::FromUtf8(parts.scheme);
    if (!parts.hasScheme || host.empty() || !Services::PathManager::IsRemote(pageUrl, scheme))
        return plan;
    const std::wstring service = Helpers::AsciiLowered(serviceDomain);
    if (!service.empty() && host.find(service) != std::wstring::npos) {
        plan.source = Source::OwnLogo;
        return plan;
    }
    std::wstring domain = host;
    // "a.b.c.test" becomes "b.c.test", but "b.test" stays whole, because the rest after its first
    // dot has no dot left.
    const size_t dot = host.find(L'.');
    if (dot != std::wstring::npos) {
        const std::wstring rest = host.substr(dot + 1);
        if (rest.find(L'.') != std::wstring::npos)
            domain = rest;
    }
    if (plan.iconUrl.empty())
        plan.iconUrl = scheme + L"://www." + domain + L"/favicon.ico";
    std::wstring safe;
    // The host comes from the page, so characters such as "/" and "%" are left out before it
    // becomes a file name.
    for (wchar_t c : domain) {
        if ((c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'.' || c == L'-')
            safe += c;
    }
    // True also for an empty name. The source then stays None although iconUrl may be filled, so
    // callers must go by the source.
    if (safe.find_first_not_of(L'.') == std::wstring::npos)
        return plan;
    plan.source = Source::Cache;
    plan.cacheName = safe + L".ico";
    return plan;
}

}  // namespace Sonvia::Web
