#pragma once

#include "api/IXMLSerializable.h"

#include <memory>

class TiXmlElement;

namespace Sonvia {
namespace Standins {

// A playlist as far as its playlist XML goes: it keeps the element it read and
// writes it back unchanged.
class Playlist : public API::IXMLSerializable {
public:
    Playlist();
    ~Playlist() override;

    // Appends the playlist's element to parent.
    void ToXml(TiXmlNode* parent) override;
    // Reads the playlist from the element itself.
    void FromXml(TiXmlNode* element) override;
    SONVIA_RESERVED_SLOTS

    // The element as read, or null.
    const TiXmlElement* GetElement() const { return element_.get(); }
    // Counts the destructions, so that owners can be checked.
    static int Destroyed();

private:
    std::unique_ptr<TiXmlElement> element_;
};

}  // namespace Standins
}  // namespace Sonvia
