#include "InvokeDocument.h"

#include <charconv>
#include <cmath>

namespace Sonvia::UI::Controls {
namespace {

bool IsXmlCharacter(wchar_t c)
{
    const auto code = static_cast<unsigned long>(c);
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

std::wstring Widen(const char* begin, const char* end)
{
    return std::wstring(begin, end);
}

}  // namespace

std::wstring InvokeDocument::FormatInteger(int value)
{
    char digits[16];
    const std::to_chars_result result = std::to_chars(digits, digits + sizeof digits, value);
    return Widen(digits, result.ptr);
}

std::wstring InvokeDocument::FormatFloat(double value)
{
    float single = static_cast<float>(value);
    if (!std::isfinite(single))
        single = 0.0f;
    // Up to 39 integer digits, the point and six decimals.
    char digits[64];
    const std::to_chars_result result =
        std::to_chars(digits, digits + sizeof digits, static_cast<double>(single), std::chars_format::fixed, 6);
    return Widen(digits, result.ptr);
}

std::wstring InvokeDocument::EscapeText(const std::wstring& text)
{
    std::wstring escaped;
    escaped.reserve(text.size());
    for (const wchar_t c : text) {
        switch (c) {
        case L'&':
            escaped += L"&amp;";
            break;
        case L'<':
            escaped += L"&lt;";
            break;
        case L'>':
            escaped += L"&gt;";
            break;
        case L'"':
            escaped += L"&quot;";
            break;
        default:
            if (IsXmlCharacter(c))
                escaped += c;
            break;
        }
    }
    return escaped;
}

std::wstring InvokeDocument::Build(const std::wstring& name, const std::string& types,
                                   const std::vector<InvokeArgument>& arguments)
{
    std::wstring document = L"<invoke name=\"";
    document += name;
    document += L"\"returntype=\"xml\"><arguments>";
    size_t next = 0;
    for (const char letter : types) {
        if (letter != 'i' && letter != 'f' && letter != 's')
            continue;
        if (next == arguments.size())
            break;
        const InvokeArgument& argument = arguments[next++];
        if (letter == 'i') {
            document += L"<number>" + FormatInteger(argument.AsInteger()) + L"</number>";
        } else if (letter == 'f') {
            document += L"<number>" + FormatFloat(argument.AsNumber()) + L"</number>";
        } else {
            document += L"<string>" + EscapeText(argument.AsText()) + L"</string>";
        }
    }
    document += L"</arguments></invoke>";
    return document;
}

}  // namespace Sonvia::UI::Controls
