#pragma once

#include "api/IBase.h"
#include "metadata/Metadata_Type.h"

namespace Sonvia::API {

// One song's metadata as plug-ins see it (MetaMap). Texts cross as
// NUL-terminated UTF-8; a returned text stays valid until the next GetValue or
// GetTypeName on the same object.
class IMetadata : public IBase {
public:
    SONVIA_INTERFACE(IID_IMetadata, IBase)
    // The value; an absent key is stored empty first. Null when the value has no UTF-8 form.
    virtual const char* GetValue(Metadata_Type key) = 0;
    // Stores the value (null stores an empty value). Answers 1.
    virtual int SetValue(Metadata_Type key, const char* utf8) = 0;
    // The key's name, empty outside the table.
    virtual const char* GetTypeName(Metadata_Type key) = 0;
    // True when a value (also an empty one) is stored under the key.
    virtual bool HasValue(Metadata_Type key) = 0;
    // Erases the key's value. Answers 1.
    virtual int RemoveValue(Metadata_Type key) = 0;
    virtual bool IsEmpty() = 0;
    virtual void Clear() = 0;
};

}  // namespace Sonvia::API
