/*
 * Decides which location a scene starts on: NamedInSentence recognizes the fixed sentence and cuts
 * the file name out of it, and Location returns that name only after finding the file on disk.
 * Text of another form passes through unchanged and unchecked.
 */
#include "SceneMovieText.h"

#include "FileSystemPath.h"
#include "helpers/Utf8Text.h"

#include <cwctype>
#include <filesystem>
#include <system_error>

namespace Sonvia::UI::Controls {
namespace {

// The file a sentence of an earlier scene page names: "" when the text is
// no such sentence (`isSentence` false) or names nothing.
std::wstring NamedInSentence(const std::wstring& text, bool& isSentence)
{
    static const std::wstring start = L"SONVIA scene with ";
    static const std::wstring showing = L", showing ";
    isSentence = false;
    if (text.compare(0, start.size(), start) != 0)
        return std::wstring();
    size_t at = start.size();
    const size_t digits = at;
    while (at < text.size() && std::iswdigit(text[at]))
        ++at;
    if (at == digits)
        return std::wstring();
    // The plural has to be tried first: " sound" also matches the start of " sounds", and the "s"
    // left over would fail both tests below.
    for (const wchar_t* word : {L" sounds", L" sound"}) {
        const std::wstring noun = word;
        if (text.compare(at, noun.size(), noun) != 0)
            continue;
        const size_t rest = at + noun.size();
        if (rest == text.size()) {
            isSentence = true;
            return std::wstring();
        }
        // For "SONVIA scene with 2 sounds, showing a.png", at is 19 and rest is 26, so the name
        // starts at 36.
        if (text.compare(rest, showing.size(), showing) == 0) {
            isSentence = true;
            return text.substr(rest + showing.size());
        }
        return std::wstring();
    }
    return std::wstring();
}

}  // namespace

std::wstring SceneMovieText::Location(const std::wstring& text, const std::wstring& visualFolder)
{
    bool isSentence = false;
    const std::wstring named = NamedInSentence(text, isSentence);
    if (!isSentence)
        return text;
    // The sentence gave the file's name alone, never a folder.
    if (named.empty() || named.find(L'/') != std::wstring::npos || named == L"." || named == L".." ||
        visualFolder.empty())
        return std::wstring();
    // With the error code, a path that cannot be examined counts as no file instead of throwing.
    std::error_code error;
    const std::filesystem::path file = sonvia::ToPath(visualFolder) / sonvia::ToPath(named);
    return std::filesystem::is_regular_file(file, error) ? named : std::wstring();
}

}  // namespace Sonvia::UI::Controls
