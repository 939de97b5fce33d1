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

// The one map shared by the whole process. As a local static it is built on first use, so it does
// not depend on the order in which globals are set up.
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
        const wchar_t* name;
        int width, minimumWidth, resizable, flag2, inColumnMenu;
    };
    // A row reads id, name, width, minimum width, then four flags as declared above: BPM starts 30
    // wide and cannot be listed with less than its minimum of 20. There is no id 18, so code that
    // looks up a column must allow for a missing one.
    static const Row rows[] = {
        {-3, L"", 21, 21, 0, 1, 0},
        {-2, L"", 21, 21, 0, 0, 0},
        {-1, L"", 21, 21, 0, 1, 0},
        {0, L"", 0, 0, 0, 0, 0},
        {1, L"", 0, 0, 0, 0, 0},
        {2, L"", 20, 20, 0, 1, 0},
        {3, L"", 0, 0, 0, 0, 0},
        {4, L"Artist", 100, 50, 1, 1, 1},
        {5, L"Album", 100, 50, 1, 1, 1},
        {6, L"BPM", 30, 20, 1, 1, 1},
        {7, L"Bit Rate", 60, 60, 1, 1, 1},
        {8, L"Channels", 55, 50, 1, 1, 1},
        {9, L"Comment", 150, 50, 1, 1, 1},
        {10, L"Composer", 150, 50, 1, 1, 1},
        {11, L"Date Added", 80, 50, 1, 1, 1},
        {12, L"Date Modified", 80, 50, 1, 1, 1},
        {13, L"Song Description", 100, 50, 1, 1, 1},
        {14, L"Disc #", 50, 50, 1, 1, 1},
        {15, L"Genre", 80, 80, 1, 1, 1},
        {16, L"Last Played", 80, 50, 1, 1, 1},
        {17, L"Song Location", 150, 50, 1, 1, 1},
        {19, L"Song Name", 200, 50, 1, 1, 0},
        {20, L"Play Count", 70, 70, 1, 1, 1},
        {21, L"Rating", 50, 50, 1, 1, 1},
        {22, L"Sample Rate", 80, 80, 1, 1, 1},
        {23, L"Size", 50, 50, 1, 1, 1},
        {24, L"Time", 50, 50, 1, 1, 1},
        {25, L"Type", 100, 70, 1, 1, 1},
        {26, L"Year", 50, 50, 1, 1, 1},
        {27, L"Song Referrer", 100, 50, 1, 1, 1},
        {28, L"Track #", 50, 50, 1, 1, 1},
        {29, L"", 0, 0, 0, 0, 0},
        {30, L"Echoverse Author", 100, 50, 1, 1, 1},
        {31, L"Echoverse Description", 100, 50, 1, 1, 1},
        {32, L"Echoverse Location", 100, 50, 1, 1, 0},
        {33, L"Echoverse Name", 150, 150, 1, 1, 0},
        {34, L"Echoverse UUID", 100, 50, 1, 1, 0},
        {35, L"Echoverse Referrer", 100, 50, 1, 1, 1},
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
    // Several libraries may call this, even from different threads; the table is filled once and
    // later calls change nothing.
    std::call_once(columnTableFilled, FillColumnTable);
}

// The map is empty until GetColumnDescriptors has run, which Initialize sees to.
const std::map<int, ColumnDescriptor>& Library::GetColumnTable()
{
    return ColumnTable();
}

// Makes the record type that AddMediaObject accepts. The library keeps no pointer to it.
API::IMetadata* Library::CreateMetadata()
{
    return new API::MetaMap();
}

API::IMediaObject* Library::GetMediaObject(int songId)
{
    LibrarySession session(*this);
    return new MediaObject(songId, GetSongLocation(songId), this);
}

// The object carries the location as the caller wrote it, whereas GetMediaObject reads it from the
// library by song id.
API::IMediaObject* Library::FindMediaObject(const char* location)
{
    LibrarySession session(*this);
    const std::wstring text = LibraryText::FromUtf8(location);
    const int songId = FindSongId(text, false);
    // Both -1 and 0 mean that no song was found.
    if (songId == -1 || songId == 0)
        return nullptr;
    return new MediaObject(songId, text, this);
}

API::IMediaObject* Library::AddMediaObject(API::IMetadata* record)
{
    // A null record and one of another class both give null here, so neither reaches AddSong.
    auto* map = dynamic_cast<API::MetaMap*>(record);
    if (!map)
        return nullptr;
    // Covers both adding the song and reading it back. GetMediaObject opens its own session inside
    // this one, so sessions must be able to nest.
    LibrarySession session(*this);
    const std::wstring location = LibraryText::FromUtf8(map->GetValue(API::LOCATION));
    const int songId = AddSong(location, *map, false);
    return GetMediaObject(songId);
}

} // namespace Sonvia::Services
