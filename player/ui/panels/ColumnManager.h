#pragma once

#include "ColumnDescriptor.h"
#include "api/ISerializable.h"
#include "api/IXMLSerializable.h"

#include <map>
#include <vector>

namespace Sonvia::UI::Panels {

using Services::ColumnDescriptor;

// The columns one song list shows, leftmost first. It starts from the
// default set of its playlist (the library has no play-index column), each
// column a copy of the catalogue's descriptor; afterwards only the user's
// column menu adds and removes columns, for the life of the list. Nothing is
// stored: the serialization faces write and read nothing.
class ColumnManager : public API::ISerializable, public API::IXMLSerializable {
public:
    // The catalogue is the media library's, filled when the library starts.
    explicit ColumnManager(int playlistId);
    ColumnManager(int playlistId, const std::map<int, ColumnDescriptor>& catalogue);

    // The set, by reference: the song list writes widths into it and puts
    // its check-box column in front.
    std::vector<ColumnDescriptor>& GetColumns() { return mColumns; }
    // The first column with that id goes; nothing when there is none.
    void RemoveColumn(int id);
    // A fresh copy of the catalogue's column becomes the one at position
    // (the count appends). Ids the catalogue lacks and positions outside
    // 0..count change nothing.
    void InsertColumn(int position, int id);

    // The ids of the default set of a playlist.
    static std::vector<int> DefaultIds(int playlistId);

    void Serialize(std::ostream& out) override;
    void Deserialize(std::istream& in) override;
    void ToXml(TiXmlNode*) override {}
    void FromXml(TiXmlNode*) override {}

    SONVIA_RESERVED_SLOTS

private:
    const std::map<int, ColumnDescriptor>& mCatalogue;
    std::vector<ColumnDescriptor> mColumns;
};

}  // namespace Sonvia::UI::Panels
