/*
 * Carries a single id through drag and drop as raw bytes.
 */
#include "SkinDataObject.h"

#include <cstring>

namespace Sonvia::UI {

SkinDataObject::SkinDataObject() : wxCustomDataObject(Format()) {}

const wxDataFormat& SkinDataObject::Format()
{
    static const wxDataFormat format(wxS("SKIN_ID"));
    return format;
}

void SkinDataObject::SetSkinId(std::int32_t id)
{
    SetData(sizeof id, &id);
}

bool SkinDataObject::GetSkinId(std::int32_t& id) const
{
    // A longer block passes, and its first four bytes are read. On false the caller's id is left
    // as it was.
    if (GetSize() < sizeof id || GetData() == nullptr)
        return false;
    std::memcpy(&id, GetData(), sizeof id);
    return true;
}

}  // namespace Sonvia::UI
