#pragma once

#include <wx/eventfilter.h>

#include <functional>

class wxKeyEvent;
class wxTopLevelWindow;

namespace Sonvia::UI {

// While something of the program runs a loop of its own (a box, a dialog, a
// chooser of the system's, a popup menu, a drag: OpenDialogs), the toolkit
// drops the main window's close box and hands Ctrl+Q to what is open, where
// it means nothing; and Ctrl+Q given to another window of the program (the
// options dialog, a web page's window) never reaches the main window's menu.
// Both are heard as they come in and handed on as a request to close, so a
// close the user asks for at any moment is never lost; otherwise the main
// window handles them as ever. GUI thread only, one at a time.
class CloseWhileOpen : public wxEventFilter {
public:
    CloseWhileOpen(wxTopLevelWindow& window, std::function<void()> request);
    ~CloseWhileOpen() override;
    CloseWhileOpen(const CloseWhileOpen&) = delete;
    CloseWhileOpen& operator=(const CloseWhileOpen&) = delete;

    int FilterEvent(wxEvent& event) override;

    // Ctrl+Q, with no other modifier.
    static bool IsQuitKey(const wxKeyEvent& key);
    // The same for a key as the toolkit reads it (its key value and state).
    static bool IsQuitKey(unsigned int keyValue, unsigned int state);

private:
    friend struct CloseWhileOpenEvents;

    // The toolkit's events pass here first. A yield of the toolkit's puts
    // its own way in and back while it runs, so this is put back at the
    // start of every turn of the event loop, before any event is taken.
    static void HearToolkitEvents();
    void OnCloseBox(void* window);
    // Ctrl+Q given to that window (the toolkit's, or null for the main
    // window's) is for this to hear, not for the main window's menu.
    bool HearsQuitKeyIn(void* window) const;

    wxTopLevelWindow& mWindow;
    std::function<void()> mRequest;
    void* mTurns = nullptr;
};

}  // namespace Sonvia::UI
