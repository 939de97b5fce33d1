#include "CloseWhileOpen.h"

#include "OpenDialogs.h"

#include <wx/evtloop.h>
#include <wx/event.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include <gtk/gtk.h>

namespace Sonvia::UI {
namespace {

CloseWhileOpen* gHearing = nullptr;

void PassOn(GdkEvent* event, gpointer)
{
    gtk_main_do_event(event);
}

}  // namespace

struct CloseWhileOpenEvents {
    // A close box under the grab of what is open never reaches a signal: the
    // toolkit drops it before. Ctrl+Q goes wherever the focus is: to a window
    // of the system's chooser or a menu, where no handler of the program's
    // sees it, or to a window going away, where the toolkit drops it. So both
    // are heard as they come in.
    static void Hear(GdkEvent* event, gpointer)
    {
        if (gHearing != nullptr) {
            if (event->type == GDK_DELETE && OpenDialogs::Count() != 0) {
                gHearing->OnCloseBox(event->any.window);
            } else if (event->type == GDK_KEY_PRESS &&
                       CloseWhileOpen::IsQuitKey(event->key.keyval, event->key.state)) {
                GdkWindow* given = event->any.window;
                if (gHearing->HearsQuitKeyIn(given != nullptr ? gdk_window_get_toplevel(given) : nullptr)) {
                    gHearing->mRequest();
                    return;
                }
            }
        }
        gtk_main_do_event(event);
    }

    static gboolean PrepareTurn(GSource*, gint* timeout)
    {
        *timeout = -1;
        CloseWhileOpen::HearToolkitEvents();
        return FALSE;
    }

    static gboolean CheckTurn(GSource*)
    {
        return FALSE;
    }

    static gboolean DispatchTurn(GSource*, GSourceFunc, gpointer)
    {
        return G_SOURCE_CONTINUE;
    }
};

namespace {

// A source that never fires: its preparation runs at the start of every turn
// of the loop, the toolkit's own nested loops included.
GSourceFuncs gTurnFuncs = {&CloseWhileOpenEvents::PrepareTurn, &CloseWhileOpenEvents::CheckTurn,
                           &CloseWhileOpenEvents::DispatchTurn, nullptr, nullptr, nullptr};

}  // namespace

CloseWhileOpen::CloseWhileOpen(wxTopLevelWindow& window, std::function<void()> request)
    : mWindow(window), mRequest(std::move(request))
{
    gHearing = this;
    wxEvtHandler::AddFilter(this);
    HearToolkitEvents();
    GSource* turns = g_source_new(&gTurnFuncs, sizeof(GSource));
    // Prepared before the source that takes the toolkit's events.
    g_source_set_priority(turns, G_PRIORITY_HIGH);
    g_source_attach(turns, nullptr);
    mTurns = turns;
}

CloseWhileOpen::~CloseWhileOpen()
{
    auto* turns = static_cast<GSource*>(mTurns);
    g_source_destroy(turns);
    g_source_unref(turns);
    wxEvtHandler::RemoveFilter(this);
    gdk_event_handler_set(&PassOn, nullptr, nullptr);
    if (gHearing == this)
        gHearing = nullptr;
}

bool CloseWhileOpen::IsQuitKey(const wxKeyEvent& key)
{
    return key.GetModifiers() == wxMOD_CONTROL && (key.GetKeyCode() == 'Q' || key.GetKeyCode() == 'q');
}

bool CloseWhileOpen::IsQuitKey(unsigned int keyValue, unsigned int state)
{
    return (state & gtk_accelerator_get_default_mod_mask()) == GDK_CONTROL_MASK &&
           gdk_keyval_to_lower(keyValue) == GDK_KEY_q;
}

void CloseWhileOpen::HearToolkitEvents()
{
    // A yield takes the toolkit's events its own way until it ends.
    const wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (loop == nullptr || !loop->IsYielding())
        gdk_event_handler_set(&CloseWhileOpenEvents::Hear, nullptr, nullptr);
}

int CloseWhileOpen::FilterEvent(wxEvent& event)
{
    // Inside a yield of the toolkit's the keys pass the handler above by; one
    // given to a window of the program's reaches it as a char hook first.
    if (event.GetEventType() != wxEVT_CHAR_HOOK || !IsQuitKey(static_cast<wxKeyEvent&>(event)))
        return Event_Skip;
    auto* window = wxDynamicCast(event.GetEventObject(), wxWindow);
    wxWindow* top = window != nullptr ? wxGetTopLevelParent(window) : nullptr;
    if (!HearsQuitKeyIn(top != nullptr && top->GetHandle() != nullptr ? gtk_widget_get_window(top->GetHandle())
                                                                       : nullptr))
        return Event_Skip;
    mRequest();
    return Event_Processed;
}

bool CloseWhileOpen::HearsQuitKeyIn(void* window) const
{
    if (OpenDialogs::Count() != 0)
        return true;
    if (window == nullptr || window == gtk_widget_get_window(mWindow.GetHandle()))
        return false;
    // Another top-level window of the program's; not a window of the
    // toolkit's own, such as the menu bar's menus, which hear it themselves.
    for (wxWindow* top : wxTopLevelWindows) {
        if (top->GetHandle() != nullptr && gtk_widget_get_window(top->GetHandle()) == window)
            return true;
    }
    return false;
}

void CloseWhileOpen::OnCloseBox(void* window)
{
    // With nothing open the window's own handler closes it.
    if (window == gtk_widget_get_window(mWindow.GetHandle()))
        mRequest();
}

}  // namespace Sonvia::UI
