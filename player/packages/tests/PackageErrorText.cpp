#include "PackageErrorText.h"

#include <stdexcept>

std::wstring PackageErrorText(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::runtime_error& error) {
        const std::string text = error.what();
        return std::wstring(text.begin(), text.end());
    }
    return L"(none)";
}
