#include "formats/PlsSerializer.h"

#include "formats/PlaylistLineReader.h"
#include "helpers/CoreLog.h"
#include "helpers/LogText.h"
#include "helpers/Utf8Text.h"

#include <cerrno>
#include <cstdlib>
#include <istream>

namespace Sonvia::Services {
namespace {

// The whole text as a decimal number, 0 when it is none (also when empty).
// Numbers too large for a long come back as LONG_MAX.
long ReadNumber(const std::string& text)
{
    if (text.empty())
        return 0;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end != text.c_str() + text.size())
        return 0;
    return value;
}

// Keys are matched without regard to case: "file3=" and "Title3=" are written too.
bool StartsWith(const std::string& line, const char* prefix, size_t length)
{
    if (line.size() < length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        char c = line[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

}  // namespace

void PlsSerializer::Serialize(std::ostream&) {}

void PlsSerializer::Deserialize(std::istream& in)
{
    mEntries.clear();
    PlaylistLineReader reader(in);
    std::string line;
    bool tooLong = false;
    while (reader.Next(line, tooLong)) {
        if (tooLong) {
            Helpers::CoreLog::LogError(L"A PLS line longer than " +
                                       std::to_wstring(PlaylistLineReader::MaxLineBytes) + L" bytes was left out.");
            continue;
        }
        API::Metadata_Type key;
        size_t prefix;
        if (StartsWith(line, "file", 4)) {
            key = API::LOCATION;
            prefix = 4;
        } else if (StartsWith(line, "title", 5)) {
            key = API::NAME;
            prefix = 5;
        } else if (StartsWith(line, "length", 6)) {
            key = API::TIME;
            prefix = 6;
        } else {
            continue;
        }
        const size_t equals = line.find('=', prefix);
        const std::string number =
            line.substr(prefix, equals == std::string::npos ? std::string::npos : equals - prefix);
        const std::string value = equals == std::string::npos ? std::string() : line.substr(equals + 1);

        const long entryNumber = ReadNumber(number);
        if (entryNumber > MaxEntryNumber) {
            Helpers::CoreLog::LogError(L"A PLS line for entry " + Helpers::LogQuoted(Helpers::FromUtf8(number)) +
                                       L" (above " + std::to_wstring(MaxEntryNumber) + L") was left out.");
            continue;
        }
        const size_t index = entryNumber <= 0 ? 0 : static_cast<size_t>(entryNumber - 1);
        if (mEntries.size() <= index)
            mEntries.resize(index + 1);
        std::wstring text = Helpers::FromUtf8(value);
        if (key == API::NAME && text.empty())
            text = L"untitled";
        mEntries[index][key] = std::move(text);
    }
}

}  // namespace Sonvia::Services
