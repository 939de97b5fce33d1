/*
 * Defines the destructor out of line; the message is kept by Exception.
 */
#include "errors/FatalException.h"

namespace Sonvia {

FatalException::~FatalException() = default;

}  // namespace Sonvia
