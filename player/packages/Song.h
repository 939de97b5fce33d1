#pragma once

#include "api/ISerializable.h"
#include "api/IXMLSerializable.h"

#include <map>
#include <string>

namespace Sonvia {
namespace IO {

// One song an Echoverse was made for: keys (ManifestNames' song keys, or any
// other) to values, written as a "song" element with one child per key.
class Song : public API::ISerializable, public API::IXMLSerializable {
public:
    using Values = std::map<std::wstring, std::wstring>;

    Song();
    Song(const Song& other);
    Song& operator=(const Song& other);
    ~Song() override;

    void Serialize(std::ostream& out) override;
    void Deserialize(std::istream& in) override;
    // Appends a "song" element holding each key in order, with its value as
    // text when the value is not empty.
    void ToXml(TiXmlNode* parent) override;
    // Reads the children of `element` (the "song" element itself): each child
    // with text sets its key; children without text are ignored.
    void FromXml(TiXmlNode* element) override;
    SONVIA_RESERVED_SLOTS

    Values values;
};

}  // namespace IO
}  // namespace Sonvia
