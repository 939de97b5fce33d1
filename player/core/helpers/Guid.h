#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace Sonvia {

// A UUID with its canonical text in lower case (36 characters: groups of 8,
// 4, 4, 4 and 12 hexadecimal digits joined by "-"). Used for the per-install
// player id, package and Echoverse ids and unique file names.
class Guid {
public:
    // A new random (version 4) UUID from the system's random source.
    void Generate();
    // True when the text holds exactly four "-" (nothing else is checked);
    // then the text, in lower case, becomes this Guid's text, and its UUID is
    // read from it (the null UUID when the text is no UUID). False, with
    // nothing changed, otherwise. A null text counts as empty.
    bool Parse(const wchar_t* text);

    const std::wstring& GetText() const { return mText; }
    // The sixteen bytes; all zero for the null UUID.
    const std::array<uint8_t, 16>& GetBytes() const { return mBytes; }
    bool IsNull() const;

private:
    std::array<uint8_t, 16> mBytes{};
    std::wstring mText;
};

}  // namespace Sonvia
