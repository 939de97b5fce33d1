#pragma once

#include <exception>
#include <string>

namespace Sonvia::UI {

// What the application's exception hooks report for an exception that
// reached them, and whether the main loop goes on.
struct ExceptionReport {
    enum class Hook { MainLoop, Unhandled, Fatal };
    enum class Box { Message, Error };

    Box box = Box::Error;
    std::wstring text;
    // Only meaningful for the main-loop hook.
    bool continueLoop = true;

    // The text that leads every error box about an escaped exception.
    static const wchar_t* const Prefix;

    // The report for the exception (null for the fatal hook, which has none).
    static ExceptionReport Describe(Hook hook, std::exception_ptr error);
};

}  // namespace Sonvia::UI
