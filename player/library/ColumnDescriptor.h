#pragma once

#include <string>

namespace Sonvia::Services
{

// A column of the song list: ids 0 to 35 are PLAYLISTVIEW positions, negative
// ids columns that show no database value.
struct ColumnDescriptor
{
    std::wstring name;
    int id = 0;
    int width = 0;
    int minimumWidth = 0;
    int resizable = 0;
    int flag2 = 0;
    int inColumnMenu = 0;
    int lastWord = 0;
};

} // namespace Sonvia::Services
