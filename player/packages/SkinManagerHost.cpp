/*
 * Defines the abstract host's virtual destructor, which every implementation's own destructor
 * calls.
 */
#include "SkinManagerHost.h"

namespace Sonvia::Services {

SkinManagerHost::~SkinManagerHost() = default;

}  // namespace Sonvia::Services
