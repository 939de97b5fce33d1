#pragma once

#include "api/IBase.h"

class TiXmlNode;

namespace Sonvia::API {

// A document as a TinyXML element. A class with both faces lists ISerializable
// first and forwards these two to its own ToXml and FromXml.
class IXMLSerializable : public IBase {
public:
    SONVIA_INTERFACE(IID_IXMLSerializable, IBase)
    // Appends the object's element as the last child of parent.
    virtual void ToXml(TiXmlNode* parent) = 0;
    // Reads the object from the children of parent.
    virtual void FromXml(TiXmlNode* parent) = 0;
};

}  // namespace Sonvia::API
