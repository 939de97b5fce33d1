#pragma once

#include <string>
#include <string_view>

namespace Sonvia::Web {

// What a web view loads for an address given by the program or typed by the
// user: the text percent-escaped as UTF-8 wherever a character may not stand
// in an address ("%", "+" and "#" are left alone, so escaped text and a
// fragment survive); with a scheme it is loaded as it is; without one it is a
// file path ("~" is the home folder, a relative path is taken from the
// current folder); text that still does not read as an address loads nothing.
class AddressRule {
public:
    struct Request {
        bool valid = false;
        std::string url;  // UTF-8, escaped
    };

    static Request Resolve(std::wstring_view text, const std::wstring& homeFolder,
                           const std::wstring& currentFolder);
    // With this process's home folder and working folder.
    static Request ResolveHere(std::wstring_view text);

    // The text as UTF-8 with every byte escaped that may not stand in an
    // address; "%" is kept as it is.
    static std::string Escape(std::wstring_view text);
    // Whether escaped text reads as an address: not empty, every "%" starts
    // an escape, at most one "#", no "[" or "]" outside the authority.
    static bool Parses(std::string_view escaped);
    // "file://" and the absolute path (its bytes), escaped for a URL path.
    static std::string FileUrl(std::string_view absolutePath);
};

}  // namespace Sonvia::Web
