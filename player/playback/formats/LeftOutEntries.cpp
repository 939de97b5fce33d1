/*
 * Add counts every call but stores just the first few reasons, and Told works out the remainder
 * from the gap between the two, so a list full of bad entries costs little memory.
 */
#include "formats/LeftOutEntries.h"

namespace Sonvia::Services {

void LeftOutEntries::Add(std::wstring why)
{
    ++mCount;
    if (mFirst.size() < Named)
        mFirst.push_back(std::move(why));
}

std::wstring LeftOutEntries::Told(const wchar_t* one, const wchar_t* many) const
{
    std::wstring text = std::to_wstring(mCount) + L" " + (mCount == 1 ? one : many) + L":";
    for (std::size_t index = 0; index < mFirst.size(); ++index)
        text += (index == 0 ? L" " : L"; ") + mFirst[index];
    if (mCount > mFirst.size())
        text += L" and " + std::to_wstring(mCount - mFirst.size()) + L" more";
    return text;
}

}  // namespace Sonvia::Services
