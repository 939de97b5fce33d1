#pragma once

#include <string>

namespace Sonvia::Net {

// The parts of an absolute URL that the online services decide on, as
// libcurl's own parser reads them (so the decision and the transfer agree).
struct UrlParts {
    bool valid = false;
    std::string scheme;  // lower case
    std::string host;    // lower case, without brackets for IPv6
    int port = 0;        // the explicit port, else the scheme's default
    std::string path;    // as written (still percent-encoded), "/" when none

    static UrlParts Parse(const std::string& url);

    bool IsLoopback() const;
};

}  // namespace Sonvia::Net
