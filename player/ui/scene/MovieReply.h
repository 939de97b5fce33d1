#pragma once

#include <string>

namespace Sonvia::UI::Controls {

// What the scene movie answers to a call that asks for a result, an XML
// value such as "<number>1</number>", "<string>text</string>", "<true/>" or
// "<undefined/>". Only the text between the first ">" and the last "<" counts.
class MovieReply {
public:
    // True when that text begins with a whole number above 0 (blanks, a
    // sign, digits); "<undefined/>", an empty reply and anything else: false.
    static bool ParseBool(const std::wstring& reply);
    // That text with &quot; &lt; &gt; and then &amp; decoded, in this order,
    // so an escaped entity stays an entity; "<undefined/>" and "" give "".
    static std::wstring ParseString(const std::wstring& reply);

    // The text between the first ">" and the last "<" after it; empty when
    // either is missing.
    static std::wstring ElementText(const std::wstring& reply);
};

}  // namespace Sonvia::UI::Controls
