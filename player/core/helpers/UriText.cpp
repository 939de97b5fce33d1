#include "helpers/UriText.h"

namespace Sonvia::Helpers {
namespace {

bool IsAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsSchemeCharacter(char c)
{
    return IsAlpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

UriParts UriParts::Parse(std::string_view text)
{
    UriParts parts;
    size_t at = 0;

    const size_t colon = text.find(':');
    const size_t firstDelimiter = text.find_first_of("/?#");
    if (colon != std::string_view::npos && colon > 0 &&
        (firstDelimiter == std::string_view::npos || colon < firstDelimiter) && IsAlpha(text[0])) {
        bool valid = true;
        for (size_t i = 1; i < colon && valid; ++i)
            valid = IsSchemeCharacter(text[i]);
        if (valid) {
            parts.hasScheme = true;
            parts.scheme = std::string(text.substr(0, colon));
            at = colon + 1;
        }
    }

    if (text.substr(at, 2) == "//") {
        at += 2;
        const size_t end = text.find_first_of("/?#", at);
        const size_t stop = end == std::string_view::npos ? text.size() : end;
        parts.hasAuthority = true;
        parts.authority = std::string(text.substr(at, stop - at));
        at = stop;
    }

    const size_t pathEnd = text.find_first_of("?#", at);
    const size_t pathStop = pathEnd == std::string_view::npos ? text.size() : pathEnd;
    parts.path = std::string(text.substr(at, pathStop - at));
    at = pathStop;

    if (at < text.size() && text[at] == '?') {
        const size_t end = text.find('#', at + 1);
        const size_t stop = end == std::string_view::npos ? text.size() : end;
        parts.hasQuery = true;
        parts.query = std::string(text.substr(at + 1, stop - at - 1));
        at = stop;
    }
    if (at < text.size() && text[at] == '#') {
        parts.hasFragment = true;
        parts.fragment = std::string(text.substr(at + 1));
    }
    return parts;
}

std::string PercentDecode(std::string_view text, bool* wellFormed)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%') {
            const bool room = i + 2 < text.size();
            const int high = room ? HexValue(text[i + 1]) : -1;
            const int low = room ? HexValue(text[i + 2]) : -1;
            if (high >= 0 && low >= 0) {
                bytes.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
            if (wellFormed != nullptr)
                *wellFormed = false;
        }
        bytes.push_back(text[i]);
    }
    return bytes;
}

}  // namespace Sonvia::Helpers
