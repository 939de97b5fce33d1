#include "PlaylistChooser.h"

#include "core/CoreImp.h"
#include "manager/PlaylistManager.h"

#include <wx/arrstr.h>
#include <wx/choicdlg.h>

#include <utility>
#include <vector>

namespace Sonvia::UI {

namespace {

PlaylistChooser::Hook& TheHook()
{
    static PlaylistChooser::Hook hook;
    return hook;
}

}  // namespace

bool PlaylistChooser::Choose(wxWindow* parent, int& playlistId)
{
    if (TheHook())
        return TheHook()(parent, playlistId);
    Services::PlaylistManager* playlists = CoreImp::Get().GetPlaylistManager();
    if (playlists == nullptr)
        return false;
    std::vector<std::pair<std::wstring, int>> all;
    playlists->GetPlaylists(all);
    wxArrayString names;
    std::vector<int> ids;
    for (const auto& [name, id] : all) {
        // The web and streaming lists are the program's own.
        if (id != -2 && id <= 0)
            continue;
        names.Add(name);
        ids.push_back(id);
    }
    wxSingleChoiceDialog dialog(parent, "Add the checked music streams to:", "Choose a Playlist", names, nullptr,
                                wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxOK | wxCANCEL | wxCENTRE);
    dialog.SetSize(wxSize(200, 400));
    dialog.Centre(wxBOTH);
    if (dialog.ShowModal() != wxID_OK || dialog.GetSelection() < 0)
        return false;
    playlistId = ids[static_cast<size_t>(dialog.GetSelection())];
    return true;
}

void PlaylistChooser::SetHook(Hook hook)
{
    TheHook() = std::move(hook);
}

}  // namespace Sonvia::UI
