#pragma once

#include <string>

namespace Sonvia::IO {

// How the Echoverse manager tells package locations apart.
namespace SkinLocations {

// A web location (IsWebLocation): a package to download, never a file here.
bool IsWebAddress(const std::wstring& location);
// A regular file (links followed) is there.
bool IsFile(const std::wstring& path);
// The last component of a path ("x.sns" of "/a/x.sns").
std::wstring FileNameOf(const std::wstring& path);
// The extension of the file name, without the dot; "" when none.
std::wstring ExtensionOf(const std::wstring& path);

}  // namespace SkinLocations
}  // namespace Sonvia::IO
