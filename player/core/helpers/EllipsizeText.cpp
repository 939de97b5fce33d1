#include "helpers/EllipsizeText.h"

#include <algorithm>

namespace Sonvia::Helpers {

bool EllipsizeText(const std::wstring& text, const std::vector<int>& partialExtents, int width, std::wstring& shown)
{
    shown = text;
    const size_t count = std::min(text.size(), partialExtents.size());
    if (count == 0 || partialExtents[0] > width || partialExtents[count - 1] <= width)
        return false;
    size_t fits = 0;
    while (fits < count && partialExtents[fits] <= width)
        ++fits;
    if (fits >= 2)
        fits -= 2;
    shown = text.substr(0, fits) + L"...";
    return true;
}

}  // namespace Sonvia::Helpers
