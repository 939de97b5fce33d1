#pragma once

#include <string>
#include <vector>

namespace Sonvia::UI::Controls {

// A message from the scene movie read as a command: "Name,arguments".
struct MovieCommand {
    std::wstring name;       // before the first comma; the whole text without one
    std::wstring arguments;  // after the first comma, unsplit; empty without one

    static MovieCommand Parse(const std::wstring& message);
    // The arguments at every comma: an empty piece between two commas counts,
    // an empty last piece is dropped, and an empty text gives no argument.
    static std::vector<std::wstring> SplitArguments(const std::wstring& text);
};

}  // namespace Sonvia::UI::Controls
