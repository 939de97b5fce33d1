/*
 * Defines the interface's virtual destructor in one place, outside the header.
 */
#include "engine/EngineSkinSource.h"

namespace Sonvia::Services {

EngineSkinSource::~EngineSkinSource() = default;

}  // namespace Sonvia::Services
