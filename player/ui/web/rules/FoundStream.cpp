/*
 * Works on wide strings that may hold one byte per character, and turns them into readable text.
 * The two byte helpers narrow such a string, and DecodeUtf8 reads the bytes back as text, with ""
 * standing for failure. Callers answer that "" with another reading or with their input, so a
 * failed decoding loses nothing. Split cuts out the file name for both Title and PathName.
 */
#include "FoundStream.h"

#include "helpers/UriText.h"
#include "helpers/Utf8Text.h"

#include <climits>
#include <cwchar>

namespace Sonvia::Web {

namespace {

// The characters as bytes; false when one is above 255.
bool AsLatin1Bytes(const std::wstring& text, std::string& bytes)
{
    bytes.clear();
    bytes.reserve(text.size());
    for (wchar_t c : text) {
        if (static_cast<unsigned long>(c) > 0xFF)
            return false;
        bytes.push_back(static_cast<char>(static_cast<unsigned char>(c)));
    }
    return true;
}

// The characters in the encoding of the process's current C locale, so the same text can give
// other bytes under another locale. False at the first character the locale cannot express, with
// `bytes` filled up to there.
bool AsLocaleBytes(const std::wstring& text, std::string& bytes)
{
    bytes.clear();
    std::mbstate_t state{};
    char buffer[MB_LEN_MAX];
    for (wchar_t c : text) {
        const size_t n = std::wcrtomb(buffer, c, &state);
        if (n == static_cast<size_t>(-1))
            return false;
        bytes.append(buffer, n);
    }
    return true;
}

// The bytes as UTF-8; "" when they are not.
std::wstring DecodeUtf8(const std::string& bytes)
{
    std::wstring text;
    return Helpers::TryFromUtf8(bytes, text) ? text : std::wstring();
}

}  // namespace

FoundStream::FileName FoundStream::Split(const std::wstring& address)
{
    const size_t slash = address.rfind(L'/');
    const std::wstring file = slash == std::wstring::npos ? address : address.substr(slash + 1);
    const size_t dot = file.rfind(L'.');
    if (dot == std::wstring::npos)
        return {file, std::wstring()};
    return {file.substr(0, dot), file.substr(dot + 1)};
}

std::wstring FoundStream::RepairLocation(const std::wstring& address)
{
    std::string bytes;
    std::wstring repaired;
    // The two characters 0xC3 0xA9 become two bytes, which read as one "é"; plain ASCII comes
    // through unchanged.
    if (AsLatin1Bytes(address, bytes))
        repaired = DecodeUtf8(bytes);
    if (repaired.empty() && AsLocaleBytes(address, bytes))
        repaired = DecodeUtf8(bytes);
    // An address that neither way reads keeps its text rather than losing it.
    return repaired.empty() ? address : repaired;
}

std::wstring FoundStream::Title(const std::wstring& address)
{
    const FileName parts = Split(address);
    const std::wstring plain = parts.name + L"." + parts.extension;
    std::string bytes;
    if (!AsLatin1Bytes(plain, bytes)) {
        // Characters above one byte cannot be escapes: decode the UTF-8 form.
        bytes = Helpers::ToUtf8(plain);
    }
    // "caf%C3%A9.mp3" gives "café.mp3"; a lone "%E9" is not UTF-8, so that title keeps its
    // escapes.
    const std::wstring decoded = DecodeUtf8(Helpers::PercentDecode(bytes));
    return decoded.empty() ? plain : decoded;
}

std::wstring FoundStream::PathName(const std::wstring& address)
{
    // Taking the path first keeps a "/" or "." of the query out of Split: "/a/song.mp3" with the
    // query "u=x/y.z" gives "song".
    const Helpers::UriParts uri = Helpers::UriParts::Parse(Helpers::ToUtf8(address));
    return Split(Helpers::FromUtf8(uri.path)).name;
}

bool FoundStream::SameList(const std::vector<std::wstring>& a, const std::vector<std::wstring>& b)
{
    return a == b;
}

}  // namespace Sonvia::Web
