#pragma once

#include <wx/dataobj.h>

#include <cstdint>

namespace Sonvia::UI {

// A dragged Echoverse in the private "SKIN_ID" format: its id as one 32-bit
// integer in the machine's byte order.
class SkinDataObject : public wxCustomDataObject {
public:
    SkinDataObject();

    static const wxDataFormat& Format();

    void SetSkinId(std::int32_t id);
    // False when the data holds fewer than 4 bytes.
    bool GetSkinId(std::int32_t& id) const;
};

}  // namespace Sonvia::UI
