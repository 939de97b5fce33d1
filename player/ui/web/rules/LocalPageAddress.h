#pragma once

#include <string>

namespace Sonvia::Web {

// Compares what a web view reports with a local page: the web view names a
// page by its path or by its "file://" address, in any letter case, and
// with any "." and ".." folders of the path resolved.
class LocalPageAddress {
public:
    // The URL is the page (its path or its file address).
    static bool Is(const std::wstring& url, const std::wstring& pagePath);
    // The URL contains the page's path or its file address.
    static bool Contains(const std::wstring& url, const std::wstring& pagePath);
    // Equal ignoring ASCII letter case; an empty text equals nothing.
    static bool SameText(const std::wstring& a, const std::wstring& b);
};

}  // namespace Sonvia::Web
