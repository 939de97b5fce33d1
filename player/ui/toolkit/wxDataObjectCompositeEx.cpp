/*
 * Finds the member for an incoming format before the base class stores the data.
 */
#include "wxDataObjectCompositeEx.h"

namespace Sonvia::UI {

bool wxDataObjectCompositeEx::SetData(const wxDataFormat& format, size_t length, const void* data)
{
    // Overwritten on each call, so an unknown format also clears the earlier member.
    mReceived = GetObject(format, wxDataObject::Set);
    if (mReceived == nullptr)
        return false;
    return wxDataObjectComposite::SetData(format, length, data);
}

}  // namespace Sonvia::UI
