#pragma once

#include "CSQLiteDataTable.h"
#include "api/IPlaylist.h"
#include "api/ISerializable.h"
#include "api/IXMLSerializable.h"
#include "model/PlaylistItem.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Sonvia::Services {

class PlaylistOwner;

// One playlist of the library held in memory: its PLAYLISTVIEW rows in play
// order and one entry per row, its name, the flag mask that tells the views
// what may be done with it, and its repeat, shuffle and sort state. The
// manager that loads it (its owner) keeps it; entries point into its rows, so
// it is neither copied nor moved.
//
// As playlist XML it is an "mPlaylist" element holding one "item" per entry
// and nothing else; a playlist read from XML has no rows, only the entries'
// song file and Echoverse location texts.
class Playlist : public API::ISerializable, public API::IXMLSerializable, public API::IPlaylist {
public:
    // Flag bits, as the views test them.
    enum Flag : std::uint32_t {
        SaveStreamingSkin = 1,
        Deletable = 2,
        Renamable = 4,
        SongsRemovable = 8,
        Listed = 16,
        DragOut = 32,
        AcceptsDrops = 64,
        Reorderable = 128,
    };
    static constexpr std::uint32_t AllFlags = 0x3ff;

    Playlist() = default;
    Playlist(PlaylistOwner* owner, int id) : mOwner(owner), mId(id) {}
    Playlist(const Playlist&) = delete;
    Playlist& operator=(const Playlist&) = delete;

    // Takes over the rows and builds one entry per row, in row order; the
    // entries there before go.
    void LoadRows(CppSQLite3Table&& rows);

    // ISerializable: a whole document of playlist XML.
    void Serialize(std::ostream& out) override;
    void Deserialize(std::istream& in) override;
    // IXMLSerializable: appends the "mPlaylist" element to parent.
    void ToXml(TiXmlNode* parent) override;
    // Appends an entry for every child element of node (an "mPlaylist").
    void FromXml(TiXmlNode* node) override;

    // IPlaylist
    int GetId() override { return mId; }
    const char* GetName() override;
    void SetName(const char* name) override;
    bool IsNew() override { return mIsNew; }
    void Reload() override;
    int AddTrack(API::IBase* item) override;
    int AddSong(API::IMetadata* metadata) override;
    int AppendTrack(API::IBase* item) override { return AddTrack(item); }
    API::IPlaylistItem* GetItem(int index) override;
    int GetItemCount() override { return static_cast<int>(mEntries.size()); }
    void Clear() override;
    void Delete() override;
    void SetFlags(std::uint32_t mask) override { mFlags = mask; }
    std::uint32_t GetFlags() override { return mFlags; }
    bool HasFlags(std::uint32_t bits) override { return (mFlags & bits) == bits; }

    std::vector<PlaylistItem>& GetEntries() { return mEntries; }
    PlaylistOwner* GetOwner() const { return mOwner; }
    void SetNew(bool isNew) { mIsNew = isNew; }
    CSQLiteDataTable& GetRows() { return *mRows; }
    // The row table, kept alive for a reader on another thread while the
    // playlist loads new rows (which replace the table, never change it).
    std::shared_ptr<const CSQLiteDataTable> ShareRows() const { return mRows; }
    int GetRepeat() const { return mRepeat; }
    void SetRepeat(int repeat) { mRepeat = repeat; }
    bool IsShuffled() const { return mShuffled; }
    void SetShuffled(bool shuffled) { mShuffled = shuffled; }
    bool IsAscending() const { return mAscending; }
    void SetAscending(bool ascending) { mAscending = ascending; }
    // Sort keys of the last sort, the primary key last.
    const std::vector<int>& GetSortColumns() const { return mSortColumns; }
    void SetSortColumns(const std::vector<int>& columns) { mSortColumns = columns; }
    // Whether the entries' visible flags were last set for this search
    // filter and the entries are still those (the same rows read, as many
    // entries): filtering again would change nothing.
    bool IsFilteredBy(const std::wstring& filter) const;
    void SetFilteredBy(const std::wstring& filter);

    SONVIA_RESERVED_SLOTS

private:
    std::vector<PlaylistItem> mEntries;
    PlaylistOwner* mOwner = nullptr;
    int mId = 0;
    bool mIsNew = false;
    std::string mName;  // UTF-8, as GetName hands it out
    std::uint32_t mFlags = AllFlags;
    std::shared_ptr<CSQLiteDataTable> mRows = std::make_shared<CSQLiteDataTable>();
    int mRepeat = 0;
    bool mShuffled = false;
    bool mAscending = true;
    std::vector<int> mSortColumns{2};
    // Counts the reads of rows and of XML, which make new entries.
    std::uint64_t mEntriesMade = 0;
    struct FilterMark {
        bool set = false;
        std::wstring filter;
        std::uint64_t entriesMade = 0;
        size_t count = 0;
    } mFilterMark;
};

}  // namespace Sonvia::Services
