#pragma once

#include "api/ISerializable.h"
#include "api/IXMLSerializable.h"

#include <string>

namespace Sonvia {
namespace IO {

// From this play time on, the scene shows the movie text stored under this
// file name: <MovieKey><FileName>name</FileName><Time>t</Time></MovieKey>.
class MovieKey : public API::ISerializable, public API::IXMLSerializable {
public:
    MovieKey();
    MovieKey(int time, const std::wstring& fileName);
    MovieKey(const MovieKey& other);
    MovieKey& operator=(const MovieKey& other);
    ~MovieKey() override;

    void Serialize(std::ostream& out) override;
    void Deserialize(std::istream& in) override;
    void ToXml(TiXmlNode* parent) override;
    // Reads the children of `element` (a "MovieKey" element itself): "Time"
    // and "FileName" when they have text; others are ignored.
    void FromXml(TiXmlNode* element) override;
    SONVIA_RESERVED_SLOTS

    int time = 0;
    std::wstring fileName;
};

}  // namespace IO
}  // namespace Sonvia
