#pragma once

#include <cstddef>
#include <string>

#include "ResponseHeaders.h"

namespace sonvia::bass {

// A station's "ICY 200 OK" answer is no HTTP to libcurl, so its status and
// header lines come as the start of the body. Fed the body's first bytes
// piece by piece, this holds them until it knows whether they begin with
// such a head, moves the head's lines into the headers, and keeps the bytes
// after it for the caller.
class IcyHeadReader {
public:
    // Takes the next piece; true once the head (if any) is complete and the
    // rest is the body. `headers` holds the lines libcurl found: a response
    // that has some is HTTP, and its body has no head.
    bool take(const unsigned char* data, size_t size, ResponseHeaders& headers);
    // Bytes held so far.
    size_t held() const { return mHead.size(); }
    // The body's bytes after the head; the reader is empty afterwards.
    std::string takeRest() { return std::move(mHead); }

private:
    std::string mHead;
};

} // namespace sonvia::bass
