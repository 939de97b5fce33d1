#pragma once

#include "api/IWebClient.h"

namespace Sonvia::StandIns {

// Holds the web client's place until the real one exists: a quiet client
// that transfers nothing. Whoever got it from the core ends it with Release.
class WebClientStandIn : public API::IWebClient {
public:
    int Release() override
    {
        delete this;
        return 0;
    }
    SONVIA_RESERVED_SLOTS
};

}  // namespace Sonvia::StandIns
