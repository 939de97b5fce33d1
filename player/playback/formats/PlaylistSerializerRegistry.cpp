#include "formats/PlaylistSerializerRegistry.h"

#include "formats/M3uSerializer.h"
#include "formats/PlsSerializer.h"
#include "formats/SpiffSerializer.h"
#include "helpers/CoreLog.h"
#include "helpers/FileNameParts.h"
#include "helpers/RemoteTest.h"
#include "helpers/Utf8Text.h"
#include "serialization/SerializationHelper.h"

#include <fstream>
#include <sys/stat.h>

namespace Sonvia::Services {

void PlaylistSerializerRegistry::Register(std::unique_ptr<IPlaylistSerializer> serializer)
{
    if (!serializer)
        return;
    const std::wstring extension = Helpers::FromUtf8(serializer->GetExtension());
    mSerializers[extension] = std::move(serializer);
}

void PlaylistSerializerRegistry::RegisterStandardSerializers(const PlaylistFileServices& services)
{
    Register(std::make_unique<M3uSerializer>());
    Register(std::make_unique<PlsSerializer>());
    Register(std::make_unique<SpiffSerializer>(services));
}

void PlaylistSerializerRegistry::Clear()
{
    mSerializers.clear();
}

IPlaylistSerializer* PlaylistSerializerRegistry::Find(const std::wstring& extension) const
{
    const auto found = mSerializers.find(extension);
    return found == mSerializers.end() ? nullptr : found->second.get();
}

void PlaylistSerializerRegistry::GetPlaylistExtensions(std::vector<std::wstring>& out) const
{
    for (const auto& entry : mSerializers)
        out.push_back(entry.first);
}

std::wstring PlaylistSerializerRegistry::ExtensionOf(const std::wstring& path)
{
    return FileNameParts::Split(path).extension;
}

int PlaylistSerializerRegistry::ReadPlaylistFile(const std::wstring& path, std::vector<API::MetaMap>& entries,
                                                 PlaylistHeader& header)
{
    IPlaylistSerializer* serializer = Find(ExtensionOf(path));
    if (serializer == nullptr)
        return static_cast<int>(entries.size());
    std::string utf8Path;
    if (!Helpers::TryToUtf8(path, utf8Path))
        return 0;
    // Only a plain file: a pipe or device could keep the read waiting.
    struct stat info;
    if (stat(utf8Path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return 0;
    std::ifstream in(utf8Path, std::ios::binary);
    if (!in.is_open())
        return 0;

    // The serializer is shared: what an earlier file or write left in its
    // header must not show up as this file's.
    serializer->SetHeader(header);
    serializer->Deserialize(in);
    std::vector<API::MetaMap>& read = serializer->GetEntries();
    // Records are maps: hand the list over rather than copy it when the caller's is empty.
    if (entries.empty())
        entries.swap(read);
    else
        entries.insert(entries.end(), read.begin(), read.end());
    serializer->GetHeader(header);
    return static_cast<int>(entries.size());
}

void PlaylistSerializerRegistry::SavePlaylistAsXspf(API::IPlaylist* playlist, std::wstring& path,
                                                    const PlaylistHeader& header)
{
    IPlaylistSerializer* serializer = Find(L"xspf");
    if (serializer == nullptr)
        return;
    path += L".";
    path += Helpers::FromUtf8(serializer->GetExtension());
    serializer->SetHeader(header);
    serializer->SetPlaylist(playlist);
    if (!SerializationHelper().SaveToFile(path, *serializer))
        Helpers::CoreLog::LogError(L"The playlist could not be written to \"" + path + L"\".");
    serializer->SetPlaylist(nullptr);
}

PlaylistSerializerRegistry::PlayableLocation PlaylistSerializerRegistry::TakeFirstPlaylistEntry(
    std::wstring& location, const std::function<std::wstring(const std::wstring&)>& fetchRemote)
{
    if (!IsPlaylistExtension(ExtensionOf(location)))
        return PlayableLocation::NotPlaylist;
    std::wstring path = location;
    if (fetchRemote && IsRemote(path))
        path = fetchRemote(path);
    std::vector<API::MetaMap> entries;
    PlaylistHeader header;
    ReadPlaylistFile(path, entries, header);
    // A PLS file can leave numbered gaps: those entries have nothing to play.
    for (const API::MetaMap& entry : entries) {
        const auto found = entry.find(API::LOCATION);
        if (found != entry.end() && !found->second.empty()) {
            location = found->second;
            return PlayableLocation::FirstEntry;
        }
    }
    return PlayableLocation::NoValidEntry;
}

}  // namespace Sonvia::Services
