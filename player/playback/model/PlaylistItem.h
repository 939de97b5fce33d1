#pragma once

#include "api/IPlaylistItemEx.h"
#include "api/ISerializable.h"
#include "api/IXMLSerializable.h"

#include <memory>
#include <string>

namespace Sonvia::Services {

class CSQLiteDataTable;
class PlaylistOwner;

// One entry of a playlist: a row of its playlist's PLAYLISTVIEW table plus the
// entry's state in the player and its own copy of its Echoverse pairing (which
// pairing changes without touching the rows). Entries live by value in their
// playlist and read its row table, so a copy must not outlive the playlist.
//
// As playlist XML an entry is an "item" with the song's location (the file
// name alone for a local file, the whole address for a remote one) and, when
// paired, the Echoverse package's file name. A package export names the files
// it packs itself: the song file and Echoverse file set on the entry are
// written in their place.
class PlaylistItem : public API::IPlaylistItemEx, public API::ISerializable, public API::IXMLSerializable {
public:
    PlaylistItem() = default;
    // The entry of one row, as a playlist builds it when it loads its rows.
    static PlaylistItem FromRow(PlaylistOwner* owner, CSQLiteDataTable* rows, int row);

    // IPlaylistItem
    API::IMediaObject* GetMediaObject() override;
    void Remove() override;
    // IPlaylistItemEx
    std::wstring GetMeta(int column) override;
    // A column of the entry's row as stored (UTF-8), without a copy; "" outside
    // the row. The Echoverse columns give the row's pairing, not the entry's.
    const char* GetRowText(int column);

    // ISerializable: a document holding the entry's "item".
    void Serialize(std::ostream& out) override;
    void Deserialize(std::istream& in) override;
    // IXMLSerializable
    void ToXml(TiXmlNode* parent) override;
    // Reads the song and Echoverse locations of the given "item" element.
    void FromXml(TiXmlNode* item) override;

    int GetRow() const { return mRow; }
    // The row table the entry reads; null for an entry read from XML.
    CSQLiteDataTable* GetTable() const { return mRows; }
    // The playlist entry's row id (column ID), read once with the row; -1 for
    // an entry without a row.
    int GetEntryId() const { return mEntryId; }
    int GetPlayIndex() const { return mPlayIndex; }
    // The position number as renumbered in memory, before the rows are read again.
    void SetPlayIndex(int playIndex) { mPlayIndex = playIndex; }
    bool IsVisible() const { return mVisible; }
    void SetVisible(bool visible) { mVisible = visible; }
    bool HasSkin() const { return mHasSkin; }
    bool IsAvailable() const { return mAvailable; }
    void SetAvailable(bool available) { mAvailable = available; }
    bool IsCurrent() const { return mCurrent; }
    void SetCurrent(bool current) { mCurrent = current; }
    const std::wstring& GetSongFile() const { return Read().songFile; }
    void SetSongFile(const std::wstring& songFile);
    // The Echoverse package's name in an exported package; "" for its file name.
    const std::wstring& GetSkinFile() const { return Read().skinFile; }
    void SetSkinFile(const std::wstring& skinFile);
    const std::wstring& GetSkinId() const { return Read().skinId; }
    const std::wstring& GetSkinName() const { return Read().skinName; }
    const std::wstring& GetSkinLocation() const { return Read().skinLocation; }
    // A new pairing (id 0 or less: none), before the rows are read again.
    void SetSkin(int skinId, const std::wstring& name, const std::wstring& location);

    SONVIA_RESERVED_SLOTS

private:
    // The entry's own texts, empty for most entries: kept apart and shared
    // between copies until one changes, so that an entry stays small and a
    // playlist of many entries is quick to reorder and walk.
    struct Texts {
        std::wstring songFile;
        std::wstring skinId;
        std::wstring skinName;
        std::wstring skinLocation;
        std::wstring skinFile;
    };
    const Texts& Read() const;
    Texts& Write();

    CSQLiteDataTable* mRows = nullptr;  // the playlist's, not owned; null for an entry read from XML
    int mRow = -1;
    int mEntryId = -1;
    int mPlayIndex = 0;
    bool mVisible = true;
    bool mHasSkin = false;
    bool mAvailable = true;
    bool mCurrent = false;
    std::shared_ptr<const Texts> mTexts;  // null: all empty
    PlaylistOwner* mOwner = nullptr;
};

}  // namespace Sonvia::Services
