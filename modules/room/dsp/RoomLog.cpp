/*
 * Expands a small printf-like format into wide text in one pass, taking one argument per %d or %f
 * and ignoring any left over.
 */
#include "RoomLog.h"

#include <charconv>
#include <cmath>

namespace sonvia::room {

namespace {

void AppendAscii(std::wstring& out, const char* begin, const char* end)
{
    for (const char* c = begin; c != end; ++c)
        out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*c)));
}

}  // namespace

std::wstring RoomLog::Format(const char* format, std::initializer_list<LogArgument> args)
{
    std::wstring out;
    auto next = args.begin();
    // Room for the longest %f: the largest double has 309 digits before the point, which with
    // sign, point and six decimals makes 317 characters.
    char digits[400];
    for (const char* c = format; *c != '\0'; ++c) {
        // A lone % at the end is copied as it stands, since c[1] is then the terminator.
        if (*c != '%' || (c[1] != 'd' && c[1] != 'f' && c[1] != '%')) {
            out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*c)));
            continue;
        }
        ++c;
        if (*c == '%') {
            out.push_back(L'%');
            continue;
        }
        // With the arguments used up, the specifier itself stays in the text.
        if (next == args.end()) {
            out.push_back(L'%');
            out.push_back(static_cast<wchar_t>(*c));
            continue;
        }
        std::to_chars_result written{};
        if (*c == 'd') {
            long long value = next->integer;
            // Casting NaN or a real beyond long long is undefined, so those print as 0; 2.9 prints
            // as 2.
            if (next->isReal)
                value = std::isfinite(next->real) && std::fabs(next->real) < 9e18 ? static_cast<long long>(next->real) : 0;
            written = std::to_chars(digits, digits + sizeof digits, value);
        } else {
            written = std::to_chars(digits, digits + sizeof digits, next->real, std::chars_format::fixed, 6);
        }
        if (written.ec == std::errc())
            AppendAscii(out, digits, written.ptr);
        ++next;
    }
    return out;
}

}  // namespace sonvia::room
