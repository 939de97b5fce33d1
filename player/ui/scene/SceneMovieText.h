#pragma once

#include <string>

namespace Sonvia::UI::Controls {

// An Echoverse's scene text, as the scene page takes it to start the scene:
// the location of what the scene shows (a file of the visual folder or an
// address). Packages written while the page described its scene in a
// sentence ("SONVIA scene with 2 sounds, showing cfe1….png") hold that
// sentence instead; what it names is the scene's picture when the visual
// folder holds that file.
class SceneMovieText {
public:
    // The location to start the scene on: the text itself, or for such a
    // sentence the file it names, or empty when that file is not in the
    // visual folder or it names none.
    static std::wstring Location(const std::wstring& text, const std::wstring& visualFolder);
};

}  // namespace Sonvia::UI::Controls
