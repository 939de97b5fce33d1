#pragma once

#include <string>

namespace Sonvia::UI::Controls {

// One argument of a call to the scene movie, as the caller passes it; the
// call's type letter decides how it is written.
class InvokeArgument {
public:
    InvokeArgument(int value) : mNumber(value), mIsInteger(true) {}
    InvokeArgument(float value) : mNumber(value) {}
    InvokeArgument(double value) : mNumber(value) {}
    InvokeArgument(const wchar_t* text) : mText(text != nullptr ? text : L"") {}
    InvokeArgument(std::wstring text) : mText(std::move(text)) {}

    // A number cut toward zero and held inside the range of int; 0 for a text
    // or a number that is not finite.
    int AsInteger() const;
    // 0 for a text.
    double AsNumber() const { return mNumber; }
    // Empty for a number.
    const std::wstring& AsText() const { return mText; }

private:
    double mNumber = 0.0;
    bool mIsInteger = false;
    std::wstring mText;
};

}  // namespace Sonvia::UI::Controls
