#pragma once

#include "IImporter.h"
#include "ImportLeftOut.h"

#include "metadata/MetaMap.h"

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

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
// not used. Bytes that are not UTF-8 text (and NULs) are read as U+FFFD, so
// one bad byte costs at most the track it is in: a track whose location holds
// one is left out. A file that cannot be read, is not a property list, or is
// larger than MaxFileBytes imports nothing. Both are logged and told to the
// user through the import manager.
class iTunesImporter : public API::IImporter, public ImportLeftOut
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

    std::vector<std::wstring> TakeLeftOutNotes() override;

    // Every byte sequence that is not UTF-8, and every NUL, becomes U+FFFD;
    // the number of bytes replaced.
    static std::size_t ReplaceBadText(std::string& bytes);

private:
    // The file's bytes, their bad text replaced in place.
    void ParseBytes(std::string& bytes, API::IProgressCallback* progress);
    void ParseDocument(const TiXmlDocument& document, API::IProgressCallback* progress);
    void ImportTrack(const TrackFields& fields, API::MetaMap& record, ImportBatch& batch);
    void ImportPlaylist(const TiXmlElement* playlist, ImportBatch& batch);
    void ShowStatus(const std::wstring& text);

    API::ILibrary* mLibrary = nullptr;
    StatusManager* mStatus;
    bool mEnabled = true;
    int mAccepted = 0;
    // Since the last TakeLeftOutNotes.
    int mDamagedTracks = 0;
    std::wstring mUnreadable;
};

} // namespace Sonvia::Services
