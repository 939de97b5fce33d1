/*
 * Decides whether a location is remote from its URI scheme alone, without touching the network or
 * the file system. Text without a valid scheme counts as local.
 */
#include "RemoteLocation.h"

namespace Sonvia::Standins {
namespace {

bool IsAsciiLetter(wchar_t c)
{
    // Plain ranges keep the result independent of the locale.
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

bool IsAsciiDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

// A URI scheme: a letter, then letters, digits, '+', '-' or '.', up to the first ':'.
std::wstring SchemeOf(const std::wstring& location)
{
    const size_t colon = location.find(L':');
    if (colon == std::wstring::npos || colon == 0 || !IsAsciiLetter(location[0]))
        return std::wstring();
    // One wrong character before the colon means no scheme: "my song:1" fails at the space, while
    // "C:" passes as scheme "c" and is still local.
    for (size_t at = 1; at < colon; ++at) {
        const wchar_t c = location[at];
        if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != L'+' && c != L'-' && c != L'.')
            return std::wstring();
    }
    std::wstring scheme = location.substr(0, colon);
    for (wchar_t& c : scheme) {
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return scheme;
}

}  // namespace

bool IsRemoteLocation(const std::wstring& location)
{
    const std::wstring scheme = SchemeOf(location);
    return scheme == L"http" || scheme == L"ftp";
}

}  // namespace Sonvia::Standins
