/*
 * Decodes a list line as UTF-8 if all of it is valid, else byte by byte, and trims fields without
 * copying them.
 */
#include "formats/PlaylistText.h"

#include "helpers/Utf8Text.h"
#include "helpers/WesternText.h"

namespace Sonvia::Services {

std::wstring PlaylistText(std::string_view bytes)
{
    std::wstring text;
    if (Helpers::TryFromUtf8(bytes, text))
        return text;
    text.resize(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        text[i] = static_cast<wchar_t>(Helpers::WindowsWesternCharacter(static_cast<unsigned char>(bytes[i])));
    return text;
}

std::string_view TrimmedField(std::string_view bytes)
{
    const size_t first = bytes.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return std::string_view();
    // A character to keep exists by now, so this search succeeds too; " a " gives first 1, last 1
    // and length 1.
    const size_t last = bytes.find_last_not_of(" \t");
    return bytes.substr(first, last - first + 1);
}

}  // namespace Sonvia::Services
