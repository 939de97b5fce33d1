/*
 * Keeps one serializer for each extension and runs the playlist file operations through them.
 * ReadPlaylistFile picks the serializer by extension, checks that the path is a plain file, hands
 * over the caller's header, reads, and moves the results into the caller's lists.
 * TakeFirstPlaylistEntry builds on it with a limit of one entry and a check that resolves each
 * candidate. The serializers are shared between calls and keep state, so header and playlist are
 * set anew before each use.
 */
#include "formats/PlaylistSerializerRegistry.h"

#include "FileSystemPath.h"
#include "formats/LeftOutEntries.h"
#include "formats/M3uSerializer.h"
#include "formats/PlaylistEntryLocations.h"
#include "formats/PlsSerializer.h"
#include "formats/SpiffSerializer.h"
#include "helpers/CoreLog.h"
#include "helpers/FileNameParts.h"
#include "helpers/LogText.h"
#include "helpers/RemoteTest.h"
#include "helpers/Utf8Text.h"
#include "serialization/SerializationHelper.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace Sonvia::Services {

void PlaylistSerializerRegistry::Register(std::unique_ptr<IPlaylistSerializer> serializer)
{
    if (!serializer)
        return;
    const std::wstring extension = Helpers::FromUtf8(serializer->GetExtension());
    // The key is the extension just as the serializer gives it, while Find lowers what it is asked
    // for, so a serializer has to name its extension in lower case to be found.
    mSerializers[extension] = std::move(serializer);
}

void PlaylistSerializerRegistry::RegisterStandardSerializers(const PlaylistFileServices& services)
{
    Register(std::make_unique<M3uSerializer>());
    // A second M3U serializer of its own, because the map owns what it holds and one object cannot
    // stand under two keys.
    Register(std::make_unique<M3uSerializer>("m3u8"));
    Register(std::make_unique<PlsSerializer>());
    Register(std::make_unique<SpiffSerializer>(services));
}

void PlaylistSerializerRegistry::Clear()
{
    mSerializers.clear();
}

IPlaylistSerializer* PlaylistSerializerRegistry::Find(const std::wstring& extension) const
{
    const auto found = mSerializers.find(sonvia::LowerExtension(extension));
    // The registry keeps ownership: the pointer ends with Clear or with a Register for the same
    // extension.
    return found == mSerializers.end() ? nullptr : found->second.get();
}

void PlaylistSerializerRegistry::GetPlaylistExtensions(std::vector<std::wstring>& out) const
{
    for (const auto& entry : mSerializers)
        out.push_back(entry.first);
}

std::wstring PlaylistSerializerRegistry::ExtensionOf(const std::wstring& path)
{
    return sonvia::LocationExtension(path);
}

int PlaylistSerializerRegistry::ReadPlaylistFile(const std::wstring& path, std::vector<API::MetaMap>& entries,
                                                 PlaylistHeader& header, std::wstring* problem,
                                                 std::vector<std::vector<std::wstring>>* otherLocations,
                                                 const PlaylistReadLimits& limits, PlaylistReadOutcome* outcome)
{
    PlaylistReadOutcome ignoredOutcome;
    PlaylistReadOutcome& told = outcome != nullptr ? *outcome : ignoredOutcome;
    // Reset before the early returns below, so that a caller's reused outcome never shows an
    // earlier read's counts.
    told = PlaylistReadOutcome();
    // The other locations stand beside the entries, also when nothing is read.
    if (otherLocations != nullptr)
        otherLocations->resize(entries.size());
    std::wstring ignored;
    std::wstring& why = problem != nullptr ? *problem : ignored;
    why.clear();
    const std::wstring extension = ExtensionOf(path);
    IPlaylistSerializer* serializer = Find(extension);
    if (serializer == nullptr) {
        why = extension.empty() ? L"its name has no extension that names a playlist format"
                                : L"there is no reader for files ending in \"." + extension + L"\"";
        return static_cast<int>(entries.size());
    }
    // Set ahead of the checks, so each early return down to the open stream leaves this reason; it
    // is cleared once the file is open.
    why = L"the file cannot be opened";
    // A web location whose copy could not be had is no file of this machine.
    if (IsWebLocation(path))
        return 0;
    const std::string utf8Path = sonvia::PathBytes(path);
    // Only a plain file: a pipe or device could keep the read waiting.
    struct stat info;
    if (stat(utf8Path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return 0;
    std::ifstream in(utf8Path, std::ios::binary);
    if (!in.is_open())
        return 0;
    why.clear();

    // The serializer is shared: what an earlier file or write left in its
    // header must not show up as this file's.
    serializer->SetHeader(header);
    told = serializer->Read(in, limits);
    auto* xspf = dynamic_cast<SpiffSerializer*>(serializer);
    // Only the XSPF serializer tells a reason of its own; for other formats the cast gives null
    // and `why` stays empty at this point.
    if (xspf != nullptr && !xspf->GetReadProblem().empty())
        why = xspf->GetReadProblem();
    std::vector<API::MetaMap>& read = serializer->GetEntries();
    // A list whose every line was left out gave nothing for that reason.
    if (read.empty() && why.empty() && !told.stopped && told.notRead == 0 && told.unwanted == 0)
        why = told.leftOutLines;
    if (xspf != nullptr && otherLocations != nullptr) {
        std::vector<std::vector<std::wstring>>& others = xspf->GetOtherLocations();
        // One list for each entry read, so that the entries and their other locations keep the
        // same index after the append.
        others.resize(read.size());
        otherLocations->insert(otherLocations->end(), std::make_move_iterator(others.begin()),
                               std::make_move_iterator(others.end()));
        others.clear();
    }
    // Records are maps: hand the list over rather than copy it when the caller's is empty.
    if (entries.empty())
        entries.swap(read);
    else
        entries.insert(entries.end(), read.begin(), read.end());
    // Formats without further locations get empty lists here: with 2 entries from before and 3
    // read from an M3U file, the list grows from 2 to 5.
    if (otherLocations != nullptr)
        otherLocations->resize(entries.size());
    serializer->GetHeader(header);
    return static_cast<int>(entries.size());
}

void PlaylistSerializerRegistry::SavePlaylistAsXspf(API::IPlaylist* playlist, std::wstring& path,
                                                    const PlaylistHeader& header)
{
    IPlaylistSerializer* serializer = Find(L"xspf");
    if (serializer == nullptr)
        return;
    // The caller's string is changed even when the save fails: "mix" becomes "mix.xspf", and
    // "mix.xspf" becomes "mix.xspf.xspf".
    path += L".";
    path += Helpers::FromUtf8(serializer->GetExtension());
    serializer->SetHeader(header);
    serializer->SetPlaylist(playlist);
    if (!SerializationHelper().SaveToFile(path, *serializer))
        Helpers::CoreLog::LogError(L"The playlist could not be written to \"" + path + L"\".");
    // The serializer outlives this call, so it must not hold on to a playlist that belongs to the
    // caller.
    serializer->SetPlaylist(nullptr);
}

std::wstring PlaylistSerializerRegistry::UnreadableMessage(const std::wstring& location, const std::wstring& problem)
{
    return L"The playlist \"" + Helpers::LogLine(location) + L"\" could not be read: " + problem + L".";
}

PlaylistSerializerRegistry::PlayableLocation PlaylistSerializerRegistry::TakeFirstPlaylistEntry(
    std::wstring& location, const std::function<std::wstring(const std::wstring&)>& fetchRemote,
    const PlaylistEntryLocations::AudioCheck& playable, std::wstring* problem)
{
    if (problem != nullptr)
        problem->clear();
    if (!IsPlaylistExtension(ExtensionOf(location)))
        return PlayableLocation::NotPlaylist;
    std::wstring path = location;
    if (fetchRemote && IsWebLocation(path))
        path = fetchRemote(path);
    // Entries point from where the list is, not from where its copy was read.
    const PlaylistEntryLocations locations(location, ExtensionOf(location));
    LeftOutEntries passedOver;
    std::wstring first;
    PlaylistReadLimits limits;
    limits.maxEntries = 1;
    // Called by the quota while the list is read. The first accepted entry fills the only place,
    // and Take then answers before it asks again, so `first` is set at most once. The captured
    // locals outlive the read, which ends inside this function.
    limits.wanted = [&](const std::wstring& written, const std::vector<std::wstring>& others) {
        API::MetaMap entry;
        entry[API::LOCATION] = written;
        std::wstring why;
        if (locations.Prepare(entry, why, playable, others) == PlaylistEntryLocations::Entry::Ready) {
            // Kept apart because the record that the reader adds to `entries` holds the location
            // as written, not the one Prepare made of it.
            first = entry[API::LOCATION];
            return true;
        }
        passedOver.Add(std::move(why));
        return false;
    };
    std::vector<API::MetaMap> entries;
    PlaylistHeader header;
    std::wstring why;
    ReadPlaylistFile(path, entries, header, &why, nullptr, limits);
    // A copy that could not be had was told by its fetch.
    if (problem != nullptr && !path.empty() && !IsWebLocation(path))
        *problem = why;
    // Only a fetched copy is removed. When the path is the location itself, it is the user's own
    // file and has to stay.
    if (path != location && !path.empty())
        std::remove(sonvia::PathBytes(path).c_str());
    if (passedOver.Count() > 0) {
        Helpers::CoreLog::LogWarning(L"The playlist " + Helpers::LogQuoted(location) + L": " +
                                     passedOver.Told(L"entry was passed over", L"entries were passed over") + L".");
    }
    // On this way out `location` keeps the playlist's own address, which the caller can still name
    // in its message.
    if (entries.empty())
        return PlayableLocation::NoValidEntry;
    location = first;
    return PlayableLocation::FirstEntry;
}

}  // namespace Sonvia::Services
