#pragma once

#include <wx/menu.h>

namespace Sonvia::API {
class IMediaHost;
}

namespace Sonvia::UI {

// The right-click menu of a media list. Its items are those of "Play" (13),
// "Play Echoverse" (11), "Play Song" (12), "Delete" (1) and "Upload to My
// Shared Folder" (3, asked for as command 2) that the list supports; owners
// may append items of their own. Choosing an item runs its command on the
// list (the upload queues the selected packages first). The owner calls
// UpdateItems right before popping it up.
class ContextMenu : public wxMenu {
public:
    explicit ContextMenu(API::IMediaHost* host);

    // Enables each item by the list's state for its command.
    void UpdateItems();
    // What choosing the item with that id does.
    void RunCommand(int id);

    API::IMediaHost* GetHost() const { return mHost; }

private:
    void OnCommand(wxCommandEvent& event);
    void OnUpload();

    API::IMediaHost* mHost;
};

}  // namespace Sonvia::UI
