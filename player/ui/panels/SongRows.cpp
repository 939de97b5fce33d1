/*
 * Links the rows of a virtual song list to playlist entries and makes the text, image and colours
 * of a cell on demand. Rebuild notes the index and database id of each visible entry; a cell
 * request then goes from list column to column id, from row to entry index, and on to the entry in
 * the loaded playlist. The noted indexes are a snapshot, so Rebuild has to follow a sort, a filter
 * or a change of the entries, or a row can lead to a different entry.
 */
#include "SongRows.h"

#include "UIResources.h"
#include "logic/SongCellFormat.h"

#include "core/CoreImp.h"
#include "helpers/RemoteTest.h"
#include "manager/PlaylistManager.h"
#include "model/Playlist.h"
#include "model/PlaylistViewColumn.h"

#include <cstdio>

namespace Sonvia::UI::Panels {

namespace Column = Services::PlaylistViewColumn;

namespace {

constexpr int CheckBoxColumn = -100;
constexpr int NowPlayingColumn = -2;
constexpr int StreamColumn = -3;
constexpr int PairingColumn = -1;

bool IsRemoteSong(Services::PlaylistItem& entry)
{
    return Services::IsWebLocation(entry.GetMeta(Column::SONG_LOCATION));
}

}  // namespace

// Keeps the pointer to the column vector, not a copy, so the vector must outlive this object.
SongRows::SongRows(int playlistId, const std::vector<Services::ColumnDescriptor>* columns)
    : mPlaylistId(playlistId), mColumns(columns)
{
    const UIResources& look = UIResources::Get();
    // Bit 0 of the index picks the stripe and bit 1 the text colour: index 3 is an odd row with
    // RowStripeColour and RowAltTextColour.
    for (int i = 0; i < 4; ++i) {
        mAttributes[i].SetBackgroundColour((i & 1) == 0 ? look.RowBackColour : look.RowStripeColour);
        mAttributes[i].SetTextColour((i & 2) == 0 ? look.RowTextColour : look.RowAltTextColour);
    }
}

Services::Playlist* SongRows::Playlist() const
{
    Services::PlaylistManager* playlists = CoreImp::Get().GetPlaylistManager();
    return playlists != nullptr ? playlists->FindLoadedPlaylist(mPlaylistId) : nullptr;
}

void SongRows::Rebuild(Services::Playlist* playlist)
{
    mEntries.clear();
    mEntryIds.clear();
    mRowOfEntry.clear();
    if (playlist == nullptr)
        return;
    std::vector<Services::PlaylistItem>& entries = playlist->GetEntries();
    // Hidden entries keep -1. With entries visible, hidden, visible, mRowOfEntry becomes 0, -1, 1
    // and mEntries becomes 0, 2.
    mRowOfEntry.assign(entries.size(), -1);
    mEntries.reserve(entries.size());
    mEntryIds.reserve(entries.size());
    for (size_t index = 0; index < entries.size(); ++index) {
        if (!entries[index].IsVisible())
            continue;
        mRowOfEntry[index] = static_cast<int>(mEntries.size());
        mEntries.push_back(static_cast<int>(index));
        mEntryIds.push_back(entries[index].GetEntryId());
    }
}

void SongRows::Clear()
{
    Rebuild(nullptr);
}

int SongRows::EntryOfRow(long row) const
{
    return row >= 0 && row < GetCount() ? mEntries[static_cast<size_t>(row)] : -1;
}

int SongRows::EntryIdOfRow(long row) const
{
    return row >= 0 && row < GetCount() ? mEntryIds[static_cast<size_t>(row)] : -1;
}

long SongRows::RowOfEntry(int entryIndex) const
{
    if (entryIndex < 0 || static_cast<size_t>(entryIndex) >= mRowOfEntry.size())
        return -1;
    return mRowOfEntry[static_cast<size_t>(entryIndex)];
}

// The playlist is looked up anew on each call and the index checked against its present size, as
// it may have shrunk since Rebuild. The pointer leads into the playlist's vector: do not keep it
// across a change of the entries.
Services::PlaylistItem* SongRows::Entry(long row) const
{
    const int index = EntryOfRow(row);
    Services::Playlist* playlist = index >= 0 ? Playlist() : nullptr;
    if (playlist == nullptr || static_cast<size_t>(index) >= playlist->GetEntries().size())
        return nullptr;
    return &playlist->GetEntries()[static_cast<size_t>(index)];
}

// Success is told by ok and not by the id, because negative ids are real columns: -1 is
// PairingColumn.
int SongRows::ColumnId(long column, bool& ok) const
{
    ok = mColumns != nullptr && column >= 0 && static_cast<size_t>(column) < mColumns->size();
    return ok ? (*mColumns)[static_cast<size_t>(column)].id : 0;
}

std::wstring SongRows::CellText(Services::PlaylistItem& entry, int columnId)
{
    switch (columnId) {
    case CheckBoxColumn:
    case NowPlayingColumn:
        return std::wstring();
    case StreamColumn:
        return IsRemoteSong(entry) ? L"Streaming Audio" : L"";
    case PairingColumn:
        return entry.HasSkin() ? L"Click to unmatch this Song and Echoverse" : L"";
    case Column::PLAY_INDEX: {
        char text[32];
        // The play index counts from zero but is shown from one, so 0 gives "1".
        std::snprintf(text, sizeof text, "%ld", static_cast<long>(entry.GetPlayIndex()) + 1);
        return std::wstring(text, text + std::char_traits<char>::length(text));
    }
    case Column::SONG_LOCATION:
        // The location of a protected song is not shown; this text takes its place.
        if (ReadLeadingNumber(entry.GetMeta(Column::SONG_PROTECTED)) == 1)
            return L"Protected Stream";
        return entry.GetMeta(columnId);
    default:
        return FormatCell(columnId, entry.GetMeta(columnId));
    }
}

int SongRows::CellImage(Services::PlaylistItem& entry, int columnId)
{
    switch (columnId) {
    case NowPlayingColumn:
        return entry.IsCurrent() ? PlayingImage : -1;
    case StreamColumn:
        return IsRemoteSong(entry) ? StreamImage : -1;
    case PairingColumn:
        return entry.HasSkin() ? MatchImage : -1;
    default:
        return -1;
    }
}

wxString SongRows::GetCellText(long row, long column) const
{
    bool ok = false;
    const int id = ColumnId(column, ok);
    Services::PlaylistItem* entry = ok ? Entry(row) : nullptr;
    return entry != nullptr ? wxString(CellText(*entry, id)) : wxString();
}

int SongRows::GetCellImage(long row, long column) const
{
    bool ok = false;
    const int id = ColumnId(column, ok);
    Services::PlaylistItem* entry = ok ? Entry(row) : nullptr;
    return entry != nullptr ? CellImage(*entry, id) : -1;
}

wxItemAttr* SongRows::GetRowAttr(long row) const
{
    Services::PlaylistItem* entry = Entry(row);
    const bool unavailable = entry != nullptr && !entry->IsAvailable();
    // Row 5 with an unavailable entry gives 1 | 2 = 3. A row without an entry gets the available
    // colours. The attribute stays a member of this object.
    return &mAttributes[(row & 1) | (unavailable ? 2 : 0)];
}

}  // namespace Sonvia::UI::Panels
