#include "PageAddress.h"

#include "AddressRule.h"

#include "helpers/UriText.h"
#include "helpers/Utf8Text.h"

namespace Sonvia::Web {
namespace {

struct Authority {
    std::string host;
    std::string port;
    bool hasPort = false;
};

Authority SplitAuthority(const std::string& authority)
{
    Authority parts;
    std::string rest = authority;
    const size_t at = rest.rfind('@');
    if (at != std::string::npos)
        rest = rest.substr(at + 1);
    size_t colon = std::string::npos;
    if (!rest.empty() && rest[0] == '[') {
        const size_t close = rest.find(']');
        if (close != std::string::npos && close + 1 < rest.size() && rest[close + 1] == ':')
            colon = close + 1;
    } else {
        colon = rest.rfind(':');
    }
    if (colon != std::string::npos) {
        parts.host = rest.substr(0, colon);
        parts.port = rest.substr(colon + 1);
        parts.hasPort = true;
    } else {
        parts.host = rest;
    }
    return parts;
}

Helpers::UriParts ParseWide(const std::wstring& url)
{
    return Helpers::UriParts::Parse(Helpers::ToUtf8(url));
}

// Host with the port the page was read from: a root link on a page served on another
// port than 80 lives on that port too.
std::wstring HostAndPort(const std::wstring& url)
{
    const Helpers::UriParts parts = ParseWide(url);
    const Authority authority = SplitAuthority(parts.authority);
    std::string host = authority.host;
    if (authority.hasPort && !authority.port.empty())
        host += ":" + authority.port;
    return Helpers::FromUtf8(host);
}

}  // namespace

std::wstring PageAddress::Host(const std::wstring& url)
{
    const Helpers::UriParts parts = ParseWide(url);
    return Helpers::FromUtf8(SplitAuthority(parts.authority).host);
}

std::wstring PageAddress::Folder(const std::wstring& url)
{
    const Helpers::UriParts parts = ParseWide(url);
    std::wstring folder = HostAndPort(url);
    const size_t slash = parts.path.rfind('/');
    if (slash != std::string::npos)
        folder += Helpers::FromUtf8(parts.path.substr(0, slash));
    return folder;
}

std::wstring PageAddress::MakeAbsolute(const std::wstring& link, const std::wstring& pageUrl, bool unescaped)
{
    const std::string escaped = AddressRule::Escape(link);
    if (!AddressRule::Parses(escaped))
        return std::wstring();
    const std::wstring text = Helpers::FromUtf8(unescaped ? Helpers::PercentDecode(escaped) : escaped);
    if (Helpers::UriParts::Parse(escaped).hasScheme)
        return text;
    if (text[0] == L'/')
        return L"http://" + HostAndPort(pageUrl) + text;
    if (text.find(L'/') == std::wstring::npos)
        return L"http://" + Folder(pageUrl) + L"/" + text;
    return L"http://" + HostAndPort(pageUrl) + L"/" + text;
}

std::wstring PageAddress::Extension(const std::wstring& text)
{
    const size_t slash = text.rfind(L'/');
    const size_t start = slash == std::wstring::npos ? 0 : slash + 1;
    const size_t dot = text.rfind(L'.');
    if (dot == std::wstring::npos || dot < start)
        return std::wstring();
    return text.substr(dot + 1);
}

}  // namespace Sonvia::Web
