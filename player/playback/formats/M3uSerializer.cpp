#include "formats/M3uSerializer.h"

#include "formats/PlaylistLineReader.h"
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

}  // namespace

void M3uSerializer::Serialize(std::ostream&) {}

void M3uSerializer::Deserialize(std::istream& in)
{
    mEntries.clear();
    PlaylistLineReader reader(in);
    std::string line;
    bool tooLong = false;
    if (!reader.Next(line, tooLong))
        return;

    if (tooLong || line.find("EXTM3U") == std::string::npos) {
        do {
            if (tooLong || line.empty())
                continue;
            const std::wstring text = Helpers::FromUtf8(line);
            AddEntry(mEntries, text, text, L"-1");
        } while (reader.Next(line, tooLong));
        return;
    }

    // Values of an EXTINF line carry over to every later location until the next one.
    std::wstring duration;
    std::wstring title;
    while (reader.Next(line, tooLong)) {
        if (tooLong || line.empty())
            continue;
        const std::wstring text = Helpers::FromUtf8(line);
        if (line.find("EXTINF") != std::string::npos)
            ReadExtInf(text, duration, title);
        else
            AddEntry(mEntries, text, title, duration);
    }
}

}  // namespace Sonvia::Services
