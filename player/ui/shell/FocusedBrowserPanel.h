#pragma once

class wxWindow;

namespace Sonvia::UI {

// The browser panel that has the keyboard now (the shown web task's, or a
// browser dialog's); dialogs give the focus back to it when they close.
// Forgotten by itself when the panel is destroyed. GUI thread.
// Answers the panel that was set before.
wxWindow* SetFocusedBrowserPanel(wxWindow* panel);
wxWindow* GetFocusedBrowserPanel();

}  // namespace Sonvia::UI
