#pragma once

#include <string>

namespace Sonvia::Web {

// Parts of a page's address and the absolute form of a link on the page, as
// the browser panels read them. Links are always made "http://": the scheme
// of the page is not carried over.
class PageAddress {
public:
    // The host as written in the address ("" when it has none).
    static std::wstring Host(const std::wstring& url);
    // The host, ":" and the port when the address names one, then the path up
    // to (not including) its last "/".
    static std::wstring Folder(const std::wstring& url);
    // A link with a scheme stays as it is (rebuilt escaped, or unescaped when
    // asked); "//host/x" names its host, "/x" is taken from the host's root,
    // a bare name from the page's folder, a relative path with folders from
    // the host's root, and the path made has its "." and ".." folders
    // resolved. "" for a link that does not read as an address.
    static std::wstring MakeAbsolute(const std::wstring& link, const std::wstring& pageUrl, bool unescaped);
    // The address for telling whether two name the same file: scheme and
    // host in lower case (they are read in any), the path as written but for
    // its escapes decoded and its "." and ".." folders resolved ("/" when
    // empty), the query and fragment as written. Text without a scheme and a
    // host stays as it is. UTF-8.
    static std::string Comparable(const std::wstring& url);
    // The text after the last "." of the last path component of the text
    // read as a file path (query included); "" when there is none.
    static std::wstring Extension(const std::wstring& text);
};

}  // namespace Sonvia::Web
