/*
 * Sorts package locations by their text, except IsFile, which asks the file system and so gives an
 * answer that holds only for that moment.
 */
#include "SkinLocations.h"

#include "FileSystemPath.h"
#include "helpers/RemoteTest.h"
#include "helpers/Utf8Text.h"

#include <sys/stat.h>

namespace Sonvia::IO::SkinLocations {

bool IsWebAddress(const std::wstring& location)
{
    return Services::IsWebLocation(location);
}

bool IsFile(const std::wstring& path)
{
    struct stat info;
    return !path.empty() && ::stat(sonvia::PathBytes(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::wstring FileNameOf(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L'/');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// Looks at the file name only, so a dot in a folder does not count: "/a.b/x" gives "",
// "/a/x.y.sns" gives "sns".
std::wstring ExtensionOf(const std::wstring& path)
{
    const std::wstring name = FileNameOf(path);
    const size_t dot = name.find_last_of(L'.');
    return dot == std::wstring::npos ? std::wstring() : name.substr(dot + 1);
}

}  // namespace Sonvia::IO::SkinLocations
