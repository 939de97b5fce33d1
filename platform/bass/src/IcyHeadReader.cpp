/*
 * Gathers pieces in mHead until the first bytes settle whether a head is there, then cuts that
 * head off. The caller repeats take() until it returns true; what takeRest() gives after that is
 * body.
 */
#include "IcyHeadReader.h"

#include <algorithm>
#include <string_view>

namespace sonvia::bass {

bool IcyHeadReader::take(const unsigned char* data, size_t size, ResponseHeaders& headers)
{
    mHead.append(reinterpret_cast<const char*>(data), size);
    // Only an answer without a status line of its own can be one.
    if (!headers.lines().empty())
        return true;
    static constexpr std::string_view kStatus = "ICY ";
    // With fewer than four bytes, "IC" still fits and waits for more, while "ID" cannot and is
    // body at once.
    if (mHead.size() < kStatus.size())
        return kStatus.compare(0, mHead.size(), mHead) != 0;
    if (mHead.compare(0, kStatus.size(), kStatus) != 0)
        return true;
    size_t end = mHead.find("\r\n\r\n");
    size_t skip = 4;
    if (end == std::string::npos) {
        end = mHead.find("\n\n");
        skip = 2;
    }
    if (end == std::string::npos)
        return false;
    for (size_t line = 0; line < end;) {
        const size_t next = std::min(mHead.find('\n', line), end);
        headers.addLine(std::string_view(mHead).substr(line, next - line));
        line = next + 1;
    }
    mHead.erase(0, end + skip);
    return true;
}

} // namespace sonvia::bass
