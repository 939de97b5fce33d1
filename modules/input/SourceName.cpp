/*
 * Splits source names into the parts the module needs, leaving web locations and extensions to the
 * WebLocation functions.
 */
#include "SourceName.h"

#include "WebLocation.h"

#include <cwctype>

namespace sonvia::input {

namespace {

std::wstring LastPart(const std::wstring& name)
{
    const size_t slash = name.rfind(L'/');
    return slash == std::wstring::npos ? name : name.substr(slash + 1);
}

}  // namespace

std::wstring LowerCase(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return text;
}

std::wstring LoadExtension(const std::wstring& name)
{
    return sonvia::LocationLowerExtension(name);
}

bool IsStreamName(const std::wstring& name)
{
    return sonvia::IsWebLocation(name);
}

std::wstring DisplayName(const std::wstring& name)
{
    // The directories go first, so that a dot in one is not taken for the extension's: "v1.2/song"
    // gives "song". Only the last dot counts: "a.b.mp3" gives "a.b".
    const std::wstring part = LastPart(name);
    const size_t dot = part.rfind(L'.');
    return dot == std::wstring::npos ? part : part.substr(0, dot);
}

std::wstring TypeExtension(const std::wstring& name)
{
    return sonvia::LocationExtension(name);
}

}  // namespace sonvia::input
