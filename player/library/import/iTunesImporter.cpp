#include "iTunesImporter.h"

#include "FileImporter.h"
#include "FileSystemPath.h"
#include "ImportBatch.h"

#include "core/CoreImp.h"
#include "helpers/CoreLog.h"
#include "helpers/LogText.h"
#include "helpers/ScopedStatus.h"
#include "helpers/UriText.h"
#include "helpers/Utf8Text.h"
#include "helpers/XmlDocumentReader.h"

#include <tinyxml.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include <sys/stat.h>

namespace Sonvia::Services
{

namespace
{

// How far the parser looks for "Tracks" from the start of the top-level
// dictionary, and for "Playlists" after the tracks.
constexpr int KeySearchLimit = 32;

struct FieldMapping
{
    const wchar_t* key;
    API::Metadata_Type type;
};

const FieldMapping TrackFieldTable[] = {
    {L"Artist", API::ARTIST},
    {L"Album", API::ALBUM},
    {L"Name", API::NAME},
    {L"Genre", API::GENRE},
    {L"Bit Rate", API::BIT_RATE},
    {L"Year", API::YEAR},
    {L"Total Time", API::TIME},
    {L"Rating", API::RATING},
    {L"Track ID", API::ITUNES_TRACK_ID},
    {L"Composer", API::COMPOSER},
    {L"Comments", API::COMMENT},
    {L"Kind", API::TYPE},
    {L"Size", API::SIZE},
    {L"Sample Rate", API::SAMPLE_RATE},
    {L"Date Modified", API::DATE_MODIFIED},
    {L"Date Added", API::DATE_ADDED},
    {L"Track Number", API::TRACK_NUMBER},
};

std::wstring Text(const TiXmlElement* element)
{
    const char* text = element != nullptr ? element->GetText() : nullptr;
    return text != nullptr ? Helpers::FromUtf8(text) : std::wstring();
}

bool HasText(const TiXmlElement* element)
{
    return element->GetText() != nullptr;
}

long ReadInteger(const TiXmlElement* element)
{
    const char* text = element != nullptr ? element->GetText() : nullptr;
    if (text == nullptr)
        return 0;
    errno = 0;
    const long value = std::strtol(text, nullptr, 10);
    return errno == 0 ? value : 0;
}

// The value element after the key with that text, among at most `limit`
// keys from `key` on (each key's value, then the next key after it).
const TiXmlElement* FindValue(const TiXmlElement* key, const char* name, int limit, const TiXmlElement** next)
{
    for (int count = 0; key != nullptr && count < limit; ++count)
    {
        const TiXmlElement* value = key->NextSiblingElement();
        const char* text = key->GetText();
        if (text != nullptr && std::string(text) == name)
        {
            *next = value != nullptr ? value->NextSiblingElement("key") : nullptr;
            return value;
        }
        key = value != nullptr ? value->NextSiblingElement("key") : nullptr;
    }
    *next = nullptr;
    return nullptr;
}

bool IsNamed(const TiXmlElement* element, const char* name)
{
    return element != nullptr && element->ValueStr() == name;
}

std::wstring BeforeT(const std::wstring& date)
{
    const size_t t = date.find(L'T');
    return t == std::wstring::npos ? date : date.substr(0, t);
}

void LogError(const std::wstring& text)
{
    Helpers::CoreLog::LogError(L"iTunes import: " + text);
}

void LogWarning(const std::wstring& text)
{
    Helpers::CoreLog::LogWarning(L"iTunes import: " + text);
}

} // namespace

iTunesImporter::iTunesImporter(StatusManager* status) : mStatus(status) {}

iTunesImporter::~iTunesImporter() = default;

void iTunesImporter::Import(const std::wstring& path, API::IProgressCallback* progress, int, const std::wstring&)
{
    mAccepted = 0;
    struct stat status;
    if (::stat(sonvia::PathBytes(path).c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return;
    ParseLibrary(path, progress);
}

void iTunesImporter::ParseLibrary(const std::wstring& path, API::IProgressCallback* progress)
{
    std::ifstream file(sonvia::PathBytes(path), std::ios::binary);
    std::string bytes;
    char chunk[65536];
    while (file.good() && bytes.size() <= MaxFileBytes)
    {
        file.read(chunk, sizeof chunk);
        bytes.append(chunk, static_cast<size_t>(file.gcount()));
    }
    if (!file.is_open() || file.bad())
    {
        LogError(Helpers::LogQuoted(path) + L" cannot be read.");
        mUnreadable = L"the file cannot be read";
        return;
    }
    ParseBytes(bytes, progress);
}

void iTunesImporter::ParseLibraryText(std::string_view bytes, API::IProgressCallback* progress)
{
    std::string text(bytes);
    ParseBytes(text, progress);
}

void iTunesImporter::ParseBytes(std::string& text, API::IProgressCallback* progress)
{
    // Too large a file is refused below, without a copy first.
    const size_t replaced = text.size() <= MaxFileBytes ? ReplaceBadText(text) : 0;
    if (replaced > 0)
        LogError(std::to_wstring(replaced) + L" bytes that are not UTF-8 text were read as U+FFFD.");
    TiXmlDocument document;
    std::string reason;
    Helpers::XmlDocumentReader::Limits limits;
    limits.maxBytes = MaxFileBytes;
    if (!Helpers::XmlDocumentReader::Parse(text, document, reason, limits))
    {
        LogError(L"the library was not imported: " + Helpers::FromUtf8(reason));
        mUnreadable = Helpers::FromUtf8(reason);
        return;
    }
    ParseDocument(document, progress);
}

std::size_t iTunesImporter::ReplaceBadText(std::string& bytes)
{
    if (bytes.find('\0') == std::string::npos && Helpers::IsValidUtf8(bytes))
        return 0;
    std::string out;
    out.reserve(bytes.size() + 64);
    std::size_t replaced = 0;
    for (std::size_t at = 0; at < bytes.size();)
    {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        // The length its lead byte announces; 0 for a byte no sequence starts with.
        const std::size_t length = lead < 0x80           ? 1
                                   : (lead >> 5) == 0x6  ? 2
                                   : (lead >> 4) == 0xE  ? 3
                                   : (lead >> 3) == 0x1E ? 4
                                                         : 0;
        if (lead != 0 && length != 0 && at + length <= bytes.size() &&
            Helpers::IsValidUtf8(std::string_view(bytes).substr(at, length)))
        {
            out.append(bytes, at, length);
            at += length;
        }
        else
        {
            out += "\xEF\xBF\xBD";
            ++replaced;
            ++at;
        }
    }
    bytes.swap(out);
    return replaced;
}

std::vector<std::wstring> iTunesImporter::TakeLeftOutNotes()
{
    std::vector<std::wstring> notes;
    if (!mUnreadable.empty())
        notes.push_back(L"The iTunes library was not imported: " + mUnreadable + L".");
    if (mDamagedTracks > 0)
    {
        notes.push_back(CountOf(mDamagedTracks, L"track", L"tracks") +
                        L" of the iTunes library could not be imported: the file names " +
                        (mDamagedTracks == 1 ? L"its location" : L"their locations") +
                        L" with bytes that are not text.");
    }
    mUnreadable.clear();
    mDamagedTracks = 0;
    return notes;
}

void iTunesImporter::ParseDocument(const TiXmlDocument& document, API::IProgressCallback* progress)
{
    if (mLibrary == nullptr)
        return;
    const TiXmlElement* root = document.RootElement();
    if (!IsNamed(root, "plist"))
        return;
    const TiXmlElement* top = root->FirstChildElement("dict");
    if (top == nullptr)
        return;
    const TiXmlElement* afterTracks = nullptr;
    const TiXmlElement* tracks = FindValue(top->FirstChildElement("key"), "Tracks", KeySearchLimit, &afterTracks);
    if (tracks == nullptr)
        return;

    ImportBatch batch(mLibrary);
    if (IsNamed(tracks, "dict"))
    {
        for (const TiXmlElement* trackKey = tracks->FirstChildElement("key"); trackKey != nullptr;)
        {
            if (progress != nullptr && progress->IsCancelled())
                return;
            TrackFields fields;
            ReadTrackFields(trackKey, fields);
            API::MetaMap record;
            const int acceptedBefore = mAccepted;
            if (!MapTrackFields(fields, record))
                ImportTrack(fields, record, batch);
            if (mAccepted == ProgressTrackCount && acceptedBefore != mAccepted && progress != nullptr)
            {
                // The views reload on this: what they read must be committed.
                batch.Flush();
                progress->NotifyProgress(ProgressTrackCount);
            }
            const TiXmlElement* dict = trackKey->NextSiblingElement("dict");
            trackKey = dict != nullptr ? dict->NextSiblingElement("key") : nullptr;
        }
    }
    // The playlists find their songs by iTunes track id.
    batch.Flush();

    const TiXmlElement* afterPlaylists = nullptr;
    const TiXmlElement* playlists = FindValue(afterTracks, "Playlists", KeySearchLimit, &afterPlaylists);
    if (!IsNamed(playlists, "array"))
        return;
    for (const TiXmlElement* playlist = playlists->FirstChildElement("dict"); playlist != nullptr;
         playlist = playlist->NextSiblingElement("dict"))
    {
        ImportPlaylist(playlist, batch);
    }
    batch.Flush();
}

void iTunesImporter::ReadTrackFields(const TiXmlElement* trackKey, TrackFields& fields)
{
    const TiXmlElement* dict = trackKey != nullptr ? trackKey->NextSiblingElement("dict") : nullptr;
    if (dict == nullptr)
        return;
    for (const TiXmlElement* key = dict->FirstChildElement("key"); key != nullptr;
         key = key->NextSiblingElement("key"))
    {
        if (!HasText(key))
            continue;
        const TiXmlElement* value = key->NextSiblingElement();
        if (value == nullptr)
            break;
        std::wstring text;
        if (HasText(value))
            text = Text(value);
        else if (!IsNamed(value, "string") && !IsNamed(value, "integer") && !IsNamed(value, "date") &&
                 !IsNamed(value, "real") && !IsNamed(value, "data"))
            // A flag: <true/> reads "true".
            text = Helpers::FromUtf8(value->ValueStr());
        fields[Text(key)] = text;
    }
}

bool iTunesImporter::MapTrackFields(const TrackFields& fields, API::MetaMap& record)
{
    const auto type = fields.find(L"Track Type");
    if (type != fields.end() && type->second != L"File" && type->second != L"URL")
        return true;
    if (fields.count(L"Has Video") != 0 || fields.count(L"Music Video") != 0)
        return true;
    if (fields.count(L"Protected") != 0)
        return true;
    // Without a location every such track would land on the same song.
    if (fields.count(L"Location") == 0)
        return true;

    for (const FieldMapping& mapping : TrackFieldTable)
    {
        const auto found = fields.find(mapping.key);
        if (found == fields.end())
            continue;
        const bool isDate = mapping.type == API::DATE_ADDED || mapping.type == API::DATE_MODIFIED;
        record[mapping.type] = isDate ? BeforeT(found->second) : found->second;
    }
    ++mAccepted;
    return false;
}

std::wstring iTunesImporter::TrackLocation(const TrackFields& fields)
{
    const auto found = fields.find(L"Location");
    const std::wstring location = found != fields.end() ? found->second : std::wstring();
    const auto type = fields.find(L"Track Type");
    if (type != fields.end() && type->second == L"URL")
        return location;

    const std::string bytes = Helpers::ToUtf8(location);
    const Helpers::UriParts parts = Helpers::UriParts::Parse(bytes);
    std::wstring path = sonvia::PathText(Helpers::PercentDecode(parts.path));
    if (!path.empty() && (path.back() == L'/' || path.back() == L'\\'))
        path.pop_back();
    const std::wstring localhost = L"localhost";
    if (path.compare(0, localhost.size(), localhost) == 0)
        path.erase(0, localhost.size());
    return path;
}

void iTunesImporter::ImportTrack(const TrackFields& fields, API::MetaMap& record, ImportBatch& batch)
{
    const std::wstring location = TrackLocation(fields);
    if (location.empty())
    {
        --mAccepted;
        return;
    }
    // A location that lost bytes names no file.
    if (location.find(L'\uFFFD') != std::wstring::npos)
    {
        --mAccepted;
        ++mDamagedTracks;
        LogWarning(L"a track was left out: its location " + Helpers::LogQuoted(location) +
                 L" holds bytes that are not text.");
        return;
    }
    // A song must have a name; iTunes shows the file's.
    if (record.find(API::NAME) == record.end())
        record[API::NAME] = FileImporter::BaseNameOf(location);
    ShowStatus(L"Importing \"" + record[API::NAME] + L"\"");

    batch.Add(location, [this, location, record]() mutable {
        if (mLibrary->FindSongId(location, true) == -1)
        {
            if (mLibrary->AddSong(location, record, true) == 0)
                --mAccepted;
        }
        else
        {
            mLibrary->UpdateSong(location, record);
        }
    });
}

void iTunesImporter::ImportPlaylist(const TiXmlElement* playlist, ImportBatch& batch)
{
    const TiXmlElement* firstKey = playlist->FirstChildElement("key");
    const TiXmlElement* nameElement = firstKey != nullptr ? firstKey->NextSiblingElement("string") : nullptr;
    if (nameElement == nullptr)
        return;
    const std::wstring name = Text(nameElement);
    if (name == L"Party Shuffle" || name == L"Videos" || name == L"Podcasts")
        return;

    bool haveId = false;
    long iTunesId = 0;
    for (const TiXmlElement* key = nameElement->NextSiblingElement("key"); key != nullptr;)
    {
        const TiXmlElement* value = key->NextSiblingElement();
        const std::wstring field = Text(key);
        if (field == L"Master")
        {
            if (IsNamed(value, "true"))
                return;
        }
        else if (field == L"Playlist ID")
        {
            iTunesId = ReadInteger(value);
            haveId = true;
        }
        else if (field == L"Playlist Items")
        {
            // Without its id the playlist could neither replace its earlier
            // import nor be replaced by the next one.
            if (!haveId)
            {
                LogWarning(L"the playlist " + Helpers::LogQuoted(name) + L" has no id and was left out.");
                return;
            }
            std::vector<long> trackIds;
            if (IsNamed(value, "array"))
            {
                for (const TiXmlElement* item = value->FirstChildElement("dict"); item != nullptr;
                     item = item->NextSiblingElement("dict"))
                {
                    const TiXmlElement* itemKey = item->FirstChildElement("key");
                    const TiXmlElement* trackId =
                        itemKey != nullptr ? itemKey->NextSiblingElement("integer") : nullptr;
                    if (trackId != nullptr)
                        trackIds.push_back(ReadInteger(trackId));
                }
            }
            API::ILibrary* library = mLibrary;
            batch.Add(name, [library, name, iTunesId, trackIds] {
                library->DeleteITunesPlaylist(iTunesId);
                const int playlistId = library->CreateITunesPlaylist(name, iTunesId);
                for (long trackId : trackIds)
                    library->AppendITunesTrack(playlistId, trackId);
            });
            return;
        }
        key = value != nullptr ? value->NextSiblingElement("key") : nullptr;
    }
}

void iTunesImporter::ShowStatus(const std::wstring& text)
{
    StatusManager* status = mStatus != nullptr ? mStatus : CoreImp::Get().GetStatusManager();
    Helpers::ScopedStatus shown(status, text);
}

} // namespace Sonvia::Services
