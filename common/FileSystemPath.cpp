/*
 * Converts character by character between wide text and path bytes. Both directions share one test
 * for the characters that stand for stray bytes, and that keeps the round trip exact: PathText
 * produces them, PathBytes turns them back. ToPath and FromPath only wrap these two.
 */
#include "FileSystemPath.h"

#include "Utf8Sequence.h"

namespace sonvia {
namespace {

constexpr char32_t kStrayByteBase = 0x100000;
constexpr char32_t kReplacement = 0xFFFD;

bool IsStrayByteCharacter(char32_t c)
{
    return c >= kStrayByteBase + 0x80 && c <= kStrayByteBase + 0xFF;
}

}  // namespace

std::string PathBytes(std::wstring_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    char encoded[4];
    for (wchar_t w : text) {
        char32_t c = static_cast<char32_t>(w);
        if (IsStrayByteCharacter(c)) {
            bytes += static_cast<char>(c - kStrayByteBase);
            continue;
        }
        if (!utf8::IsScalarValue(c))
            c = kReplacement;
        bytes.append(encoded, static_cast<size_t>(utf8::Encode(c, encoded)));
    }
    return bytes;
}

std::wstring PathText(std::string_view bytes)
{
    std::wstring text;
    text.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const int size = static_cast<int>(bytes.size());
    for (int at = 0; at < size;) {
        char32_t c = 0;
        const int used = utf8::Decode(p + at, size - at, c);
        // A valid F4 80 83 A9 decodes to U+1000E9, which PathBytes would shorten to the single
        // byte E9. Taken as four stray bytes, it comes back whole.
        if (used == 0 || IsStrayByteCharacter(c)) {
            // Each byte of the sequence on its own: the way back writes them again.
            const int stray = used == 0 ? 1 : used;
            for (int i = 0; i < stray; ++i)
                text += static_cast<wchar_t>(p[at + i] < 0x80 ? p[at + i] : kStrayByteBase + p[at + i]);
            at += stray;
            continue;
        }
        text += static_cast<wchar_t>(c);
        at += used;
    }
    return text;
}

std::filesystem::path ToPath(std::wstring_view text)
{
    return std::filesystem::path(PathBytes(text));
}

std::wstring FromPath(const std::filesystem::path& path)
{
    return PathText(path.native());
}

}  // namespace sonvia
