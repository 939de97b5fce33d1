/*
 * Sends each request for a playlist to the hook if one is set, else to PlaylistDlg; the hook is
 * one function-local static shared by all callers.
 */
#include "PlaylistChooser.h"

#include "PlaylistDlg.h"

#include <utility>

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
    return PlaylistDlg::Choose(parent, playlistId);
}

void PlaylistChooser::SetHook(Hook hook)
{
    TheHook() = std::move(hook);
}

}  // namespace Sonvia::UI
