#pragma once

#include <string>

namespace Sonvia::Web {

// The scene page "SONVIA.html" ships in the application data folder and is
// shown from the visual folder (where the files it shows lie): it is copied
// there when it is missing or older than the shipped one. The copy goes to
// a temporary file beside it first (TemporaryBeside) and is renamed into
// place.
class ScenePageFile {
public:
    static constexpr const wchar_t* Name = L"SONVIA.html";

    // True when the visual folder holds a current copy afterwards.
    static bool Install(const std::wstring& applicationDataFolder, const std::wstring& visualFolder);
};

}  // namespace Sonvia::Web
