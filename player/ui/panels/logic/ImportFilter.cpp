/*
 * Turns a list of file types into one wildcard string for the file dialog. Extension reduces each
 * spelling to the bare extension, and the loop grows two lists side by side: the one shown to the
 * user and the one used for matching.
 */
#include "logic/ImportFilter.h"

#include <cwctype>

namespace Sonvia::UI::Panels {

namespace {

// "mp3", ".mp3" and "*.mp3" all give "mp3"; characters that would end a
// pattern or the wildcard are dropped.
std::wstring Extension(const std::wstring& type)
{
    // Only leading characters are skipped here; a dot further in stays, so "*.tar.gz" gives
    // "tar.gz".
    size_t start = 0;
    while (start < type.size() && (type[start] == L'*' || type[start] == L'.' || type[start] == L' '))
        ++start;
    std::wstring extension;
    for (size_t at = start; at < type.size(); ++at) {
        const wchar_t c = type[at];
        if (c != L'|' && c != L';' && c != L'(' && c != L')' && c != L' ')
            extension += c;
    }
    return extension;
}

std::wstring Upper(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    return text;
}

}  // namespace

std::wstring BuildImportWildcard(const std::vector<std::wstring>& fileTypes)
{
    std::wstring shown;
    std::wstring patterns;
    for (const std::wstring& type : fileTypes) {
        const std::wstring extension = Extension(type);
        // A type such as "*.*" or "" leaves nothing and adds no pattern.
        if (extension.empty())
            continue;
        const std::wstring pattern = L"*." + extension;
        shown += (shown.empty() ? L"" : L";") + pattern;
        patterns += (patterns.empty() ? L"" : L";") + pattern;
        const std::wstring upper = L"*." + Upper(extension);
        // A type already in upper case, such as "MP3", would otherwise be listed twice.
        if (upper != pattern)
            patterns += L";" + upper;
    }
    if (patterns.empty())
        return L"All Files (*)|*";
    return L"All Supported Files (" + shown + L")|" + patterns;
}

}  // namespace Sonvia::UI::Panels
