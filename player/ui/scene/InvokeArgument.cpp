/*
 * Turns a call's argument into an int without casting a double that int cannot hold, which would
 * be undefined.
 */
#include "InvokeArgument.h"

#include <cmath>
#include <limits>

namespace Sonvia::UI::Controls {

int InvokeArgument::AsInteger() const
{
    if (mIsInteger)
        return static_cast<int>(mNumber);
    if (!std::isfinite(mNumber))
        return 0;
    const double value = std::trunc(mNumber);
    // Held at the limits: 3e9 gives 2147483647, while -2.9 was already cut to -2 above.
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

}  // namespace Sonvia::UI::Controls
