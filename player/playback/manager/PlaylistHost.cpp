/*
 * Holds the interface's virtual destructor, its one function with a body.
 */
#include "manager/PlaylistHost.h"

namespace Sonvia::Services {

PlaylistHost::~PlaylistHost() = default;

}  // namespace Sonvia::Services
