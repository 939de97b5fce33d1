#pragma once

#include <string>

namespace Sonvia::UI {

// What the open path gets for an argument the program was started with:
// "file://" addresses (a desktop's "open with" passes local files so)
// become local paths, and a relative path is made absolute against the
// folder the program was started in, so that it means the same in the
// player that runs. Other addresses ("sns://", "http://", any web location
// such as "HTTP:/x") and absolute paths stay as they are.
class OpenArguments {
public:
    static std::wstring Resolve(const std::wstring& argument, const std::wstring& workingFolder);
    // This process's working folder; empty when it cannot be read.
    static std::wstring WorkingFolder();
};

}  // namespace Sonvia::UI
