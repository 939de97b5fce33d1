#include "formats/M3uSerializer.h"

#include "formats/PlaylistLineReader.h"
#include "helpers/CoreLog.h"
#include "helpers/Utf8Text.h"

#include <istream>

namespace Sonvia::Services {
namespace {

void AddEntry(std::vector<API::MetaMap>& entries, const std::wstring& location, const std::wstring& name,
              const std::wstring& time)
{
    API::MetaMap& entry = entries.emplace_back();
    entry[API::LOCATION] = location;
    entry[API::NAME] = name;
    entry[API::TIME] = time;
}

// "#EXTINF:215,Title": the duration between the first ':' and the first ',',
// the title after that ','. A line without both keeps the values as they were.
void ReadExtInf(const std::wstring& line, std::wstring& duration, std::wstring& title)
{
    const size_t colon = line.find(L':');
    const size_t comma = line.find(L',');
    if (colon == std::wstring::npos || comma == std::wstring::npos)
        return;
    duration = comma > colon ? line.substr(colon + 1, comma - colon - 1) : std::wstring();
    title = line.substr(comma + 1);
}

bool StartsWithIgnoringCase(const std::string& line, const char* prefix)
{
    for (size_t i = 0; prefix[i] != '\0'; ++i) {
        if (i >= line.size())
            return false;
        char c = line[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != prefix[i])
            return false;
    }
    return true;
}

void LogLongLine()
{
    Helpers::CoreLog::LogError(L"An M3U line longer than " + std::to_wstring(PlaylistLineReader::MaxLineBytes) +
                               L" bytes was left out.");
}

}  // namespace

void M3uSerializer::Serialize(std::ostream&) {}

std::wstring M3uSerializer::Decode(const std::string& line) const
{
    std::wstring text;
    if (Helpers::TryFromUtf8(line, text))
        return text;
    if (mExtension == "m3u8")
        return Helpers::FromUtf8(line);
    // Older players write the system's 8-bit code page: each byte is its own character.
    text.assign(line.begin(), line.end());
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(static_cast<unsigned char>(c));
    return text;
}

void M3uSerializer::Deserialize(std::istream& in)
{
    mEntries.clear();
    PlaylistLineReader reader(in);
    std::string line;
    bool tooLong = false;
    bool first = true;
    bool plain = true;
    // What an EXTINF line gave, for the next location only.
    std::wstring duration;
    std::wstring title;
    while (reader.Next(line, tooLong)) {
        const bool header = first && !tooLong && line.find("EXTM3U") != std::string::npos;
        first = false;
        if (tooLong) {
            LogLongLine();
            continue;
        }
        if (line.empty())
            continue;
        if (header || line[0] == '#') {
            plain = false;
            if (StartsWithIgnoringCase(line, "#EXTINF"))
                ReadExtInf(Decode(line), duration, title);
            continue;
        }
        AddEntry(mEntries, Decode(line), title, duration);
        duration.clear();
        title.clear();
    }
    // A list without any '#' line: each location is its own title, of unknown length.
    if (plain) {
        for (API::MetaMap& entry : mEntries) {
            entry[API::NAME] = entry[API::LOCATION];
            entry[API::TIME] = L"-1";
        }
    }
}

}  // namespace Sonvia::Services
