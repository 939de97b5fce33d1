/*
 * Turns the XML value that a movie call answers with into a bool or a string. Both parsers first
 * rule out an undefined reply, then work on the text that ElementText cuts out of the element.
 */
#include "MovieReply.h"

#include <cwctype>

namespace Sonvia::UI::Controls {
namespace {

// Going on after the inserted text keeps it from being scanned again, so "&amp;amp;" becomes
// "&amp;" and stops there. An empty from would make the loop endless.
void ReplaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to)
{
    size_t at = 0;
    while ((at = text.find(from, at)) != std::wstring::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
}

bool IsUndefined(const std::wstring& reply)
{
    return reply.empty() || reply == L"<undefined/>";
}

}  // namespace

std::wstring MovieReply::ElementText(const std::wstring& reply)
{
    const size_t open = reply.find(L'>');
    if (open == std::wstring::npos)
        return std::wstring();
    const std::wstring after = reply.substr(open + 1);
    const size_t close = after.rfind(L'<');
    if (close == std::wstring::npos || close == 0)
        return std::wstring();
    return after.substr(0, close);
}

bool MovieReply::ParseBool(const std::wstring& reply)
{
    if (IsUndefined(reply))
        return false;
    const std::wstring text = ElementText(reply);
    size_t i = 0;
    while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
        negative = text[i++] == L'-';
    // Only the presence of a digit other than 0 is kept, so a long number cannot overflow: "007"
    // gives true, "000" and "-5" give false.
    bool nonZero = false;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        if (text[i] != L'0')
            nonZero = true;
    }
    return nonZero && !negative;
}

std::wstring MovieReply::ParseString(const std::wstring& reply)
{
    if (IsUndefined(reply))
        return std::wstring();
    std::wstring text = ElementText(reply);
    ReplaceAll(text, L"&quot;", L"\"");
    ReplaceAll(text, L"&lt;", L"<");
    ReplaceAll(text, L"&gt;", L">");
    ReplaceAll(text, L"&amp;", L"&");
    return text;
}

}  // namespace Sonvia::UI::Controls
