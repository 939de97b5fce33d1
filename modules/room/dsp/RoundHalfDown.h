#pragma once

namespace sonvia::room {

// Rounds to a whole number with exact halves going down (45.5 -> 45,
// 45.51 -> 46), the rule both angle tables and observation angles share.
// The value must be finite and within the range of int.
inline int RoundHalfDown(double value)
{
    const double whole = static_cast<double>(static_cast<long long>(value));
    const double fraction = value - whole;
    return static_cast<int>(whole) + (fraction > 0.5 ? 1 : 0);
}

}  // namespace sonvia::room
