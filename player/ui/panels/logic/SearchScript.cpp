/*
 * Builds the script that sends a page to a search address. The template is checked first, then
 * template and query are each escaped for a single-quoted literal, and the pieces are joined so
 * that the query is encoded when the page runs the script.
 */
#include "SearchScript.h"

#include <cwctype>

namespace Sonvia::UI::Panels {
namespace {

const std::wstring kPlaceholder = L"{searchTerms}";

// The prefix must be given in lower case, since only the text is folded.
bool StartsWithNoCase(const std::wstring& text, const std::wstring& prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::towlower(static_cast<wint_t>(text[i])) != static_cast<wint_t>(prefix[i]))
            return false;
    }
    return true;
}

}  // namespace

std::wstring EscapeForScriptLiteral(const std::wstring& text)
{
    std::wstring escaped;
    escaped.reserve(text.size());
    for (const wchar_t c : text) {
        switch (c) {
        case L'\\':
            escaped += L"\\\\";
            break;
        case L'\'':
            escaped += L"\\'";
            break;
        case L'\r':
            escaped += L"\\r";
            break;
        case L'\n':
            escaped += L"\\n";
            break;
        // Script engines before ES2019 treat U+2028 and U+2029 as line ends, which would break off
        // a string literal.
        case 0x2028:
            escaped += L"\\u2028";
            break;
        case 0x2029:
            escaped += L"\\u2029";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

bool IsSearchTemplateAllowed(const std::wstring& urlTemplate)
{
    return StartsWithNoCase(urlTemplate, L"http://") || StartsWithNoCase(urlTemplate, L"https://");
}

std::wstring BuildSearchScript(const std::wstring& urlTemplate, const std::wstring& query)
{
    if (!IsSearchTemplateAllowed(urlTemplate))
        return std::wstring();
    // Closes the literal, adds the encoded query and opens a new literal, so it fits anywhere
    // inside the quoted address.
    const std::wstring replacement = L"' + encodeURIComponent('" + EscapeForScriptLiteral(query) + L"') + '";
    // Escaping leaves the placeholder intact, as it holds none of the escaped characters.
    const std::wstring escaped = EscapeForScriptLiteral(urlTemplate);
    std::wstring address;
    size_t from = 0;
    // The search runs over the template and not the result, so a query that itself contains
    // "{searchTerms}" is not expanded again.
    for (size_t at = escaped.find(kPlaceholder); at != std::wstring::npos; at = escaped.find(kPlaceholder, from)) {
        address.append(escaped, from, at - from);
        address += replacement;
        from = at + kPlaceholder.size();
    }
    address.append(escaped, from, std::wstring::npos);
    return L"location.href='" + address + L"'";
}

}  // namespace Sonvia::UI::Panels
