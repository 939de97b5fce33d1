#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Sonvia::Web {

// One cookie as the web view's storage holds it (texts in UTF-8).
struct StoredCookie {
    std::string name;
    std::string value;
    // A leading "." makes a domain cookie (the domain and every host inside
    // it); without one the cookie belongs to that host alone.
    std::string domain;
    std::string path;
    bool secure = false;
    // Seconds since the epoch; none for a cookie of the session.
    std::optional<std::int64_t> expires;
};

// Which stored cookie a request to an address would carry: the host must
// lie in the cookie's domain, the path under the cookie's path, a secure
// cookie needs https, and an expired cookie counts no more.
class CookieLookup {
public:
    static bool Matches(const StoredCookie& cookie, const std::string& url, std::int64_t now);
    // The value of the first matching cookie (in the order given) whose name
    // equals `name` ignoring case; "" for none, an empty address or name.
    static std::wstring FindValue(const std::vector<StoredCookie>& cookies, const std::wstring& url,
                                  const std::wstring& name, std::int64_t now);
};

}  // namespace Sonvia::Web
