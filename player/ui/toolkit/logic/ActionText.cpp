/*
 * Lets an action or group write into a zeroed stack buffer, then copies out a bounded string that
 * ends on a character boundary.
 */
#include "ActionText.h"

#include "api/IActionGroup.h"

#include <cstring>

namespace Sonvia::UI {
namespace {

// Room for a plug-in that writes its terminator one buffer too far.
constexpr std::size_t BufferSize = 2 * API::ActionTextSize;
// One byte of the documented size belongs to the terminator.
constexpr std::size_t MaxTextBytes = API::ActionTextSize - 1;

std::string Trusted(const char* buffer)
{
    std::size_t length = 0;
    while (length < MaxTextBytes && buffer[length] != '\0')
        ++length;
    // Drop a multi-byte sequence that the cut left unfinished.
    std::size_t start = length;
    // Steps back over continuation bytes (binary 10xxxxxx), so that start ends up just after the
    // last byte that is not one.
    while (start > 0 && (static_cast<unsigned char>(buffer[start - 1]) & 0xC0) == 0x80)
        --start;
    if (start > 0) {
        const unsigned char lead = static_cast<unsigned char>(buffer[start - 1]);
        std::size_t needed = 0;
        if ((lead & 0xE0) == 0xC0)
            needed = 2;
        else if ((lead & 0xF0) == 0xE0)
            needed = 3;
        else if ((lead & 0xF8) == 0xF0)
            needed = 4;
        // If the 255 bytes end in E2 82, the lead byte at 253 needs 3 bytes but only 2 are there,
        // so length becomes 253. After an ASCII byte needed is 0 and nothing is cut.
        if (needed != 0 && length - (start - 1) < needed)
            length = start - 1;
    }
    return std::string(buffer, length);
}

}  // namespace

std::string ReadActionText(API::IAction& action)
{
    char buffer[BufferSize];
    // Zeroing makes a buffer that the callee leaves untouched read as an empty text.
    std::memset(buffer, 0, sizeof buffer);
    action.GetText(buffer);
    return Trusted(buffer);
}

std::string ReadGroupName(API::IActionGroup& group)
{
    char buffer[BufferSize];
    std::memset(buffer, 0, sizeof buffer);
    group.GetName(buffer);
    return Trusted(buffer);
}

}  // namespace Sonvia::UI
