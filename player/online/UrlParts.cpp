/*
 * Splits a URL into lower-case scheme and host, port and path with libcurl's parser, and tells
 * whether a host is a loopback address. Parse leaves valid false when libcurl refuses the URL or
 * either scheme or host is missing.
 */
#include "UrlParts.h"

#include <curl/curl.h>

#include <arpa/inet.h>

#include <cctype>
#include <cstdlib>

namespace Sonvia::Net {
namespace {

std::string Lowered(std::string text)
{
    // std::tolower is undefined for negative values, which a plain char may hold for non-ASCII
    // bytes, hence the cast.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// One part of a parsed URL, "" when it has none.
std::string Part(CURLU* url, CURLUPart which, unsigned int flags)
{
    char* text = nullptr;
    if (curl_url_get(url, which, &text, flags) != CURLUE_OK || text == nullptr)
        return std::string();
    std::string result(text);
    curl_free(text);
    return result;
}

}  // namespace

UrlParts UrlParts::Parse(const std::string& url)
{
    UrlParts parts;
    CURLU* handle = curl_url();
    if (handle == nullptr)
        return parts;
    if (curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        parts.scheme = Lowered(Part(handle, CURLUPART_SCHEME, 0));
        parts.host = Lowered(Part(handle, CURLUPART_HOST, 0));
        // inet_pton takes no brackets, so "[::1]" becomes "::1" for IsLoopback.
        if (parts.host.size() > 1 && parts.host.front() == '[' && parts.host.back() == ']')
            parts.host = parts.host.substr(1, parts.host.size() - 2);
        parts.port = std::atoi(Part(handle, CURLUPART_PORT, CURLU_DEFAULT_PORT).c_str());
        parts.path = Part(handle, CURLUPART_PATH, 0);
        parts.valid = !parts.scheme.empty() && !parts.host.empty();
    }
    curl_url_cleanup(handle);
    return parts;
}

bool UrlParts::IsLoopback() const
{
    in_addr address4{};
    if (inet_pton(AF_INET, host.c_str(), &address4) == 1)
        return (ntohl(address4.s_addr) >> 24) == 127;
    in6_addr address6{};
    return inet_pton(AF_INET6, host.c_str(), &address6) == 1 && IN6_IS_ADDR_LOOPBACK(&address6);
}

}  // namespace Sonvia::Net
