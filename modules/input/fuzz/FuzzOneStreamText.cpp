#include "FuzzOneStreamText.h"

#include "StreamText.h"

namespace sonvia::input::fuzz {

namespace {

bool IsCodePoint(wchar_t c)
{
    const auto code = static_cast<unsigned long>(c);
    return code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
}

std::string Utf8Of(const std::wstring& text)
{
    std::string bytes;
    for (const wchar_t c : text) {
        const auto code = static_cast<unsigned long>(c);
        if (code < 0x80) {
            bytes += static_cast<char>(code);
        } else if (code < 0x800) {
            bytes += static_cast<char>(0xC0 | (code >> 6));
            bytes += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            bytes += static_cast<char>(0xE0 | (code >> 12));
            bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            bytes += static_cast<char>(0xF0 | (code >> 18));
            bytes += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return bytes;
}

std::string CheckText(const std::string& bytes, const std::wstring& text)
{
    for (const wchar_t c : text) {
        if (!IsCodePoint(c))
            return "a character that is no Unicode code point";
    }
    if (text.size() > bytes.size())
        return "more characters than bytes";
    // Either the bytes read as UTF-8, or each byte is its Latin-1 character.
    if (Utf8Of(text) == bytes)
        return {};
    if (text.size() != bytes.size())
        return "neither the UTF-8 nor the Latin-1 reading of the bytes";
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (static_cast<unsigned long>(text[i]) != static_cast<unsigned char>(bytes[i]))
            return "neither the UTF-8 nor the Latin-1 reading of the bytes";
    }
    return {};
}

}  // namespace

std::string RunOneStreamText(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::wstring text = StationText(bytes);
    std::string broken = CheckText(bytes, text);
    if (!broken.empty())
        return broken;

    const std::wstring title = StreamTitle(bytes);
    if (bytes.find("StreamTitle='") == std::string::npos && !title.empty())
        return "a title without the title's prefix";
    if (title.size() > bytes.size())
        return "a title longer than the text";

    // Header lines are zero-terminated, the last followed by an empty one.
    const std::string headers = bytes + std::string(2, '\0');
    if (StationName(headers.c_str()).size() > bytes.size())
        return "a station name longer than the headers";
    if (StationBitRate(headers.c_str()) > 10000)
        return "a bit rate above 10000 kbit/s";

    const std::wstring url = RedactedUrl(text);
    if (url.size() > text.size() || url.find_first_of(L"?#") != std::wstring::npos)
        return "an address that keeps its query or grew";
    const size_t scheme = url.find(L"://");
    if (scheme != std::wstring::npos) {
        const size_t host = scheme + 3;
        const std::wstring authority = url.substr(host, url.find(L'/', host) - host);
        if (authority.find(L'@') != std::wstring::npos)
            return "an address that keeps its user name";
    }
    return {};
}

}  // namespace sonvia::input::fuzz
