#pragma once

#include "errors/Exception.h"

namespace Sonvia::Services {

// A failed call into the audio engine, carrying the engine's error text.
class AudioException : public Exception {
public:
    using Exception::Exception;
    ~AudioException() override;
};

}  // namespace Sonvia::Services
