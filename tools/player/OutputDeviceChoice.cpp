/*
 * Turns the engine's '^'-separated list of output devices into names, and a user's choice into an
 * index in that list.
 */
#include "OutputDeviceChoice.h"

#include "SonviaAPI.h"

#include "TextConversions.h"

#include <algorithm>
#include <cctype>

std::vector<std::string> OutputDeviceNames()
{
    int size = -1;
    if (SNV_GetOutputDeviceNamesSize(&size) != 0 || size < 0)
        return {};
    // One character more than the reported size, for the terminating zero, which is cut off again
    // below.
    std::wstring joined(static_cast<size_t>(size) + 1, L'\0');
    if (SNV_GetOutputDeviceNames(joined.data()) != 0)
        return {};
    joined.resize(static_cast<size_t>(size));
    std::vector<std::string> names;
    size_t start = 0;
    // "A^B" gives two names; an empty list gives a single empty name.
    for (;;) {
        const size_t caret = joined.find(L'^', start);
        const std::wstring name = joined.substr(start, caret == std::wstring::npos ? std::wstring::npos : caret - start);
        names.push_back(Utf16ToUtf8(name.data(), static_cast<int>(name.size())));
        if (caret == std::wstring::npos)
            break;
        start = caret + 1;
    }
    return names;
}

int FindOutputDevice(const std::vector<std::string>& names, const std::string& choice)
{
    // An exact name wins over an index, so a device called "2" is found by its name.
    const auto found = std::find(names.begin(), names.end(), choice);
    if (found != names.end())
        return static_cast<int>(found - names.begin());
    // At most eight digits, so the value always fits an int and stoi cannot throw.
    const bool number = !choice.empty() && choice.size() < 9 &&
                        std::all_of(choice.begin(), choice.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
    if (!number)
        return -1;
    const int index = std::stoi(choice);
    return index < static_cast<int>(names.size()) ? index : -1;
}
