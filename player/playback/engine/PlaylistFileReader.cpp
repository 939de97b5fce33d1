/*
 * Defines the interface's virtual destructor out of line, in one place.
 */
#include "engine/PlaylistFileReader.h"

namespace Sonvia::Services {

PlaylistFileReader::~PlaylistFileReader() = default;

}  // namespace Sonvia::Services
