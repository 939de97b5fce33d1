#pragma once

#include <wx/eventfilter.h>

#include <functional>

class wxKeyEvent;
class wxTopLevelWindow;

namespace Sonvia::UI {

// While something of the program runs a loop of its own (a box, a dialog:
// OpenDialogs), the toolkit drops the main window's close box and hands
// Ctrl+Q to what is open, where it means nothing. Both are heard here and
// handed on as a request to close, so a close the user asks for at any
// moment is never lost; otherwise the window handles them as ever. GUI
// thread only, one at a time.
class CloseWhileOpen : public wxEventFilter {
public:
    CloseWhileOpen(wxTopLevelWindow& window, std::function<void()> request);
    ~CloseWhileOpen() override;
    CloseWhileOpen(const CloseWhileOpen&) = delete;
    CloseWhileOpen& operator=(const CloseWhileOpen&) = delete;

    int FilterEvent(wxEvent& event) override;

    // Ctrl+Q, with no other modifier.
    static bool IsQuitKey(const wxKeyEvent& key);

private:
    friend struct CloseWhileOpenEvents;

    // The toolkit's events pass here first: a yield of the toolkit's puts
    // its own way back when it ends, so this is put back at idle time.
    void HearToolkitEvents();
    void OnCloseBox(void* window);

    wxTopLevelWindow& mWindow;
    std::function<void()> mRequest;
};

}  // namespace Sonvia::UI
