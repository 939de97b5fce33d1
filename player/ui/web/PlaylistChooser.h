#pragma once

#include <functional>

class wxWindow;

namespace Sonvia::UI {

// Asks the user for the playlist that added songs go into: the library or
// one of the user's playlists, in the playlist chooser dialog. Tests answer
// it through their own hook.
class PlaylistChooser {
public:
    using Hook = std::function<bool(wxWindow* parent, int& playlistId)>;

    // True with the chosen playlist's id; false when the user cancelled.
    static bool Choose(wxWindow* parent, int& playlistId);
    // Null restores the dialog.
    static void SetHook(Hook hook);
};

}  // namespace Sonvia::UI
