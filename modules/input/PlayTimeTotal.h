#pragma once

#include <vector>

namespace sonvia::input {

// A source's length and lead-in, in ms; a negative length is not known.
struct SourceTime {
    int length;
    int leadIn;
};

// The engine's total play time: the longest length plus lead-in; -1 (not
// known) when any source's length is not known; unchanged without sources.
int TotalPlayTime(const std::vector<SourceTime>& sources, int unchanged);

}  // namespace sonvia::input
