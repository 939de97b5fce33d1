#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Sonvia::UI::Controls {

// Cuts the bytes of one connection into NUL-terminated messages, whatever
// the receives they came in: a message split across receives is joined, and
// several messages in one receive all come out, in order.
class MovieFramer {
public:
    explicit MovieFramer(size_t largestMessage) : mLargest(largestMessage) {}

    // Appends the complete messages (without their NUL) to `messages`. False
    // when a message grows beyond the largest size: the connection is then
    // of no further use.
    bool Append(const char* data, size_t size, std::vector<std::string>& messages);

    // Bytes of an unfinished message held so far.
    size_t Pending() const { return mPartial.size(); }

private:
    size_t mLargest;
    std::string mPartial;
};

}  // namespace Sonvia::UI::Controls
