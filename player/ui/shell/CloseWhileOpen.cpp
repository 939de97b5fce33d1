#include "CloseWhileOpen.h"

#include "OpenDialogs.h"

#include <wx/evtloop.h>
#include <wx/event.h>
#include <wx/toplevel.h>

#include <gtk/gtk.h>

namespace Sonvia::UI {
namespace {

CloseWhileOpen* gHearing = nullptr;

void PassOn(GdkEvent* event, gpointer)
{
    gtk_main_do_event(event);
}

}  // namespace

// A close box under the grab of what is open never reaches a signal: the
// toolkit drops it before, so it is heard as it comes in.
struct CloseWhileOpenEvents {
    static void Hear(GdkEvent* event, gpointer)
    {
        if (event->type == GDK_DELETE && gHearing != nullptr)
            gHearing->OnCloseBox(event->any.window);
        gtk_main_do_event(event);
    }
};

CloseWhileOpen::CloseWhileOpen(wxTopLevelWindow& window, std::function<void()> request)
    : mWindow(window), mRequest(std::move(request))
{
    gHearing = this;
    wxEvtHandler::AddFilter(this);
    HearToolkitEvents();
}

CloseWhileOpen::~CloseWhileOpen()
{
    wxEvtHandler::RemoveFilter(this);
    gdk_event_handler_set(&PassOn, nullptr, nullptr);
    if (gHearing == this)
        gHearing = nullptr;
}

bool CloseWhileOpen::IsQuitKey(const wxKeyEvent& key)
{
    return key.GetModifiers() == wxMOD_CONTROL && (key.GetKeyCode() == 'Q' || key.GetKeyCode() == 'q');
}

void CloseWhileOpen::HearToolkitEvents()
{
    const wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (loop == nullptr || !loop->IsYielding())
        gdk_event_handler_set(&CloseWhileOpenEvents::Hear, nullptr, nullptr);
}

int CloseWhileOpen::FilterEvent(wxEvent& event)
{
    if (event.GetEventType() == wxEVT_IDLE && event.GetEventObject() == &mWindow) {
        HearToolkitEvents();
        return Event_Skip;
    }
    // Every key reaches the window it goes to as a char hook first.
    if (event.GetEventType() != wxEVT_CHAR_HOOK || OpenDialogs::Count() == 0 ||
        !IsQuitKey(static_cast<wxKeyEvent&>(event)))
        return Event_Skip;
    mRequest();
    return Event_Processed;
}

void CloseWhileOpen::OnCloseBox(void* window)
{
    // With nothing open the window's own handler closes it.
    if (OpenDialogs::Count() != 0 && window == gtk_widget_get_window(mWindow.GetHandle()))
        mRequest();
}

}  // namespace Sonvia::UI
