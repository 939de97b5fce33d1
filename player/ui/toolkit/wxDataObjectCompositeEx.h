#pragma once

#include <wx/dataobj.h>

namespace Sonvia::UI {

// A composite data object that remembers which member took the data of the
// last SetData (none when no member has the format).
class wxDataObjectCompositeEx : public wxDataObjectComposite {
public:
    wxDataObjectCompositeEx() = default;

    bool SetData(const wxDataFormat& format, size_t length, const void* data) override;
    wxDataObjectSimple* GetReceivedObject() const { return mReceived; }

private:
    wxDataObjectSimple* mReceived = nullptr;
};

}  // namespace Sonvia::UI
