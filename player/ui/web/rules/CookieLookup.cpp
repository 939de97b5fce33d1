/*
 * Looks up a cookie's value by name for an address in a list of stored cookies. FindValue escapes
 * and checks the address, then answers the first cookie in list order whose name fits and which
 * Matches accepts. Matches tests domain, path, secure flag and expiry in turn, and each can
 * refuse. An empty answer can mean no match, a refused address or a cookie whose value is empty.
 */
#include "CookieLookup.h"

#include "AddressRule.h"

#include "helpers/AsciiCase.h"
#include "helpers/UriText.h"
#include "helpers/Utf8Text.h"

namespace Sonvia::Web {
namespace {

std::string HostOf(const std::string& authority)
{
    std::string rest = authority;
    const size_t at = rest.rfind('@');
    if (at != std::string::npos)
        rest = rest.substr(at + 1);
    // An IPv6 host has colons of its own, so it ends at its bracket: "[::1]:80" gives "[::1]".
    if (!rest.empty() && rest[0] == '[') {
        const size_t close = rest.find(']');
        return close == std::string::npos ? rest : rest.substr(0, close + 1);
    }
    const size_t colon = rest.rfind(':');
    return colon == std::string::npos ? rest : rest.substr(0, colon);
}

// The host must come in lowercase, as only the domain is lowered here.
bool DomainMatches(const std::string& host, const std::string& domain)
{
    const std::string wanted = Helpers::AsciiLowered(domain);
    if (wanted.empty())
        return false;
    if (wanted[0] != '.')
        return host == wanted;
    const std::string bare = wanted.substr(1);
    if (host == bare)
        return true;
    return host.size() > wanted.size() && host.compare(host.size() - wanted.size(), std::string::npos, wanted) == 0;
}

bool PathMatches(const std::string& requestPath, const std::string& cookiePath)
{
    const std::string path = requestPath.empty() ? "/" : requestPath;
    if (cookiePath.empty() || path == cookiePath)
        return true;
    if (path.compare(0, cookiePath.size(), cookiePath) != 0)
        return false;
    // The path is longer than the cookie's here, so the index is valid. "/docs" fits "/docs/a" but
    // not "/docsearch".
    return cookiePath.back() == '/' || path[cookiePath.size()] == '/';
}

bool NameEquals(const std::string& a, const std::string& b)
{
    return Helpers::AsciiLowered(a) == Helpers::AsciiLowered(b);
}

}  // namespace

bool CookieLookup::Matches(const StoredCookie& cookie, const std::string& url, std::int64_t now)
{
    const Helpers::UriParts parts = Helpers::UriParts::Parse(url);
    if (!parts.hasScheme || !parts.hasAuthority)
        return false;
    const std::string host = Helpers::AsciiLowered(HostOf(parts.authority));
    if (host.empty() || !DomainMatches(host, cookie.domain))
        return false;
    if (!PathMatches(parts.path, cookie.path))
        return false;
    if (cookie.secure && Helpers::AsciiLowered(parts.scheme) != "https")
        return false;
    // A cookie without an expiry passes; one that expires exactly now does not. Both times must be
    // in the same unit.
    return !cookie.expires || *cookie.expires > now;
}

std::wstring CookieLookup::FindValue(const std::vector<StoredCookie>& cookies, const std::wstring& url,
                                     const std::wstring& name, std::int64_t now)
{
    if (url.empty() || name.empty())
        return std::wstring();
    const std::string escaped = AddressRule::Escape(url);
    if (!AddressRule::Parses(escaped))
        return std::wstring();
    const std::string wanted = Helpers::ToUtf8(name);
    for (const StoredCookie& cookie : cookies) {
        if (NameEquals(cookie.name, wanted) && Matches(cookie, escaped, now))
            return Helpers::FromUtf8(cookie.value);
    }
    return std::wstring();
}

}  // namespace Sonvia::Web
