#pragma once

#include "InvokeArgument.h"

#include <string>
#include <vector>

namespace Sonvia::UI::Controls {

// The text of a call to a function of the scene movie, one line:
//   <invoke name="NAME"returntype="xml"><arguments>...</arguments></invoke>
// (no blank before returntype; every call asks for "xml"). Each type letter
// takes the next argument: "i" <number>%d</number>, "f" <number> of the value
// in single precision with six decimals, "s" <string> of the text with & < > "
// escaped. Other letters are skipped and take nothing; a letter without an
// argument left writes nothing.
//
// Numbers are written with a decimal point whatever the locale, and a number
// that is not finite as 0. Texts lose NUL and every other character XML
// cannot carry (a NUL would end the message early).
class InvokeDocument {
public:
    // As UTF-8, ready for the link (MovieLink::SendUtf8).
    static std::string BuildUtf8(const std::wstring& name, const std::string& types, const InvokeArgument* arguments,
                                 size_t count);
    static std::string BuildUtf8(const std::wstring& name, const std::string& types,
                                 const std::vector<InvokeArgument>& arguments)
    {
        return BuildUtf8(name, types, arguments.data(), arguments.size());
    }
    static std::wstring Build(const std::wstring& name, const std::string& types,
                              const std::vector<InvokeArgument>& arguments);
};

}  // namespace Sonvia::UI::Controls
