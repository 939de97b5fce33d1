#pragma once

#include "ColumnDescriptor.h"
#include "ListRowSource.h"

#include <wx/listbase.h>

#include <string>
#include <vector>

namespace Sonvia::Services {
class Playlist;
class PlaylistItem;
}  // namespace Sonvia::Services

namespace Sonvia::UI::Panels {

// The rows of a song list: which playlist entry each row shows (the visible
// entries in playlist order, taken when the list is refreshed) and each
// cell's text, image and colours, made when the row is drawn. Entries are
// read from the playlist manager's cached playlist at that moment; a row
// whose entry has gone since shows nothing until the next refresh.
class SongRows : public Controls::ListRowSource {
public:
    // Indexes into the song list's image list.
    enum Image { EmptyImage, SortUpImage, SortDownImage, PlayingImage, MatchImage, OpenImage, StreamImage,
                 StreamHeaderImage };

    SongRows(int playlistId, const std::vector<Services::ColumnDescriptor>* columns);

    // Takes the visible entries of the playlist as the rows.
    void Rebuild(Services::Playlist* playlist);
    void Clear();

    long GetCount() const { return static_cast<long>(mEntries.size()); }
    // The entry index a row shows; -1 outside the rows.
    int EntryOfRow(long row) const;
    // The database id of the entry the row showed when the rows were taken.
    int EntryIdOfRow(long row) const;
    // The row showing the entry index; -1 when none does.
    long RowOfEntry(int entryIndex) const;
    // The entry of a row, when the playlist still holds it.
    Services::PlaylistItem* Entry(long row) const;

    // The column id shown in a list column; 0 with ok false for the filler.
    int ColumnId(long column, bool& ok) const;
    // The text of the entry for a column id, as the list shows it.
    static std::wstring CellText(Services::PlaylistItem& entry, int columnId);
    static int CellImage(Services::PlaylistItem& entry, int columnId);

    wxString GetCellText(long row, long column) const override;
    int GetCellImage(long row, long column) const override;
    wxItemAttr* GetRowAttr(long row) const override;

private:
    Services::Playlist* Playlist() const;

    int mPlaylistId;
    const std::vector<Services::ColumnDescriptor>* mColumns;
    std::vector<int> mEntries;
    std::vector<int> mEntryIds;
    std::vector<int> mRowOfEntry;
    // Even and odd rows, each with the available and the unavailable text.
    mutable wxItemAttr mAttributes[4];
};

}  // namespace Sonvia::UI::Panels
