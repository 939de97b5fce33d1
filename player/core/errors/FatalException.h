#pragma once

#include "errors/Exception.h"

namespace Sonvia {

// An error after which the program cannot go on; the application object's
// handlers treat it as such.
class FatalException : public Exception {
public:
    using Exception::Exception;
    ~FatalException() override;
};

}  // namespace Sonvia
