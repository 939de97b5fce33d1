#pragma once

#include <string>

namespace Sonvia::UI::Panels {

// The text of a single-quoted JavaScript string literal holding `text`:
// backslash, quote, CR, LF and the line and paragraph separators
// (U+2028, U+2029) are written as escapes.
std::wstring EscapeForScriptLiteral(const std::wstring& text);

// Only web addresses (http, https) may become a page's location: a search
// template comes from a downloaded document or the settings.
bool IsSearchTemplateAllowed(const std::wstring& urlTemplate);

// The script that sends a page to the template with every "{searchTerms}"
// replaced by the query, which the page itself URI-encodes:
//   location.href='A' + encodeURIComponent('query') + 'B'
// Empty when the template is not allowed.
std::wstring BuildSearchScript(const std::wstring& urlTemplate, const std::wstring& query);

}  // namespace Sonvia::UI::Panels
