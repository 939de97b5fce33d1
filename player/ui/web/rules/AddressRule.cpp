/*
 * Turns text given as an address into a URL that a web view can load. Resolve escapes the text and
 * checks it with Parses; text with a scheme is answered in that escaped form, while other text is
 * taken as a file path, made absolute and given to FileUrl. ResolveHere does the same with the
 * folders of the running process. A request that stays invalid with an empty url means that the
 * text was refused.
 */
#include "AddressRule.h"

#include "FileSystemPath.h"
#include "HomeFolder.h"
#include "helpers/UriText.h"
#include "helpers/Utf8Text.h"

#include <climits>
#include <unistd.h>
#include <vector>

namespace Sonvia::Web {
namespace {

// Compares with ASCII ranges, independent of the locale, so bytes of a multi-byte UTF-8 character
// do not pass.
bool IsAlphaNumeric(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Unreserved and reserved characters of RFC 3986, and "%".
bool MayStandInAddress(unsigned char c)
{
    if (IsAlphaNumeric(c))
        return true;
    switch (c) {
    case '-': case '.': case '_': case '~':
    case ':': case '/': case '?': case '#': case '[': case ']': case '@':
    case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+': case ',': case ';': case '=':
    case '%':
        return true;
    default:
        return false;
    }
}

// Narrower than the set for addresses: "%", "?", "#", "[" and "]" are plain characters in a file
// name, but unescaped the first three would begin an escape, a query or a fragment. "50%?.html"
// becomes "50%25%3F.html".
bool MayStandInFilePath(unsigned char c)
{
    if (IsAlphaNumeric(c))
        return true;
    switch (c) {
    case '-': case '.': case '_': case '~': case '/':
    case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+': case ',': case ';': case '=':
    case ':': case '@':
        return true;
    default:
        return false;
    }
}

// The upper four bits come first: 0xE4 gives 14 and 4, written "%E4".
void AppendEscape(std::string& out, unsigned char c)
{
    static const char* const digits = "0123456789ABCDEF";
    out += '%';
    out += digits[c >> 4];
    out += digits[c & 15];
}

}  // namespace

std::string AddressRule::Escape(std::wstring_view text)
{
    // Escaping works on UTF-8 bytes, so one character can give several escapes: U+00FC is C3 BC
    // and becomes "%C3%BC".
    const std::string bytes = Helpers::ToUtf8(text);
    std::string escaped;
    escaped.reserve(bytes.size());
    for (char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        if (MayStandInAddress(c))
            escaped += byte;
        else
            AppendEscape(escaped, c);
    }
    return escaped;
}

bool AddressRule::Parses(std::string_view escaped)
{
    if (escaped.empty())
        return false;
    for (size_t i = 0; i < escaped.size(); ++i) {
        // Both digits must lie inside the text: "a%4" fails because 1 + 2 reaches its size of 3,
        // "a%41" passes.
        if (escaped[i] == '%' && (i + 2 >= escaped.size() || !IsHex(escaped[i + 1]) || !IsHex(escaped[i + 2])))
            return false;
    }
    const size_t hash = escaped.find('#');
    if (hash != std::string_view::npos && escaped.find('#', hash + 1) != std::string_view::npos)
        return false;
    const Helpers::UriParts parts = Helpers::UriParts::Parse(escaped);
    // The authority is not searched, since an IPv6 host such as "[::1]" has its brackets there.
    for (const std::string* piece : {&parts.path, &parts.query, &parts.fragment, &parts.scheme}) {
        if (piece->find_first_of("[]") != std::string::npos)
            return false;
    }
    return true;
}

std::string AddressRule::FileUrl(std::string_view absolutePath)
{
    std::string url = "file://";
    for (char byte : absolutePath) {
        const auto c = static_cast<unsigned char>(byte);
        if (MayStandInFilePath(c))
            url += byte;
        else
            AppendEscape(url, c);
    }
    return url;
}

AddressRule::Request AddressRule::Resolve(std::wstring_view text, const std::wstring& homeFolder,
                                          const std::wstring& currentFolder)
{
    Request request;
    const std::string escaped = Escape(text);
    // Paths are held to the same check as addresses, so one with a lone "%" or two "#" is refused
    // as well.
    if (!Parses(escaped))
        return request;
    if (Helpers::UriParts::Parse(escaped).hasScheme) {
        request.valid = true;
        request.url = escaped;
        return request;
    }
    // Goes back to the raw text because FileUrl escapes by itself: "a b" gives "a%20b", while the
    // escaped form would end as "a%2520b".
    std::wstring path(text);
    // Only "~" alone or before a slash is the home folder; "~x/a" stays a relative path. With
    // "/home/u", "~/a" becomes "/home/u/a".
    if (!path.empty() && path[0] == L'~' && (path.size() == 1 || path[1] == L'/'))
        path = homeFolder + path.substr(1);
    if (path.empty() || path[0] != L'/') {
        // "/tmp" and "/tmp/" both lead to "/tmp/a"; an empty folder counts as the root.
        std::wstring folder = currentFolder;
        if (folder.empty() || folder.back() != L'/')
            folder += L'/';
        path = folder + path;
    }
    request.valid = true;
    request.url = FileUrl(sonvia::PathBytes(path));
    return request;
}

AddressRule::Request AddressRule::ResolveHere(std::wstring_view text)
{
    std::vector<char> folder(PATH_MAX);
    // When getcwd fails the folder is empty, and Resolve then takes a relative path from the root.
    const std::string current = ::getcwd(folder.data(), folder.size()) != nullptr ? folder.data() : "";
    return Resolve(text, sonvia::PathText(FindHomeFolder().path), sonvia::PathText(current));
}

}  // namespace Sonvia::Web
