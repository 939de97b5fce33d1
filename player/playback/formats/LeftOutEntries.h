#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Sonvia::Services {

// What one playlist leaves out (entries, or lines of its file), told in one
// log line however many there are: how many, and why for the first few.
class LeftOutEntries {
public:
    static constexpr std::size_t Named = 3;

    void Add(std::wstring why);
    std::size_t Count() const { return mCount; }
    // "1 entry was left out: <why>" or "5 entries were left out: <why>;
    // <why>; <why> and 2 more", with the words given for one and for many.
    std::wstring Told(const wchar_t* one, const wchar_t* many) const;

private:
    std::size_t mCount = 0;
    std::vector<std::wstring> mFirst;
};

}  // namespace Sonvia::Services
