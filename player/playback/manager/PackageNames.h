#pragma once

#include <set>
#include <string>

namespace Sonvia::Services {

// The names a playlist package gives its files, and the checks every name
// read from a package passes before it is used: a package comes from another
// user or a web page, and nothing in it may reach outside the folders the
// import writes into.
class PackageNames {
public:
    // The manifest entry, first in every package.
    static constexpr const wchar_t* ManifestEntry = L"manifest.xml";

    // One plain file name: not empty, not "." or "..", without '/', '\\' or NUL.
    static bool IsSingleName(const std::wstring& name);
    // A web location (IsWebLocation): an address to download from.
    static bool IsWebAddress(const std::wstring& location);
    // An Echoverse package's entry: the extension "sns" in any letter case.
    static bool IsSkinEntry(const std::wstring& name);
    // The folder a package's songs go into, made from the package's name:
    // separators become '_', leading dots are dropped, "Playlist" when nothing
    // is left.
    static std::wstring FolderName(const std::wstring& packageName);
    // The entry name for an Echoverse package file: its file name, with
    // ".sns" added when it does not end so (the import tells packages by it).
    static std::wstring SkinEntryName(const std::wstring& path);
    // `name`, or "name (2).ext", "name (3).ext" ... when a name equal to it
    // in ASCII letter case is in `used` (the library finds songs regardless of
    // ASCII case); the result is added to `used` in lower case.
    static std::wstring Unique(const std::wstring& name, std::set<std::wstring>& used);
};

}  // namespace Sonvia::Services
