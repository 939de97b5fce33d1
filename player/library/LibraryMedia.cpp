// The plug-in view (media objects and metadata records) and the song list's
// column table.
#include "Library.h"

#include "LibrarySession.h"
#include "LibraryText.h"
#include "MediaObject.h"

#include <mutex>

namespace Sonvia::Services
{

namespace
{

std::map<int, ColumnDescriptor>& ColumnTable()
{
    static std::map<int, ColumnDescriptor> table;
    return table;
}

std::once_flag columnTableFilled;

void FillColumnTable()
{
    struct Row
    {
        int id;
        const char* name;
        int width, minimumWidth, resizable, flag2, inColumnMenu;
    };
    static const Row rows[] = {
        {-3, "", 21, 21, 0, 1, 0},
        {-2, "", 21, 21, 0, 0, 0},
        {-1, "", 21, 21, 0, 1, 0},
        {0, "", 0, 0, 0, 0, 0},
        {1, "", 0, 0, 0, 0, 0},
        {2, "", 20, 20, 0, 1, 0},
        {3, "", 0, 0, 0, 0, 0},
        {4, "Artist", 100, 50, 1, 1, 1},
        {5, "Album", 100, 50, 1, 1, 1},
        {6, "BPM", 30, 20, 1, 1, 1},
        {7, "Bit Rate", 60, 60, 1, 1, 1},
        {8, "Channels", 55, 50, 1, 1, 1},
        {9, "Comment", 150, 50, 1, 1, 1},
        {10, "Composer", 150, 50, 1, 1, 1},
        {11, "Date Added", 80, 50, 1, 1, 1},
        {12, "Date Modified", 80, 50, 1, 1, 1},
        {13, "Song Description", 100, 50, 1, 1, 1},
        {14, "Disc #", 50, 50, 1, 1, 1},
        {15, "Genre", 80, 80, 1, 1, 1},
        {16, "Last Played", 80, 50, 1, 1, 1},
        {17, "Song Location", 150, 50, 1, 1, 1},
        {19, "Song Name", 200, 50, 1, 1, 0},
        {20, "Play Count", 70, 70, 1, 1, 1},
        {21, "Rating", 50, 50, 1, 1, 1},
        {22, "Sample Rate", 80, 80, 1, 1, 1},
        {23, "Size", 50, 50, 1, 1, 1},
        {24, "Time", 50, 50, 1, 1, 1},
        {25, "Type", 100, 70, 1, 1, 1},
        {26, "Year", 50, 50, 1, 1, 1},
        {27, "Song Referrer", 100, 50, 1, 1, 1},
        {28, "Track #", 50, 50, 1, 1, 1},
        {29, "", 0, 0, 0, 0, 0},
        {30, "Echoverse Author", 100, 50, 1, 1, 1},
        {31, "Echoverse Description", 100, 50, 1, 1, 1},
        {32, "Echoverse Location", 100, 50, 1, 1, 0},
        {33, "Echoverse Name", 150, 150, 1, 1, 0},
        {34, "Echoverse UUID", 100, 50, 1, 1, 0},
        {35, "Echoverse Referrer", 100, 50, 1, 1, 1},
    };
    for (const Row& row : rows)
    {
        ColumnDescriptor& column = ColumnTable()[row.id];
        column.name = row.name;
        column.id = row.id;
        column.width = row.width;
        column.minimumWidth = row.minimumWidth;
        column.resizable = row.resizable;
        column.flag2 = row.flag2;
        column.inColumnMenu = row.inColumnMenu;
        column.lastWord = 0;
    }
}

} // namespace

void Library::GetColumnDescriptors()
{
    std::call_once(columnTableFilled, FillColumnTable);
}

const std::map<int, ColumnDescriptor>& Library::GetColumnTable()
{
    return ColumnTable();
}

API::IMetadata* Library::CreateMetadata()
{
    return new API::MetaMap();
}

API::IMediaObject* Library::GetMediaObject(int songId)
{
    LibrarySession session(*this);
    return new MediaObject(songId, GetSongLocation(songId), this);
}

API::IMediaObject* Library::FindMediaObject(const char* location)
{
    LibrarySession session(*this);
    const wxString text = LibraryText::FromUtf8(location);
    const int songId = FindSongId(text, false);
    if (songId == -1 || songId == 0)
        return nullptr;
    return new MediaObject(songId, text, this);
}

API::IMediaObject* Library::AddMediaObject(API::IMetadata* record)
{
    auto* map = dynamic_cast<API::MetaMap*>(record);
    if (!map)
        return nullptr;
    LibrarySession session(*this);
    const wxString location = LibraryText::FromUtf8(map->GetValue(API::LOCATION));
    const int songId = AddSong(location, *map, false);
    return GetMediaObject(songId);
}

} // namespace Sonvia::Services
