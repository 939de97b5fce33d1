#include "ToolkitArguments.h"

#include "FileSystemPath.h"

#include <wx/string.h>

#include <cstdlib>

namespace Sonvia::UI {
namespace {

// Begins no option and no name anyone gives.
const char* const kStandIn = "\x01sonvia-argument-";

struct Held {
    std::vector<std::string> arguments;
    std::vector<std::string> standIns;
};

Held& Kept()
{
    static Held held;
    return held;
}

bool IsPlainAscii(const char* text)
{
    for (const char* c = text; *c != '\0'; ++c) {
        if (static_cast<unsigned char>(*c) >= 0x80)
            return false;
    }
    return true;
}

}  // namespace

std::vector<char*> ToolkitArguments::Hand(int argc, char** argv)
{
    Held& held = Kept();
    held.arguments.assign(argv, argv + argc);
    held.standIns.clear();
    // The list points into these strings, and growth would move them; one slot per argument rules
    // that out.
    held.standIns.reserve(held.arguments.size());
    std::vector<char*> list;
    for (int i = 0; i < argc; ++i) {
        if (IsPlainAscii(argv[i])) {
            list.push_back(argv[i]);
            continue;
        }
        // The program's own name goes to the toolkit as the program's name.
        held.standIns.push_back(i == 0 ? std::string("Sonvia") : kStandIn + std::to_string(i));
        list.push_back(held.standIns.back().data());
    }
    list.push_back(nullptr);
    return list;
}

std::wstring ToolkitArguments::Text(const wxString& argument)
{
    const Held& held = Kept();
    const std::wstring text = argument.ToStdWstring();
    const std::wstring prefix = sonvia::PathText(kStandIn);
    if (text.compare(0, prefix.size(), prefix) != 0)
        return text;
    const size_t index = std::wcstoul(text.c_str() + prefix.size(), nullptr, 10);
    return index < held.arguments.size() ? sonvia::PathText(held.arguments[index]) : text;
}

}  // namespace Sonvia::UI
