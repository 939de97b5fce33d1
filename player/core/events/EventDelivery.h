#pragma once

namespace Sonvia {

class IEventMarshaller;

// The two program-wide facts every SnEvent::Fire reads, from whatever thread
// fires: the GUI thread's marshaller and whether the program is exiting. The
// core object sets them (the main window hands it its marshaller; CanClose and
// CloseServices set the exiting flag); tests set them directly.
class EventDelivery {
public:
    // Null: marshalled firing runs handlers on the firing thread.
    static void SetMarshaller(IEventMarshaller* marshaller);
    static IEventMarshaller* GetMarshaller();

    // While set, no event reaches any handler.
    static void SetExiting(bool exiting);
    static bool IsExiting();
};

}  // namespace Sonvia
