/*
 * Splits by two searches from the right: the last '/' bounds the file name, then the last dot in
 * it parts name and extension.
 */
#include "helpers/FileNameParts.h"

namespace Sonvia::Services {

FileNameParts FileNameParts::Split(const std::wstring& path)
{
    const size_t slash = path.rfind(L'/');
    const std::wstring fileName = slash == std::wstring::npos ? path : path.substr(slash + 1);
    FileNameParts parts;
    const size_t dot = fileName.rfind(L'.');
    // ".list" stays whole as the name; "song." gets an empty extension.
    if (dot == std::wstring::npos || dot == 0) {
        parts.name = fileName;
        return parts;
    }
    parts.name = fileName.substr(0, dot);
    parts.extension = fileName.substr(dot + 1);
    return parts;
}

}  // namespace Sonvia::Services
