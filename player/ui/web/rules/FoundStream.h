#pragma once

#include <string>
#include <vector>

namespace Sonvia::Web {

// How a music stream found on a web page is named and stored: its file name
// parts, its title in the found-music list, the location kept for it, and
// whether a new list of found addresses differs from the last one.
class FoundStream {
public:
    struct FileName {
        std::wstring name;       // before the file name's last "."
        std::wstring extension;  // after it ("" when there is none)
    };

    // The text after the address's last "/" (the whole address without one),
    // split at its last "."; a query or fragment stays in the extension.
    static FileName Split(const std::wstring& address);
    // Pages hand addresses over as one character per byte: the bytes read as
    // UTF-8. Where that fails (a character above 255, or bytes that are not
    // UTF-8), the address in the locale's encoding read as UTF-8; where that
    // fails too, the address as it came. Escapes stay escaped.
    static std::wstring RepairLocation(const std::wstring& address);
    // name + "." + extension of the file name (the "." always there), with
    // its escapes decoded as UTF-8; undecoded when that gives no text.
    static std::wstring Title(const std::wstring& address);
    // The name (no extension, escapes kept) of the file named by the
    // address's path alone (no scheme, host, query or fragment).
    static std::wstring PathName(const std::wstring& address);
    // The same addresses in the same order, compared exactly.
    static bool SameList(const std::vector<std::wstring>& a, const std::vector<std::wstring>& b);
};

}  // namespace Sonvia::Web
