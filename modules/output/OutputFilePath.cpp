/*
 * Reduces the requested name to a bare file name, then joins folder, name and extension;
 * "../a/Song.WAV" in "/tmp" gives "/tmp/Song.wav".
 */
#include "OutputFilePath.h"

#include <algorithm>
#include <cwctype>

namespace {

constexpr const wchar_t* kDefaultName = L"output";
constexpr const wchar_t* kExtension = L".wav";

bool endsWithExtension(const std::wstring& name)
{
    const std::wstring extension = kExtension;
    // Keeps the iterator below from pointing before the start of a shorter name.
    if (name.size() < extension.size())
        return false;
    return std::equal(extension.begin(), extension.end(), name.end() - static_cast<long>(extension.size()),
                      [](wchar_t a, wchar_t b) { return std::towlower(a) == std::towlower(b); });
}

}  // namespace

std::wstring OutputFilePath(const std::wstring& tempFolder, const std::wstring& requestedName)
{
    if (tempFolder.empty())
        return std::wstring();
    const size_t separator = requestedName.find_last_of(L"/\\");
    std::wstring name = separator == std::wstring::npos ? requestedName : requestedName.substr(separator + 1);
    std::replace_if(name.begin(), name.end(), [](wchar_t c) { return c < 0x20 || c == 0x7f; }, L'_');
    if (name == L"." || name == L"..")
        name.clear();
    // One extension is removed in whatever case it was typed, since the last line adds it again. A
    // name of just ".wav" becomes empty here, so the default has to be filled in afterwards.
    if (endsWithExtension(name))
        name.resize(name.size() - std::wstring(kExtension).size());
    if (name.empty())
        name = kDefaultName;
    std::wstring folder = tempFolder;
    if (folder.back() != L'/')
        folder += L'/';
    return folder + name + kExtension;
}
