#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sonvia::bass::fuzz {

// A server's answer as a URL download meets it: the first byte chooses
// whether its head comes as header lines (HTTP, as libcurl hands them on)
// or as the start of the body (a station's "ICY 200 OK"), the second how
// the bytes are cut into network pieces; the rest is the answer. The head
// is parsed, its "icy-metaint" splits the body into audio and metadata, and
// the split is checked against a plain reading of the same bytes, whole.
// Returns what was broken, empty when nothing.
std::string runOneResponse(const uint8_t* data, size_t size);

} // namespace sonvia::bass::fuzz
