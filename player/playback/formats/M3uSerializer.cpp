#include "formats/M3uSerializer.h"

#include "formats/PlaylistLineReader.h"
#include "formats/PlaylistReadQuota.h"
#include "formats/PlaylistText.h"
#include "helpers/CoreLog.h"
#include "helpers/Utf8Text.h"

#include <istream>
#include <string_view>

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

// "#EXTINF:215,Title", also with attributes after the duration, as IPTV lists
// write them: '#EXTINF:-1 tvg-name="Rock, live" group-title="x",Title'. The
// duration is the first word after the first ':', the title all after the
// first ',' outside quotes (after the first ',' when a quote is left open).
// False for a line without both.
bool SplitExtInf(std::string_view line, std::string_view& duration, std::string_view& title)
{
    const size_t colon = line.find(':');
    size_t comma = std::string_view::npos;
    bool quoted = false;
    for (size_t i = 0; i < line.size() && comma == std::string_view::npos; ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ',' && !quoted)
            comma = i;
    }
    if (comma == std::string_view::npos && quoted)
        comma = line.find(',');
    if (colon == std::string_view::npos || comma == std::string_view::npos)
        return false;
    duration = std::string_view();
    if (comma > colon) {
        const std::string_view words = TrimmedField(line.substr(colon + 1, comma - colon - 1));
        duration = words.substr(0, words.find_first_of(" \t"));
    }
    title = TrimmedField(line.substr(comma + 1));
    return true;
}

bool StartsWithIgnoringCase(std::string_view line, const char* prefix)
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

}  // namespace

void M3uSerializer::Serialize(std::ostream&) {}

std::wstring M3uSerializer::Decode(std::string_view bytes) const
{
    return mExtension == "m3u8" ? Helpers::FromUtf8(bytes) : PlaylistText(bytes);
}

PlaylistReadOutcome M3uSerializer::Read(std::istream& in, const PlaylistReadLimits& limits)
{
    mEntries.clear();
    PlaylistReadQuota quota(limits);
    PlaylistLineReader reader(in, &quota);
    std::string line;
    bool tooLong = false;
    std::size_t longLines = 0;
    bool first = true;
    bool plain = true;
    // What an EXTINF line gave, for the next location only.
    std::wstring duration;
    std::wstring title;
    while (reader.Next(line, tooLong)) {
        const bool header = first && !tooLong && line.find("EXTM3U") != std::string::npos;
        first = false;
        if (tooLong) {
            ++longLines;
            continue;
        }
        // A directive or comment may be indented; a location stays as written.
        const std::string_view directive = TrimmedField(line);
        if (directive.empty())
            continue;
        if (header || directive[0] == '#') {
            plain = false;
            std::string_view durationBytes;
            std::string_view titleBytes;
            // What no entry taken can use is not read.
            if (quota.HasRoom() && StartsWithIgnoringCase(directive, "#EXTINF") &&
                SplitExtInf(directive, durationBytes, titleBytes)) {
                duration = Decode(durationBytes);
                title = Decode(titleBytes);
            }
            continue;
        }
        if (!quota.HasRoom()) {
            quota.NotRead();
            continue;
        }
        const std::wstring location = Decode(line);
        if (quota.Take(location))
            AddEntry(mEntries, location, title, duration);
        duration.clear();
        title.clear();
    }
    PlaylistReadOutcome outcome = quota.Outcome();
    if (longLines > 0) {
        outcome.leftOutLines = std::to_wstring(longLines) + (longLines == 1 ? L" line was" : L" lines were") +
                               L" left out, longer than " + std::to_wstring(PlaylistLineReader::MaxLineBytes) +
                               L" bytes";
        Helpers::CoreLog::LogWarning(L"An M3U list: " + outcome.leftOutLines + L".");
    }
    // A list without any '#' line: each location is its own title, of unknown length.
    if (plain) {
        for (API::MetaMap& entry : mEntries) {
            entry[API::NAME] = entry[API::LOCATION];
            entry[API::TIME] = L"-1";
        }
    }
    return outcome;
}

}  // namespace Sonvia::Services
