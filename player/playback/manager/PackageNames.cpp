/*
 * Turns the names a package carries into names usable on disk, and makes names for the packages
 * written. The three checks only answer yes or no, while FolderName, SkinEntryName and Unique
 * build a usable name from whatever they get. Letter case is folded for ASCII only, by AsciiLower,
 * so results do not depend on the locale.
 */
#include "manager/PackageNames.h"

#include "helpers/FileNameParts.h"
#include "helpers/RemoteTest.h"


namespace Sonvia::Services {
namespace {

std::wstring AsciiLower(std::wstring text)
{
    for (wchar_t& c : text) {
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return text;
}

}  // namespace

bool PackageNames::IsSingleName(const std::wstring& name)
{
    // The length 3 is given because the text holds a NUL, at which the constructor would otherwise
    // stop.
    static const std::wstring separators(L"/\\\0", 3);
    return !name.empty() && name != L"." && name != L".." && name.find_first_of(separators) == std::wstring::npos;
}

bool PackageNames::IsWebAddress(const std::wstring& location)
{
    return IsWebLocation(location);
}

bool PackageNames::IsSkinEntry(const std::wstring& name)
{
    return AsciiLower(FileNameParts::Split(name).extension) == L"sns";
}

std::wstring PackageNames::FolderName(const std::wstring& packageName)
{
    std::wstring folder = packageName;
    for (wchar_t& c : folder) {
        if (c == L'/' || c == L'\\' || c == L'\0')
            c = L'_';
    }
    // A name of dots alone finds npos and is erased whole, so "..." becomes "Playlist", while
    // "../b" ends as "_b".
    folder.erase(0, folder.find_first_not_of(L'.'));
    return folder.empty() ? std::wstring(L"Playlist") : folder;
}

std::wstring PackageNames::SkinEntryName(const std::wstring& path)
{
    const FileNameParts parts = FileNameParts::Split(path);
    if (IsSkinEntry(parts.Joined()))
        return parts.Joined();
    return (parts.extension.empty() ? parts.name : parts.Joined()) + L".sns";
}

std::wstring PackageNames::Unique(const std::wstring& name, std::set<std::wstring>& used)
{
    if (used.insert(AsciiLower(name)).second)
        return name;
    const FileNameParts parts = FileNameParts::Split(name);
    for (int n = 2;; ++n) {
        const std::wstring candidate = parts.name + L" (" + std::to_wstring(n) + L")." + parts.extension;
        if (used.insert(AsciiLower(candidate)).second)
            return candidate;
    }
}

}  // namespace Sonvia::Services
