/*
 * Prepares internet stream texts for use: it strips URLs of their private parts and reads the
 * title, station name and bit rate out of the stream's metadata and headers. Title and name both
 * pass through StationText, which settles their encoding.
 */
#include "StreamText.h"

#include <cstdlib>
#include <cstring>

namespace sonvia::input {

// Query and fragment go first, then what stands before the host: "u:p@host/a?k=1" gives "host/a".
// The last "@" before the path counts, as a password may hold one itself, and an "@" in the path
// stays.
std::wstring RedactedUrl(const std::wstring& url)
{
    std::wstring text = url.substr(0, url.find_first_of(L"?#"));
    const size_t scheme = text.find(L"://");
    const size_t hostStart = scheme == std::wstring::npos ? 0 : scheme + 3;
    const size_t hostEnd = text.find(L'/', hostStart);
    const size_t at = text.rfind(L'@', hostEnd == std::wstring::npos ? std::wstring::npos : hostEnd);
    if (at != std::wstring::npos && at >= hostStart && (hostEnd == std::wstring::npos || at < hostEnd))
        text.erase(hostStart, at + 1 - hostStart);
    return text;
}

namespace {

// The length of the UTF-8 sequence at text[i], 0 when it is not valid.
size_t Utf8Length(const std::string& text, size_t i, char32_t& code)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t length = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end is invalid too.
    if (i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // The minimum rejects overlong forms: C0 80 decodes to 0, below 0x80.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

}  // namespace

// All or nothing: a single invalid sequence discards what was decoded and reads the whole text as
// Latin-1, so the two encodings are not mixed.
std::wstring StationText(const std::string& bytes)
{
    std::wstring utf8;
    for (size_t i = 0; i < bytes.size();) {
        char32_t code = 0;
        const size_t length = Utf8Length(bytes, i, code);
        if (length == 0) {
            std::wstring latin1;
            for (const char c : bytes)
                latin1.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
            return latin1;
        }
        utf8.push_back(static_cast<wchar_t>(code));
        i += length;
    }
    return utf8;
}

std::wstring StreamTitle(const std::string& metadata)
{
    static const std::string kPrefix = "StreamTitle='";
    const size_t start = metadata.find(kPrefix);
    if (start == std::string::npos)
        return L"";
    const size_t from = start + kPrefix.size();
    // The end is a quote with a semicolon, so apostrophes survive: StreamTitle='Don't go'; gives
    // Don't go. Without that end the rest is taken.
    const size_t end = metadata.find("';", from);
    return StationText(metadata.substr(from, end == std::string::npos ? std::string::npos : end - from));
}

namespace {

// The rest of the last line that starts with the prefix; null without one.
const char* LastHeader(const char* headers, const char* prefix)
{
    const char* value = nullptr;
    if (headers == nullptr)
        return value;
    const size_t length = std::strlen(prefix);
    // The headers are NUL-terminated lines in a row, ended by an empty one; the + 1 steps over
    // each line's NUL.
    for (const char* line = headers; *line != '\0'; line += std::strlen(line) + 1)
        if (std::strncmp(line, prefix, length) == 0)
            value = line + length;
    return value;
}

}  // namespace

std::wstring StationName(const char* headers)
{
    const char* name = LastHeader(headers, "icy-name: ");
    return name != nullptr ? StationText(name) : std::wstring();
}

unsigned StationBitRate(const char* headers)
{
    const char* rate = LastHeader(headers, "icy-br: ");
    if (rate == nullptr)
        return 0;
    // A list ("128,128") names the rate first; anything odd counts as none.
    const unsigned long value = std::strtoul(rate, nullptr, 10);
    // strtoul gives 0 for text without a number and wraps "-1" to a huge value, which the limit
    // turns into 0.
    return value <= 10000 ? static_cast<unsigned>(value) : 0;
}

}  // namespace sonvia::input
