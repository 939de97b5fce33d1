#pragma once

#include "api/ISerializable.h"
#include "api/IXMLSerializable.h"

#include <string>

class TiXmlElement;

namespace Sonvia::IO {

// One item of an RSS 2.0 document: <item><title/><link/><description/></item>.
// Written only: reading a document back leaves the object as it was.
class RSSItem : public API::ISerializable, public API::IXMLSerializable {
public:
    RSSItem() = default;
    RSSItem(const std::wstring& title, const std::wstring& link, const std::wstring& description);
    ~RSSItem() override;

    // The element alone as a whole document (compact, no declaration).
    void Serialize(std::ostream& out) override;
    void Deserialize(std::istream& in) override;
    // Appends the element to the parent.
    void ToXml(TiXmlNode* parent) override;
    void FromXml(TiXmlNode* node) override;
    virtual const char* GetTagName() { return "item"; }

    std::wstring title;
    std::wstring link;
    std::wstring description;

    SONVIA_RESERVED_SLOTS

protected:
    // The element with its title, link and description.
    TiXmlElement* MakeElement();
};

}  // namespace Sonvia::IO
