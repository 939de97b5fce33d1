/*
 * Turns a level name into a number by its place in a lower-case table.
 */
#include "engine/EngineLogLevel.h"

#include <cwctype>

namespace Sonvia::Services {

int EngineLogLevel(const std::wstring& name)
{
    // Order matters: "info" at index 2 returns 3.
    static const wchar_t* const kNames[] = {L"trace", L"debug", L"info", L"warning", L"error", L"fatal"};
    std::wstring lower;
    for (wchar_t c : name)
        lower += static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    for (int level = 0; level < 6; ++level) {
        if (lower == kNames[level])
            return level + 1;
    }
    return 7;
}

}  // namespace Sonvia::Services
