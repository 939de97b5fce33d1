#include "formats/PlsSerializer.h"

#include "formats/PlaylistLineReader.h"
#include "formats/PlaylistText.h"
#include "helpers/CoreLog.h"
#include "helpers/LogText.h"

#include <algorithm>
#include <climits>
#include <istream>
#include <map>
#include <string_view>

namespace Sonvia::Services {
namespace {

// Keys are matched without regard to case: "file3=" and "Title3=" are written too.
bool StartsWith(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// "File", "Title" or "Length" and the entry number's text after it.
bool SplitKey(std::string_view key, API::Metadata_Type& type, std::string_view& number)
{
    static const struct {
        std::string_view name;
        API::Metadata_Type type;
    } keys[] = {{"file", API::LOCATION}, {"title", API::NAME}, {"length", API::TIME}};
    for (const auto& known : keys) {
        if (StartsWith(key, known.name)) {
            type = known.type;
            number = TrimmedField(key.substr(known.name.size()));
            return true;
        }
    }
    return false;
}

// An entry number: decimal digits and nothing else. Numbers too large for a
// long come back as LONG_MAX.
bool ReadEntryNumber(std::string_view text, long& number)
{
    if (text.empty())
        return false;
    number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        const long digit = c - '0';
        number = number > (LONG_MAX - digit) / 10 ? LONG_MAX : number * 10 + digit;
    }
    return true;
}

const wchar_t* KeyName(API::Metadata_Type type)
{
    return type == API::LOCATION ? L"File" : type == API::NAME ? L"Title" : L"Length";
}

void LogLeftOut(const std::wstring& why)
{
    Helpers::CoreLog::LogError(L"A PLS line was left out: " + why + L".");
}

}  // namespace

void PlsSerializer::Serialize(std::ostream&) {}

void PlsSerializer::Deserialize(std::istream& in)
{
    mEntries.clear();
    // Lines may come in any order; each entry is gathered under its number.
    std::map<long, API::MetaMap> numbered;
    PlaylistLineReader reader(in);
    std::string line;
    bool tooLong = false;
    while (reader.Next(line, tooLong)) {
        if (tooLong) {
            Helpers::CoreLog::LogError(L"A PLS line longer than " +
                                       std::to_wstring(PlaylistLineReader::MaxLineBytes) + L" bytes was left out.");
            continue;
        }
        const std::string_view whole(line);
        const size_t equals = whole.find('=');
        API::Metadata_Type type;
        std::string_view number;
        if (!SplitKey(TrimmedField(whole.substr(0, equals)), type, number))
            continue;
        long entryNumber = 0;
        if (equals == std::string_view::npos) {
            LogLeftOut(Helpers::LogQuoted(PlaylistText(whole)) + L" has no '='");
            continue;
        }
        if (!ReadEntryNumber(number, entryNumber)) {
            LogLeftOut(L"the entry number of " + Helpers::LogQuoted(PlaylistText(whole)) + L" cannot be read");
            continue;
        }
        if (entryNumber > MaxEntryNumber) {
            Helpers::CoreLog::LogError(L"A PLS line for entry " + Helpers::LogQuoted(PlaylistText(number)) +
                                       L" (above " + std::to_wstring(MaxEntryNumber) + L") was left out.");
            continue;
        }
        std::wstring text = PlaylistText(TrimmedField(whole.substr(equals + 1)));
        if (type == API::NAME && text.empty())
            text = L"untitled";
        API::MetaMap& entry = numbered[entryNumber];
        if (entry.find(type) != entry.end()) {
            Helpers::CoreLog::LogError(L"A PLS list gives " + std::wstring(KeyName(type)) +
                                       std::to_wstring(entryNumber) + L" twice; the later line is kept.");
        }
        entry[type] = std::move(text);
    }
    if (numbered.empty())
        return;
    // Entries in the order of their numbers, the first from File1, or from
    // File0 in a list that counts from 0; a number left out leaves its entry empty.
    const long first = std::min(numbered.begin()->first, 1L);
    mEntries.resize(static_cast<size_t>(numbered.rbegin()->first - first + 1));
    for (auto& [entryNumber, entry] : numbered)
        mEntries[static_cast<size_t>(entryNumber - first)] = std::move(entry);
}

}  // namespace Sonvia::Services
