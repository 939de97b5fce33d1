/*
 * Tells web locations from file paths, compares them, takes file names and extensions from them,
 * and percent-encodes them. HasWebScheme is the gate: letter case is folded and a query is cut off
 * only after it has accepted the text, because the helpers behind it count on a colon being there.
 * Extensions build on the file name, and the wide encoder turns its text into UTF-8 and hands it
 * to the byte encoder. Letter case is handled for ASCII alone, without the locale.
 */
#include "WebLocation.h"

#include <algorithm>

namespace sonvia {
namespace {

bool IsAsciiLetter(unsigned long c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAsciiDigit(unsigned long c)
{
    return c >= '0' && c <= '9';
}

bool IsHexDigit(unsigned long c)
{
    return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Unreserved and reserved characters: what a URI holds as it is.
bool IsUriCharacter(unsigned long c)
{
    if (IsAsciiLetter(c) || IsAsciiDigit(c))
        return true;
    // The view leaves out the literal's closing NUL, so a NUL byte gets escaped. "%" is absent
    // too, since only the caller can see whether it begins an escape.
    for (const char allowed : std::string_view("-._~:/?#[]@!$&'()*+,;="))
        if (c == static_cast<unsigned char>(allowed))
            return true;
    return false;
}

// Characters of any width: the scheme is ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":".
template <typename Text>
bool HasWebScheme(const Text& text)
{
    size_t colon = 0;
    while (colon < text.size() && text[colon] != ':')
        ++colon;
    // No colon, or one at the very start, means no scheme. A negative char becomes a huge value in
    // the cast, which is no letter.
    if (colon == 0 || colon == text.size() || !IsAsciiLetter(static_cast<unsigned long>(text[0])))
        return false;
    std::string scheme;
    for (size_t i = 0; i < colon; ++i) {
        const auto c = static_cast<unsigned long>(text[i]);
        if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '+' && c != '-' && c != '.')
            return false;
        scheme.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    }
    return scheme == "http" || scheme == "https" || scheme == "ftp";
}

void AppendEscape(std::string& out, unsigned char byte)
{
    static const char hex[] = "0123456789ABCDEF";
    out.push_back('%');
    // The high half of the byte comes first: 0xE9 gives 14 and 9, so "%E9".
    out.push_back(hex[byte >> 4]);
    out.push_back(hex[byte & 15]);
}

// A code point as its UTF-8 bytes; one that is no character as U+FFFD.
std::string Utf8Of(unsigned long c)
{
    // A negative wchar_t arrives as a huge value and is replaced here too, so the result is valid
    // UTF-8 for every input.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        c = 0xFFFD;
    std::string bytes;
    if (c < 0x80) {
        bytes.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        bytes.push_back(static_cast<char>(0xC0 | (c >> 6)));
        bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        bytes.push_back(static_cast<char>(0xE0 | (c >> 12)));
        bytes.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        bytes.push_back(static_cast<char>(0xF0 | (c >> 18)));
        bytes.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        bytes.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    return bytes;
}

// A web location's path as RFC 3986 (appendix B) splits it: after the
// scheme and an authority ("//" up to "/", "?" or "#"), up to "?" or "#".
std::wstring_view WebPathOf(std::wstring_view location)
{
    size_t at = location.find(L':') + 1;
    if (location.substr(at, 2) == L"//")
        at = std::min(location.find_first_of(L"/?#", at + 2), location.size());
    const size_t end = std::min(location.find_first_of(L"?#", at), location.size());
    return location.substr(at, end - at);
}

template <typename Char>
void LowerAscii(Char& c)
{
    if (c >= Char('A') && c <= Char('Z'))
        c = static_cast<Char>(c - Char('A') + Char('a'));
}

// The web location with its scheme and host (after "//", up to "/", "?" or
// "#", without a user name before "@") in small letters; the rest as written.
template <typename Char>
std::basic_string<Char> FoldedWebLocation(std::basic_string_view<Char> location)
{
    std::basic_string<Char> folded(location);
    const size_t colon = location.find(Char(':'));
    for (size_t i = 0; i < colon; ++i)
        LowerAscii(folded[i]);
    // Skips the colon and "//". The size is tested first, which keeps the two reads after the
    // colon inside the text. "http:/x" has no authority, so only its scheme is folded.
    const size_t authority = colon + 3;
    if (location.size() < authority || location[colon + 1] != Char('/') || location[colon + 2] != Char('/'))
        return folded;
    size_t end = authority;
    while (end < location.size() && location[end] != Char('/') && location[end] != Char('?') &&
           location[end] != Char('#'))
        ++end;
    const size_t at = location.substr(authority, end - authority).rfind(Char('@'));
    for (size_t i = at == std::basic_string_view<Char>::npos ? authority : authority + at + 1; i < end; ++i)
        LowerAscii(folded[i]);
    return folded;
}

template <typename Char>
bool SameLocationOf(std::basic_string_view<Char> a, std::basic_string_view<Char> b)
{
    if (a.size() != b.size())
        return false;
    if (a == b)
        return true;
    // Folding changes no length, and only a web location folds.
    return HasWebScheme(a) && HasWebScheme(b) && FoldedWebLocation(a) == FoldedWebLocation(b);
}

}  // namespace

bool SameLocation(std::wstring_view a, std::wstring_view b)
{
    return SameLocationOf(a, b);
}

bool SameLocation(std::string_view a, std::string_view b)
{
    return SameLocationOf(a, b);
}

std::wstring LocationFileName(std::wstring_view location)
{
    // In a file's path "?" and "#" are ordinary characters, so only a web location is cut at them.
    const std::wstring_view path = HasWebScheme(location) ? WebPathOf(location) : location;
    // Without a slash the whole path is the name; a path that ends in a slash gives an empty one.
    const size_t slash = path.rfind(L'/');
    return std::wstring(slash == std::wstring_view::npos ? path : path.substr(slash + 1));
}

std::wstring LocationExtension(std::wstring_view location)
{
    const std::wstring name = LocationFileName(location);
    // The last dot counts: "a.tar.gz" gives "gz". A dot at 0, as in ".hidden", belongs to the
    // name, and "song." gives an empty extension.
    const size_t dot = name.rfind(L'.');
    return dot == std::wstring::npos || dot == 0 ? std::wstring() : name.substr(dot + 1);
}

std::wstring LowerExtension(std::wstring_view extension)
{
    std::wstring lowered(extension);
    for (wchar_t& c : lowered) {
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return lowered;
}

std::wstring LocationLowerExtension(std::wstring_view location)
{
    return LowerExtension(LocationExtension(location));
}

bool IsWebLocation(std::wstring_view location)
{
    return HasWebScheme(location);
}

bool IsWebLocation(std::string_view location)
{
    return HasWebScheme(location);
}

std::string EncodedWebLocation(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        // A "%" stays only before two hex digits, and the bound on i + 2 keeps both inside the
        // text. "%20" passes through unchanged, while "%zz" becomes "%25zz" and a closing "%4"
        // becomes "%254".
        const bool escape = byte == '%' && i + 2 < utf8.size() && IsHexDigit(static_cast<unsigned char>(utf8[i + 1])) &&
                            IsHexDigit(static_cast<unsigned char>(utf8[i + 2]));
        if (escape || IsUriCharacter(byte))
            out.push_back(static_cast<char>(byte));
        else
            AppendEscape(out, byte);
    }
    return out;
}

std::wstring EncodedWebLocation(std::wstring_view location)
{
    std::string utf8;
    utf8.reserve(location.size());
    for (const wchar_t c : location)
        utf8 += Utf8Of(static_cast<unsigned long>(c));
    const std::string encoded = EncodedWebLocation(std::string_view(utf8));
    // Only ASCII is left.
    return std::wstring(encoded.begin(), encoded.end());
}

}  // namespace sonvia
