#pragma once

#include <string>
#include <vector>

namespace Sonvia::Services
{

// What an importer could not bring in, for the user: the import manager asks
// each importer it ran and tells everything at once when its worker's run
// ends. The log names each thing left out as it happens.
class ImportLeftOut
{
public:
    virtual ~ImportLeftOut() = default;
    // One sentence per kind of thing left out since the last call (none when
    // everything came in); the tally starts again.
    virtual std::vector<std::wstring> TakeLeftOutNotes() = 0;
};

// "1 file" / "3 files".
inline std::wstring CountOf(int count, const wchar_t* one, const wchar_t* many)
{
    return std::to_wstring(count) + L" " + (count == 1 ? one : many);
}

} // namespace Sonvia::Services
