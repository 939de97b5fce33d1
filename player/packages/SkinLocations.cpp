#include "SkinLocations.h"

#include "helpers/Utf8Text.h"
#include "services/PathManager.h"

#include <sys/stat.h>

namespace Sonvia::IO::SkinLocations {

bool IsWebAddress(const std::wstring& location)
{
    std::wstring scheme = Services::PathManager::GetScheme(location);
    for (wchar_t& c : scheme) {
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return (scheme == L"http" || scheme == L"https" || scheme == L"ftp") &&
           location.compare(scheme.size(), 3, L"://") == 0;
}

bool IsFile(const std::wstring& path)
{
    std::string bytes;
    struct stat info;
    return !path.empty() && Helpers::TryToUtf8(path, bytes) && ::stat(bytes.c_str(), &info) == 0 &&
           S_ISREG(info.st_mode);
}

std::wstring FileNameOf(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L'/');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring ExtensionOf(const std::wstring& path)
{
    const std::wstring name = FileNameOf(path);
    const size_t dot = name.find_last_of(L'.');
    return dot == std::wstring::npos ? std::wstring() : name.substr(dot + 1);
}

}  // namespace Sonvia::IO::SkinLocations
