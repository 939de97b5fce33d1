#pragma once

#include <string>

namespace Sonvia::Net {

// Where the login cookies come from: the embedded browser's shared cookie
// storage. Called from the GUI thread and from worker threads.
class ICookieSource {
public:
    virtual ~ICookieSource() {}
    // The value of the cookie of that name (any letter case) that the storage
    // holds for the URL; "" when there is none.
    virtual std::wstring GetCookieValue(const std::wstring& url, const std::wstring& name) = 0;
};

}  // namespace Sonvia::Net
