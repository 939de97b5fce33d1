/*
 * Finds the latest end among the sources in one pass, stopping at the first unknown length.
 */
#include "PlayTimeTotal.h"

#include <algorithm>
#include <climits>

namespace sonvia::input {

int TotalPlayTime(const std::vector<SourceTime>& sources, int unchanged)
{
    if (sources.empty())
        return unchanged;
    long long total = 0;
    for (const SourceTime& source : sources) {
        if (source.length < 0)
            return -1;
        // Summed as long long so that a length near INT_MAX cannot overflow; a negative lead-in
        // counts as 0.
        total = std::max(total, static_cast<long long>(source.length) + std::max(source.leadIn, 0));
    }
    return static_cast<int>(std::min<long long>(total, INT_MAX));
}

}  // namespace sonvia::input
