/*
 * Splits page addresses and turns links into absolute addresses or comparison keys. Wide text
 * becomes UTF-8 before it is parsed and is widened again for the callers, except for the
 * comparison key. Host and port always come out of the authority through one splitter, and both
 * the absolute form and the key resolve dot folders with the same helper. No state is kept between
 * calls.
 */
#include "PageAddress.h"

#include "AddressRule.h"

#include "helpers/AsciiCase.h"
#include "helpers/UriText.h"
#include "helpers/Utf8Text.h"

#include <vector>

namespace Sonvia::Web {
namespace {

struct Authority {
    std::string host;
    std::string port;
    bool hasPort = false;
};

// Cuts at the last "@" and then at the port's colon: "user@h:8080" gives host "h" and port "8080".
Authority SplitAuthority(const std::string& authority)
{
    Authority parts;
    std::string rest = authority;
    const size_t at = rest.rfind('@');
    if (at != std::string::npos)
        rest = rest.substr(at + 1);
    size_t colon = std::string::npos;
    // A bracketed IPv6 host has colons of its own, so only one right after "]" starts a port:
    // "[::1]:8080" splits there and "[::1]" has no port.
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

// The path with its "." and ".." folders resolved; ".." never climbs above
// the root.
std::string WithoutDotFolders(const std::string& path)
{
    std::vector<std::string> parts;
    const bool absolute = !path.empty() && path[0] == '/';
    size_t start = absolute ? 1 : 0;
    for (;;) {
        const size_t slash = path.find('/', start);
        const bool last = slash == std::string::npos;
        const std::string part = path.substr(start, last ? std::string::npos : slash - start);
        // With nothing left to drop, ".." is ignored. As the last part it leaves an empty part
        // behind, which keeps the closing slash: "/a/b/.." becomes "/a/", not "/a".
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

// Writes "://" in any case, so the parts must have a scheme and an authority. The two flags keep
// an empty query or fragment apart from a missing one.
std::string Compose(const Helpers::UriParts& parts, const std::string& path)
{
    return parts.scheme + "://" + parts.authority + path + (parts.hasQuery ? "?" + parts.query : "") +
           (parts.hasFragment ? "#" + parts.fragment : "");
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
    // "h:" with nothing after the colon counts as no port, so no stray colon gets into the links
    // built from it.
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
    // The cut drops the last slash too: "/a/b/p.html" leaves "/a/b", and callers add the "/"
    // before a name.
    const size_t slash = parts.path.rfind('/');
    if (slash != std::string::npos)
        folder += Helpers::FromUtf8(parts.path.substr(0, slash));
    return folder;
}

std::wstring PageAddress::MakeAbsolute(const std::wstring& link, const std::wstring& pageUrl, bool unescaped)
{
    // Escaping comes before the check, so a space in a link does not make it fail, while a broken
    // escape such as "%zz" does.
    const std::string escaped = AddressRule::Escape(link);
    if (!AddressRule::Parses(escaped))
        return std::wstring();
    const Helpers::UriParts parts = Helpers::UriParts::Parse(escaped);
    std::string absolute;
    if (parts.hasScheme) {
        absolute = escaped;
    } else {
        if (parts.hasAuthority)
            absolute = "http:" + escaped;
        else if (escaped[0] == '/')
            absolute = "http://" + Helpers::ToUtf8(HostAndPort(pageUrl)) + escaped;
        else if (escaped.find('/') == std::string::npos)
            absolute = "http://" + Helpers::ToUtf8(Folder(pageUrl)) + "/" + escaped;
        else
            absolute = "http://" + Helpers::ToUtf8(HostAndPort(pageUrl)) + "/" + escaped;
        // "./a/../a/b.mp3" is the "a/b.mp3" beside it.
        const Helpers::UriParts made = Helpers::UriParts::Parse(absolute);
        // Only the path is resolved; a ".." in the query or fragment stays. Links with a scheme
        // never get here and keep their dot folders.
        absolute = Compose(made, WithoutDotFolders(made.path));
    }
    return Helpers::FromUtf8(unescaped ? Helpers::PercentDecode(absolute) : absolute);
}

// The result is a key to compare, not an address to load: a "%23" in the path has become "#". The
// port stays as written, so "h" and "h:80" give different keys.
std::string PageAddress::Comparable(const std::wstring& url)
{
    const std::string bytes = Helpers::ToUtf8(url);
    Helpers::UriParts parts = Helpers::UriParts::Parse(bytes);
    if (!parts.hasScheme || !parts.hasAuthority)
        return bytes;
    parts.scheme = Helpers::AsciiLowered(parts.scheme);
    // A user name and password are no part of the host.
    const size_t at = parts.authority.rfind('@');
    // The user name and password before the host keep their letter case; only the part from here
    // on is lowered.
    const size_t host = at == std::string::npos ? 0 : at + 1;
    parts.authority = parts.authority.substr(0, host) + Helpers::AsciiLowered(parts.authority.substr(host));
    // Decoding first lets an escaped "%2e%2e" count as a ".." folder too.
    std::string path = WithoutDotFolders(Helpers::PercentDecode(parts.path));
    if (path.empty())
        path = "/";
    return Compose(parts, path);
}

std::wstring PageAddress::Extension(const std::wstring& text)
{
    const size_t slash = text.rfind(L'/');
    const size_t start = slash == std::wstring::npos ? 0 : slash + 1;
    // A dot before the last slash belongs to a folder, so "a.b/c" has no extension. The letter
    // case of the ending is kept.
    const size_t dot = text.rfind(L'.');
    if (dot == std::wstring::npos || dot < start)
        return std::wstring();
    return text.substr(dot + 1);
}

}  // namespace Sonvia::Web
