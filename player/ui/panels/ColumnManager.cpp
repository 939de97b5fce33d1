/*
 * Keeps an ordered list of column descriptors, each copied from a catalogue by id. The constructor
 * passes the default ids through InsertColumn, the same path later additions take. The catalogue
 * is held by reference, so it must outlive the manager.
 */
#include "ColumnManager.h"

#include "Library.h"

#include <istream>
#include <ostream>
#include <tinyxml.h>

namespace Sonvia::UI::Panels {

namespace {

constexpr int LibraryPlaylistId = -2;

}  // namespace

ColumnManager::ColumnManager(int playlistId) : ColumnManager(playlistId, Services::Library::GetColumnTable()) {}

ColumnManager::ColumnManager(int playlistId, const std::map<int, ColumnDescriptor>& catalogue)
    : mCatalogue(catalogue)
{
    // Inserting at the current count appends. An id the catalogue lacks is skipped without a gap:
    // if 19 is missing, 4 follows -3.
    for (int id : DefaultIds(playlistId))
        InsertColumn(static_cast<int>(mColumns.size()), id);
}

std::vector<int> ColumnManager::DefaultIds(int playlistId)
{
    if (playlistId == LibraryPlaylistId)
        return {-2, -3, 19, 4, 5, -1, 33};
    return {-2, 2, -3, 19, 4, 5, -1, 33};
}

void ColumnManager::RemoveColumn(int id)
{
    for (auto column = mColumns.begin(); column != mColumns.end(); ++column) {
        if (column->id == id) {
            mColumns.erase(column);
            // Erasing invalidates the iterator, so the loop must end here.
            return;
        }
    }
}

void ColumnManager::InsertColumn(int position, int id)
{
    const auto found = mCatalogue.find(id);
    if (found == mCatalogue.end() || position < 0 || position > static_cast<int>(mColumns.size()))
        return;
    mColumns.insert(mColumns.begin() + position, found->second);
}

void ColumnManager::Serialize(std::ostream& out)
{
    TiXmlDocument document;
    ToXml(&document);
    out << document;
}

void ColumnManager::Deserialize(std::istream& in)
{
    TiXmlDocument document;
    in >> document;
    FromXml(&document);
}

}  // namespace Sonvia::UI::Panels
