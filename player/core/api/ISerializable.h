#pragma once

#include "api/IBase.h"

#include <iosfwd>

namespace Sonvia::API {

// A document that writes itself to and reads itself from a byte stream (for
// XML-backed documents, a whole XML document). SerializationHelper moves it to
// files and texts.
class ISerializable : public IBase {
public:
    SONVIA_INTERFACE(IID_ISerializable, IBase)
    virtual void Serialize(std::ostream& out) = 0;
    virtual void Deserialize(std::istream& in) = 0;
};

}  // namespace Sonvia::API
