/*
 * Runs the action under a handler for one exception type, so a refusal becomes text to compare.
 */
#include "PackageErrorText.h"

#include "errors/Exception.h"

std::wstring PackageErrorText(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Sonvia::Exception& error) {
        return error.GetMessage();
    }
    return L"(none)";
}
