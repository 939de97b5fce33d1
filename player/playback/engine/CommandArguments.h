#pragma once

#include <string>
#include <vector>

namespace Sonvia::Services {

// The numbers of a text command: up to three arguments read as the decimal
// number they begin with. A missing argument, and one that begins with no
// number, is 0.0.
class CommandArguments {
public:
    explicit CommandArguments(const std::vector<std::wstring>& arguments);

    // Argument n (0 to 2).
    double Value(int n) const;
    float Float(int n) const;
    // Cut toward zero, held inside the range of int.
    int Integer(int n) const;
    // True only for exactly 1.0.
    bool Flag(int n) const;

    // The decimal number at the start of the text (after blanks), 0.0 when
    // there is none or it is not finite.
    static double LeadingNumber(const std::wstring& text);

private:
    double mValues[3] = {0.0, 0.0, 0.0};
};

}  // namespace Sonvia::Services
