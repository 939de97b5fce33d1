#pragma once

#include "IImporter.h"

#include "metadata/MetaMap.h"

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

class TiXmlDocument;
class TiXmlElement;

namespace Sonvia::Services
{

class ImportBatch;
class StatusManager;

// The importer "itunes": reads the iTunes library file (an XML property list)
// and brings its audio tracks and user playlists into the library. Protected
// tracks, videos, items that are neither files nor web locations, and tracks
// without a location are left out. A song already in the library (same
// location) gets its metadata rewritten; each iTunes playlist is deleted and
// built again on every import, under its iTunes playlist id.
//
// Runs on the import worker. The playlist id and referrer of a request are
// not used. A file that cannot be read, is not a property list, or is larger
// than MaxFileBytes imports nothing and is logged.
class iTunesImporter : public API::IImporter
{
public:
    using TrackFields = std::map<std::wstring, std::wstring>;

    static constexpr std::size_t MaxFileBytes = std::size_t(256) << 20;
    // The accepted-track count at which the views are told to reload.
    static constexpr int ProgressTrackCount = 100;

    // status: the status texts; the core's when null.
    explicit iTunesImporter(StatusManager* status = nullptr);
    ~iTunesImporter() override;
    iTunesImporter(const iTunesImporter&) = delete;
    iTunesImporter& operator=(const iTunesImporter&) = delete;

    void SetLibrary(API::ILibrary* library) override { mLibrary = library; }
    void Import(const std::wstring& path, API::IProgressCallback* progress, int playlistId,
                const std::wstring& referrer) override;
    std::wstring GetName() override { return L"itunes"; }
    bool IsEnabled() override { return mEnabled; }
    void SetEnabled(bool enabled) override { mEnabled = enabled; }

    SONVIA_RESERVED_SLOTS

    void ParseLibrary(const std::wstring& path, API::IProgressCallback* progress);
    // The same over the file's bytes.
    void ParseLibraryText(std::string_view bytes, API::IProgressCallback* progress);

    // The fields of the track whose key element is given: each key of the
    // dictionary after it, to the text of the element after the key, or that
    // element's name when it is a flag ("true", "false").
    static void ReadTrackFields(const TiXmlElement* trackKey, TrackFields& fields);
    // True when the track is left out; otherwise fills the record and counts
    // the track as accepted.
    bool MapTrackFields(const TrackFields& fields, API::MetaMap& record);
    // The track's location: a web location as written, a file URL as its
    // unescaped path.
    static std::wstring TrackLocation(const TrackFields& fields);

    int GetAcceptedTrackCount() const { return mAccepted; }

private:
    void ParseDocument(const TiXmlDocument& document, API::IProgressCallback* progress);
    void ImportTrack(const TrackFields& fields, API::MetaMap& record, ImportBatch& batch);
    void ImportPlaylist(const TiXmlElement* playlist, ImportBatch& batch);
    void ShowStatus(const std::wstring& text);

    API::ILibrary* mLibrary = nullptr;
    StatusManager* mStatus;
    bool mEnabled = true;
    int mAccepted = 0;
};

} // namespace Sonvia::Services
