/*
 * Builds search-field texts from UTF-8 strings that may be null. Wide turns null into an empty
 * string, so a null and an empty description both fall through to the name, then to the index.
 */
#include "SearchHint.h"

#include "helpers/Utf8Text.h"

namespace Sonvia::UI::Panels {
namespace {

std::wstring Wide(const char* text)
{
    return text != nullptr ? Helpers::FromUtf8(text) : std::wstring();
}

}  // namespace

std::wstring FieldText(const char* description, const char* name, int field)
{
    std::wstring text = Wide(description);
    if (text.empty())
        text = Wide(name);
    if (text.empty())
        text = L"Context " + std::to_wstring(field);
    return text;
}

std::wstring TaskSearchHint(const char* taskName)
{
    return L"Search " + Wide(taskName);
}

}  // namespace Sonvia::UI::Panels
