#pragma once

#include <cstddef>
#include <cstdint>

namespace Sonvia {
namespace IO {
namespace Fuzz {

// The first byte picks the reader: the Echoverse manifest, movies.xml, the
// add-on package manifest (each then written back), or the motion reader on an
// entry of one of the motion names. The rest is the document or entry. Whatever
// the bytes, this must neither crash nor hang nor touch memory it does not own.
void RunOneDocumentInput(const uint8_t* data, size_t size);

}  // namespace Fuzz
}  // namespace IO
}  // namespace Sonvia
