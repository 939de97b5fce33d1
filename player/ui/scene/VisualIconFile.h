#pragma once

#include <string>

namespace Sonvia::UI {

// The picture files the scene shows as item icons: copies that the program
// made in the visual folder, which may go when the scene gets another one.
class VisualIconFile {
public:
    // Deletes the file the icon names (a relative name lies in the visual
    // folder) only when it is a regular file whose real path lies inside the
    // visual folder and is not one of the scene's own files at its top;
    // anything else the movie reported is left alone. True when deleted.
    static bool DeleteIfOwned(const std::wstring& icon);
    // The same rule against a given visual folder.
    static bool DeleteIfOwned(const std::wstring& icon, const std::wstring& visualFolder);
};

}  // namespace Sonvia::UI
