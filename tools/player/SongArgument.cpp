/*
 * Sorts a command line argument into stream address or file, refuses files that cannot be read,
 * and keeps the name in the form the engine gets. CannotPlay checks a file without keeping
 * anything, so it can run before the engine starts; Prepare repeats the check and fills the
 * object. ValidUtf8 stands apart and repairs text, such as main's log line.
 */
#include "SongArgument.h"

#include "FileSystemPath.h"
#include "TextConversions.h"
#include "WebLocation.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD";

std::wstring Wide(const std::string& text)
{
    return Utf8ToUtf16(text.data(), static_cast<int>(text.size()));
}

// Empty when the file can be read, else why not.
std::string CannotRead(const std::string& path)
{
    struct stat info {};
    // stat follows links, so a link to a regular file passes.
    if (stat(path.c_str(), &info) != 0)
        return std::strerror(errno);
    if (S_ISDIR(info.st_mode))
        return "is a folder, not an audio file";
    if (!S_ISREG(info.st_mode))
        return "is not a regular file (a pipe, device or socket cannot be played)";
    if (access(path.c_str(), R_OK) != 0)
        return std::strerror(errno);
    return "";
}

// The length of the valid UTF-8 sequence at `at`, 0 when there is none.
size_t SequenceLength(const std::string& bytes, size_t at)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(bytes[at + k]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    unsigned long code = 0;
    // C0 and C1 could only start overlong forms, and F5 upwards lies beyond U+10FFFF, so none of
    // them is accepted as a lead byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > bytes.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80)
            return 0;
        // Each further byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        code = (code << 6) | (byte(k) & 0x3F);
    }
    // Two-byte forms need no check, as C2 already starts at 0x80. E0 80 80 gives code 0, below
    // 0x800, and is refused.
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return overlong || surrogate || code > 0x10FFFF ? 0 : length;
}

}  // namespace

bool SongArgument::IsStreamAddress(const std::string& argument)
{
    return sonvia::IsWebLocation(std::string_view(argument));
}

std::string SongArgument::ValidUtf8(const std::string& bytes)
{
    std::string valid;
    for (size_t at = 0; at < bytes.size();) {
        const size_t length = SequenceLength(bytes, at);
        if (length == 0) {
            valid += kReplacement;
            // Only one byte is skipped, so a valid sequence right after a bad byte is still found;
            // a cut-off E2 82 gives two replacements.
            ++at;
        } else {
            valid.append(bytes, at, length);
            at += length;
        }
    }
    return valid;
}

std::string SongArgument::CannotPlay(const std::string& argument)
{
    return IsStreamAddress(argument) ? std::string() : CannotRead(argument);
}

bool SongArgument::Prepare(const std::string& argument, std::string& why)
{
    mStream = IsStreamAddress(argument);
    if (mStream) {
        std::string address = argument;
        const size_t colon = address.find(':');
        for (size_t k = 0; k < colon; ++k)
            address[k] = static_cast<char>(std::tolower(static_cast<unsigned char>(address[k])));
        mEngineName = Wide(address);
        if (mEngineName.empty())
            why = "the address is not valid UTF-8";
        // `why` is set on this path only on failure, so it has to come in empty, as it does from
        // PrepareSongs.
        return why.empty();
    }
    why = CannotRead(argument);
    if (!why.empty())
        return false;
    mEngineName = sonvia::PathText(argument);
    return true;
}
