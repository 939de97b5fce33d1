#pragma once

#include <string>
#include <vector>

class wxString;

namespace Sonvia::UI {

// The program's arguments as the desktop gives them: bytes, read as every
// path is. The toolkit reads its argument list through the locale (under
// "C" a name beyond ASCII comes out garbled, and one that is no UTF-8 stops
// it), so it is given each plain ASCII argument as it is, its own options
// among them, and a stand-in for every other one.
class ToolkitArguments {
public:
    // Keeps main()'s arguments; the list for the toolkit, valid while the
    // process runs.
    static std::vector<char*> Hand(int argc, char** argv);
    // An argument of what the toolkit left of its list, as the program's text.
    static std::wstring Text(const wxString& argument);
};

}  // namespace Sonvia::UI
