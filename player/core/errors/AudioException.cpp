/*
 * Defines the destructor out of line; message handling is inherited from Exception.
 */
#include "errors/AudioException.h"

namespace Sonvia::Services {

AudioException::~AudioException() = default;

}  // namespace Sonvia::Services
