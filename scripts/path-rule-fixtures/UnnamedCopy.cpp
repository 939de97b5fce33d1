// A folder's name made by the UTF-8 helper's out parameter.
#include "helpers/Utf8Text.h"

#include <fcntl.h>
#include <string>

int OpenUnnamed(const std::wstring& folder)
{
    std::string bytes;
    int descriptor = -1;
    if (!folder.empty() && Helpers::TryToUtf8(folder, bytes))
        descriptor = ::open(bytes.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);  // caught
    return descriptor;
}

// The same name in another function holds the one conversion's bytes.
int OpenNamed(const std::wstring& path)
{
    const std::string bytes = sonvia::PathBytes(path);
    return ::open(bytes.c_str(), O_RDONLY | O_CLOEXEC);
}

// Measured, not opened: a name's length.
bool FitsAName(const std::wstring& name)
{
    std::string bytes;
    return Helpers::TryToUtf8(name, bytes) && bytes.size() <= 255;
}

// Taken first from the helper, then from the one conversion.
int OpenAgain(const std::wstring& path)
{
    std::string bytes = Helpers::ToUtf8(path);
    if (bytes.empty())
        return -1;
    bytes = sonvia::PathBytes(path);
    return ::open(bytes.c_str(), O_RDONLY);
}
