#pragma once

#include "api/IBase.h"

#include <iosfwd>

namespace Sonvia::API {

// The program's HTTP client as plug-ins receive it from
// ICore::GetService(IID_IWebClient): a new quiet client per call, which the
// caller ends with Release.
class IWebClient : public IBase {
public:
    SONVIA_INTERFACE(IID_IWebClient, IBase)
    // The libcurl result code of the last transfer made through this client
    // (0 after a success or before any transfer).
    virtual int GetLastResultCode() = 0;
    // HTTP GET of the UTF-8 URL into the stream; false when the transfer failed.
    virtual bool Get(const char* url, std::ostream& out) = 0;
    // Whether the online service can be reached now.
    virtual bool IsOnline() = 0;
};

}  // namespace Sonvia::API
