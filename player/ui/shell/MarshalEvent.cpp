/*
 * Gives the event type that the header declares its one definition.
 */
#include "MarshalEvent.h"

namespace Sonvia::UI {

wxDEFINE_EVENT(MarshalEventType, wxCommandEvent);

}  // namespace Sonvia::UI
