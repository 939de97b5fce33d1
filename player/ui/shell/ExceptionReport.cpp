/*
 * Sorts an escaped exception by type, by rethrowing it into a chain of catch clauses, and sets the
 * box kind, text and loop decision for the hook. A FatalException is the one case that clears
 * continueLoop, and an Exception the one that gets the Message box without the prefix.
 */
#include "ExceptionReport.h"

#include "errors/Exception.h"
#include "errors/FatalException.h"
#include "helpers/Utf8Text.h"

namespace Sonvia::UI {

const wchar_t* const ExceptionReport::Prefix = L"Unhandled exception caught in main loop:\r\n";

ExceptionReport ExceptionReport::Describe(Hook hook, std::exception_ptr error)
{
    ExceptionReport report;
    // Rethrowing a null pointer is undefined, so it must be turned away before the try block.
    if (hook == Hook::Fatal || !error) {
        report.text = L"Program has crashed and will terminate.";
        return report;
    }
    const std::wstring prefix = Prefix;
    try {
        std::rethrow_exception(error);
    } catch (const FatalException& fatal) {
        report.text = prefix + fatal.GetMessage();
        report.continueLoop = false;
    } catch (const Exception& failure) {
        report.box = Box::Message;
        report.text = failure.GetMessage();
    } catch (const std::exception& failure) {
        std::wstring what;
        if (!Helpers::TryFromUtf8(failure.what(), what))
            what = L"(unreadable message)";
        report.text = prefix + what + (hook == Hook::Unhandled ? L"\r\nProgram will terminate." : L"");
    } catch (int number) {
        report.text = prefix + L"(" + std::to_wstring(number) + L")";
    } catch (...) {
        report.text = prefix;
    }
    return report;
}

}  // namespace Sonvia::UI
