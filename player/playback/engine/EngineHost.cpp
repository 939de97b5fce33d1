/*
 * Gives the host interface's virtual destructor its single out-of-line definition.
 */
#include "engine/EngineHost.h"

namespace Sonvia::Services {

EngineHost::~EngineHost() = default;

}  // namespace Sonvia::Services
