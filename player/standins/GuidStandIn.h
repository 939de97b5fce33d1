#pragma once

#include <string>

namespace Sonvia {
namespace Standins {

// A GUID and its lower-case text (36 characters), as the core's Guid helper
// will give them.
class Guid {
public:
    // A new random (version 4) GUID.
    static Guid Generate();
    // True when the text holds exactly four '-' and reads as a GUID; then it is taken.
    bool Parse(const std::wstring& text);
    const std::wstring& ToString() const { return text_; }

private:
    std::wstring text_;
};

}  // namespace Standins
}  // namespace Sonvia
