#include "formats/PlsSerializer.h"

#include "formats/LeftOutEntries.h"
#include "formats/PlaylistLineReader.h"
#include "formats/PlaylistReadQuota.h"
#include "formats/PlaylistText.h"
#include "helpers/CoreLog.h"
#include "helpers/LogText.h"

#include <istream>
#include <map>
#include <string>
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

// An entry number: decimal digits and nothing else, of any length, as the
// digits after its leading zeros ("" for 0).
bool ReadEntryNumber(std::string_view text, std::string& number)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    const size_t first = text.find_first_not_of('0');
    number.assign(first == std::string_view::npos ? std::string_view() : text.substr(first));
    return true;
}

// Entry numbers in their order as numbers.
struct NumberOrder {
    bool operator()(const std::string& a, const std::string& b) const
    {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    }
};

const wchar_t* KeyName(API::Metadata_Type type)
{
    return type == API::LOCATION ? L"File" : type == API::NAME ? L"Title" : L"Length";
}

// One entry's values as its lines give them, decoded only when the entry is taken.
struct Values {
    std::string text[3];
    bool given[3] = {false, false, false};
};

std::size_t Slot(API::Metadata_Type type)
{
    return type == API::LOCATION ? 0 : type == API::NAME ? 1 : 2;
}

}  // namespace

void PlsSerializer::Serialize(std::ostream&) {}

PlaylistReadOutcome PlsSerializer::Read(std::istream& in, const PlaylistReadLimits& limits)
{
    mEntries.clear();
    PlaylistReadQuota quota(limits);
    // Lines may come in any order; each entry is gathered under its number,
    // and only the whole list tells which entries come first.
    std::map<std::string, Values, NumberOrder> numbered;
    LeftOutEntries leftOut;
    PlaylistLineReader reader(in, &quota);
    std::string line;
    std::string entryNumber;
    bool tooLong = false;
    while (reader.Next(line, tooLong)) {
        if (tooLong) {
            leftOut.Add(L"a line longer than " + std::to_wstring(PlaylistLineReader::MaxLineBytes) + L" bytes");
            continue;
        }
        const std::string_view whole(line);
        const size_t equals = whole.find('=');
        API::Metadata_Type type;
        std::string_view number;
        if (!SplitKey(TrimmedField(whole.substr(0, equals)), type, number))
            continue;
        if (equals == std::string_view::npos) {
            leftOut.Add(Helpers::LogQuoted(PlaylistText(whole)) + L" has no '='");
            continue;
        }
        if (!ReadEntryNumber(number, entryNumber)) {
            leftOut.Add(L"the entry number of " + Helpers::LogQuoted(PlaylistText(whole)) + L" cannot be read");
            continue;
        }
        Values& entry = numbered[entryNumber];
        const std::size_t slot = Slot(type);
        if (entry.given[slot])
            leftOut.Add(L"an earlier " + Helpers::LogQuoted(KeyName(type) + PlaylistText(number)) +
                        L" line (the later one is kept)");
        entry.text[slot].assign(TrimmedField(whole.substr(equals + 1)));
        entry.given[slot] = true;
    }
    const std::wstring leftOutLines =
        leftOut.Count() > 0 ? leftOut.Told(L"line was left out", L"lines were left out") : std::wstring();
    if (!leftOutLines.empty())
        Helpers::CoreLog::LogWarning(L"A PLS list: " + leftOutLines + L".");
    // Entries in the order of their numbers; a number no line gives is no entry.
    std::size_t left = numbered.size();
    for (auto& numberedEntry : numbered) {
        if (quota.Stopped())
            break;
        if (!quota.HasRoom()) {
            quota.NotRead(left);
            break;
        }
        --left;
        Values& values = numberedEntry.second;
        const std::wstring location = values.given[0] ? PlaylistText(values.text[0]) : std::wstring();
        if (!quota.Take(location))
            continue;
        API::MetaMap& entry = mEntries.emplace_back();
        if (values.given[0])
            entry[API::LOCATION] = location;
        if (values.given[1])
            entry[API::NAME] = values.text[1].empty() ? std::wstring(L"untitled") : PlaylistText(values.text[1]);
        if (values.given[2])
            entry[API::TIME] = PlaylistText(values.text[2]);
    }
    PlaylistReadOutcome outcome = quota.Outcome();
    outcome.leftOutLines = leftOutLines;
    return outcome;
}

}  // namespace Sonvia::Services
