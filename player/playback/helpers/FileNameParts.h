#pragma once

#include <string>

namespace Sonvia::Services {

// A path's last component split as the toolkit's file-name class splits it:
// the extension is the text after the last dot, except that a leading dot
// marks a hidden file rather than an extension. Whatever follows the last '/'
// counts, so a URL's query stays part of the name and extension.
struct FileNameParts {
    std::wstring name;
    std::wstring extension;

    static FileNameParts Split(const std::wstring& path);
    // Name and extension joined by a dot, also when there is no extension:
    // "song.mp3", "noext.".
    std::wstring Joined() const { return name + L"." + extension; }
};

}  // namespace Sonvia::Services
