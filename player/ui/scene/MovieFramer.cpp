/*
 * Collects received bytes in mPartial until a NUL completes a message, and carries an unfinished
 * rest over to the next call.
 */
#include "MovieFramer.h"

#include <cstring>

namespace Sonvia::UI::Controls {

bool MovieFramer::Append(const char* data, size_t size, std::vector<std::string>& messages)
{
    const char* end = data + size;
    while (data < end) {
        const void* found = std::memchr(data, '\0', static_cast<size_t>(end - data));
        const char* stop = found != nullptr ? static_cast<const char*>(found) : end;
        const size_t piece = static_cast<size_t>(stop - data);
        // Tested before the copy, so mPartial stays within the limit: with a largest size of 4, 2
        // held bytes and 3 new ones fail.
        if (mPartial.size() + piece > mLargest) {
            mPartial.clear();
            return false;
        }
        mPartial.append(data, piece);
        if (found == nullptr)
            break;
        messages.push_back(std::move(mPartial));
        mPartial.clear();
        data = stop + 1;
    }
    return true;
}

}  // namespace Sonvia::UI::Controls
