#pragma once

#include "MovieKey.h"
#include "api/ISerializable.h"
#include "api/IXMLSerializable.h"

#include <string>
#include <vector>

namespace Sonvia {
namespace IO {

// The time line of "movies.xml": <MovieKeys> with one <MovieKey> per key, in
// file order (times are expected to ascend).
class MovieKeys : public API::ISerializable, public API::IXMLSerializable {
public:
    MovieKeys();
    MovieKeys(const MovieKeys& other);
    MovieKeys& operator=(const MovieKeys& other);
    ~MovieKeys() override;

    void Serialize(std::ostream& out) override;
    // A text that is not well formed gives no keys.
    void Deserialize(std::istream& in) override;
    void ToXml(TiXmlNode* parent) override;
    // Appends a key for each child element of the first "MovieKeys" child of
    // `parent`, whatever the child's name.
    void FromXml(TiXmlNode* parent) override;
    SONVIA_RESERVED_SLOTS

    // Takes the keys of a "movies.xml" text: "" when it is one, else what it
    // is instead ("is no XML document (...)"), with no keys taken.
    std::wstring ReadText(const std::wstring& text);

    std::vector<MovieKey> keys;
};

}  // namespace IO
}  // namespace Sonvia
