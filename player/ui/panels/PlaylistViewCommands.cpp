// The playlist list's commands: creating, renaming, deleting and sharing
// playlists, and bringing in files, folders, streams, playlist files and
// add-on packages.
#include "PlaylistView.h"

#include "FileChoiceDialog.h"
#include "FolderChoiceDialog.h"
#include "TextEntryDialog.h"
#include "ListViewControl.h"
#include "LoginDialog.h"
#include "ModalBox.h"
#include "SharePlaylistDialog.h"
#include "logic/ImportFilter.h"
#include "logic/ShareContents.h"
#include "OptionsDlg.h"

#include "ImportManager.h"
#include "SyncManager.h"
#include "core/CoreImp.h"
#include "engine/Engine.h"
#include "errors/Exception.h"
#include "formats/PlaylistHeader.h"
#include "helpers/LogText.h"
#include "manager/PlaylistManager.h"
#include "model/PlaylistViewColumn.h"
#include "services/ConfigurationManagerImpl.h"
#include "services/PathManager.h"
#include "services/TaskManager.h"

#include <wx/app.h>
#include <wx/textdlg.h>
#include <wx/utils.h>

#include <exception>

namespace Sonvia::UI::Panels {

namespace Column = Services::PlaylistViewColumn;
using Services::Playlist;
using Services::PlaylistManager;

namespace {

// The id ExecuteCommand uses to ask whether the library task is showing and to bring it up.
constexpr int LibraryTaskId = 1;
// Stands in for a playlist id when an import is to go to the library. It is negative, so it cannot
// clash with the ids OnNewPlaylist accepts, which are above zero.
constexpr int LibraryPlaylistId = -2;
// Shared by the import and the export dialog, so both offer the same kind of file.
const wxString PackageWildcard = "snAddon Package Files (*.sna)|*.sna";

// May be null; the callers test the result before they use it.
PlaylistManager* Playlists()
{
    return CoreImp::Get().GetPlaylistManager();
}

// Reads one value of the "appSettings" section, and gives an empty string when there is no
// configuration manager.
std::wstring AppSetting(const wchar_t* key)
{
    Services::ConfigurationManagerImpl* configuration = CoreImp::Get().GetConfiguration();
    return configuration != nullptr ? configuration->GetConfiguration().GetSection(L"appSettings")->Get(key)
                                    : std::wstring();
}

// Hands the paths to the import manager and returns; without a manager the request is dropped
// silently. playlistId may be a real playlist or LibraryPlaylistId.
void QueueImport(const std::vector<std::wstring>& paths, int playlistId)
{
    if (Services::ImportManager* imports = CoreImp::Get().GetImportManager())
        imports->QueueImport(L"files", paths, playlistId, std::wstring());
}

}  // namespace

// Fills the three outputs from the first selected row and returns whether there is one. The id is
// looked up before the row is tested, so RowPlaylistId has to cope with a negative row. With no
// selection the text is empty, and DeleteSelectedPlaylistAndSongs relies on the id alone, taking 0
// as "no playlist".
bool PlaylistView::SelectedRow(long& row, int& id, wxString& text) const
{
    row = ListView->GetFirstSelected();
    id = RowPlaylistId(row);
    text = row >= 0 ? ListView->GetItemText(row) : wxString();
    return row >= 0;
}

void PlaylistView::ExecuteCommand(int command)
{
    PlaylistManager* playlists = Playlists();
    if (playlists == nullptr)
        return;
    // Worked out before the switch because files and folders share it: with FromView set they go
    // to the focused playlist, otherwise to the library. Streams do not use it;
    // ImportUrlIntoSelected takes the selected row instead.
    const int importTarget = FromView ? playlists->GetFocusedPlaylistId() : LibraryPlaylistId;
    switch (command) {
    case NewPlaylistShowingLibrary: {
        Services::TaskManager* tasks = CoreImp::Get().GetTaskManager();
        // The library task is brought up before the new row is made, and only if it is hidden and
        // FromView is false. A task that is already visible is left as it is.
        if (tasks != nullptr && tasks->IsTaskVisible(LibraryTaskId) == 0 && !FromView)
            tasks->SetTaskVisibleById(LibraryTaskId, true, 0);
        OnNewPlaylist();
        break;
    }
    case ImportFiles:
        ImportFilesInto(importTarget);
        break;
    case ImportFolder:
        ImportFolderInto(importTarget);
        break;
    case ImportUrl:
        ImportUrlIntoSelected();
        break;
    case DeletePlaylistCommand:
        OnDeletePlaylist();
        break;
    case DeletePlaylistAndSongs:
        DeleteSelectedPlaylistAndSongs();
        break;
    case NewPlaylistCommand:
        // FromView is true just while the playlist is being created. It must be put back, because
        // a flag left on would send later file and folder imports to the focused playlist instead
        // of the library.
        FromView = true;
        OnNewPlaylist();
        FromView = false;
        break;
    case ImportPlaylist:
        ImportPlaylistFile();
        break;
    case ImportPackage:
        ImportPackageFile();
        break;
    case ExportPackage:
        ExportSelectedPackage();
        break;
    case RenamePlaylist:
        RenameSelected();
        break;
    case SharePlaylist:
        OnSharePlaylist();
        break;
    case Exit:
        // Close(false) lets the window refuse, so its close handler can still veto the exit.
        // Without an application object or a top window the command does nothing.
        if (wxWindow* top = wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr)
            top->Close(false);
        break;
    default:
        break;
    }
}

// ---- new, rename, delete -------------------------------------------------------------------

void PlaylistView::OnNewPlaylistTool(wxCommandEvent&)
{
    // The same bracket around OnNewPlaylist as in ExecuteCommand, so the tool button and the menu
    // command behave alike.
    FromView = true;
    OnNewPlaylist();
    FromView = false;
}

// The playlist is created in the manager first, since the row needs its id. The label editor then
// opens on the new row, so the user can replace the default name straight away.
void PlaylistView::OnNewPlaylist()
{
    PlaylistManager* playlists = Playlists();
    if (playlists == nullptr)
        return;
    const int id = playlists->CreatePlaylist(L"New Playlist");
    // An id of zero or less means that no playlist was made, so no row may be added for it.
    if (id <= 0)
        return;
    const long row = AppendRow(id, "New Playlist");
    ListView->EditLabel(row);
}

// Only opens the label editor on the selected row; the new name is not handled here. Without a
// selection nothing happens.
void PlaylistView::RenameSelected()
{
    long row = -1;
    int id = 0;
    wxString text;
    if (SelectedRow(row, id, text))
        ListView->EditLabel(row);
}

void PlaylistView::OnDeletePlaylistTool(wxCommandEvent&)
{
    OnDeletePlaylist();
}

// Asks, then removes the playlist but not its songs, unlike DeleteSelectedPlaylistAndSongs. The
// manager decides through CanDeletePlaylist whether the selected entry may go at all, and that is
// settled before the user is asked.
void PlaylistView::OnDeletePlaylist()
{
    PlaylistManager* playlists = Playlists();
    long row = -1;
    int id = 0;
    wxString text;
    if (playlists == nullptr || !SelectedRow(row, id, text) || !playlists->CanDeletePlaylist(id))
        return;
    // The name is passed as an argument, not joined into the format, so a percent sign in a
    // playlist name is not read as a placeholder.
    const wxString question =
        wxString::Format("Do you want to delete the playlist '%s'?", Helpers::LogLine(text.ToStdWstring()));
    // wxNO_DEFAULT makes No the preselected button, so pressing Enter by habit deletes nothing.
    if (ModalBox::Show(this, question, "Delete Playlist", wxYES_NO | wxNO_DEFAULT | wxICON_INFORMATION) == wxID_YES)
        playlists->RemovePlaylist(id);
    // Moves the selection to the row above, after either answer: from row 3 to row 2. From row 0
    // the result would be -1, so the selection is left alone. The upper bound is tested against
    // the count as it is now, which the removal may have lowered.
    if (row - 1 >= 0 && row - 1 < ListView->GetItemCount())
        ListView->SelectItem(row - 1);
}

void PlaylistView::DeleteSelectedPlaylistAndSongs()
{
    PlaylistManager* playlists = Playlists();
    long row = -1;
    int id = 0;
    wxString text;
    // The return value is not needed, because the test of the id below covers the case of no
    // selection.
    SelectedRow(row, id, text);
    // Only a playlist that may be deleted: the library would take every song
    // with it.
    if (playlists == nullptr || id == 0 || !playlists->CanDeletePlaylist(id))
        return;
    const wxString question =
        wxString::Format("Do you want to delete the playlist '%s' and remove the songs from your Library?",
                         Helpers::LogLine(text.ToStdWstring()));
    if (ModalBox::Show(this, question, "Delete Playlist and Songs", wxYES_NO | wxNO_DEFAULT | wxICON_INFORMATION) !=
        wxID_YES)
        return;
    // Reached only after a Yes; other answers have returned above.
    playlists->DeletePlaylistAndSongs(id);
    // Falls back to the first row and redraws it. An empty list has no row 0, hence the test.
    if (ListView->GetItemCount() > 0) {
        ListView->SelectItem(0);
        ListView->RefreshItem(0);
    }
}

// ---- imports --------------------------------------------------------------------------------

void PlaylistView::ImportFilesInto(int playlistId)
{
    // Holds the music types and the playlist extensions together, as they make up a single
    // wildcard. Without an engine no types are collected, and the loop below then treats the whole
    // choice as plain files.
    std::vector<std::wstring> types;
    Services::Engine* engine = CoreImp::Get().GetEngine();
    if (engine != nullptr) {
        engine->GetImportFileTypes(types);
        engine->GetPlaylistSerializers().GetPlaylistExtensions(types);
    }
    Services::PathManager* paths = CoreImp::Get().GetPathManager();
    const wxString music = paths != nullptr ? wxString(paths->GetMusicFolder()) : wxString();
    FileChoiceDialog dialog(this, "Choose music files", music, BuildImportWildcard(types),
                            wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE);
    if (dialog.ShowModal() != wxID_OK)
        return;
    wxArrayString chosen;
    dialog.GetPaths(chosen);
    std::vector<std::wstring> files;
    std::vector<std::wstring> lists;
    for (const wxString& path : chosen) {
        const std::wstring file = path.ToStdWstring();
        // Decided by the extension, not by the content. If the registry knows m3u, choosing a.mp3
        // and b.m3u puts a.mp3 in files and b.m3u in lists.
        const bool isList = engine != nullptr && engine->GetPlaylistSerializers().IsPlaylistExtension(
                                                     Services::PlaylistSerializerRegistry::ExtensionOf(file));
        (isList ? lists : files).push_back(file);
    }
    // A choice made up of playlist files alone must not queue an empty import.
    if (!files.empty())
        QueueImport(files, playlistId);
    // A playlist file becomes a playlist of its own, as "Import Playlist" makes it.
    PlaylistManager* playlists = Playlists();
    for (const std::wstring& list : lists) {
        if (playlists != nullptr)
            playlists->ImportPlaylistFile(list, std::wstring(), std::wstring());
    }
}

// The folder itself is queued as a single path; its files are not listed here.
void PlaylistView::ImportFolderInto(int playlistId)
{
    FolderChoiceDialog dialog(this, "Choose a music folder", "/");
    if (dialog.ShowModal() != wxID_OK || dialog.GetPath().empty())
        return;
    QueueImport({dialog.GetPath().ToStdWstring()}, playlistId);
}

// The target is the row selected once the dialog has closed. Without a selected row, or with an id
// of 0, nothing is added.
void PlaylistView::ImportUrlIntoSelected()
{
    TextEntryDialog dialog(this, "URL: (Example: http://192.168.1.20:8000/stream.mp3)",
                           "Add a Remote Stream to the Playlist", wxString(), wxOK | wxCANCEL | wxCENTRE);
    if (dialog.ShowModal() != wxID_OK)
        return;
    long row = -1;
    int id = 0;
    wxString text;
    PlaylistManager* playlists = Playlists();
    if (playlists != nullptr && SelectedRow(row, id, text) && id != 0)
        playlists->AddLocations(id, {dialog.GetValue().ToStdWstring()}, true);
}

void PlaylistView::ImportPlaylistFile()
{
    // The patterns name both cases because file name matching is case-sensitive on some platforms.
    // wxWidgets reads the string as pairs of description and pattern, and offers the first pair,
    // all files, to begin with.
    FileChoiceDialog dialog(this, "Choose a playlist", "/",
                            "All Files (*.*)|*.*|M3U Playlists (*.m3u;*.m3u8)|*.m3u;*.M3U;*.m3u8;*.M3U8|"
                            "PLS Playlists(*.pls)|*.pls;*.PLS|XSPF Playlists (*.xspf)|*.xspf;*.XSPF",
                            wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK || dialog.GetPath().empty())
        return;
    if (PlaylistManager* playlists = Playlists())
        playlists->ImportPlaylistFile(dialog.GetPath().ToStdWstring(), std::wstring(), std::wstring());
}

void PlaylistView::ImportPackageFile()
{
    FileChoiceDialog dialog(this, "Pick a Package", wxString(), PackageWildcard, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK || dialog.GetPath().empty())
        return;
    PlaylistManager* playlists = Playlists();
    if (playlists == nullptr)
        return;
    // Installed away from the window's thread; what fails is told then.
    playlists->InstallPackage(dialog.GetPath().ToStdWstring());
}

void PlaylistView::ExportSelectedPackage()
{
    long row = -1;
    int id = 0;
    wxString text;
    SelectedRow(row, id, text);
    // The dialog itself asks before an existing file is chosen, so no such question follows here.
    FileChoiceDialog dialog(this, "Pick a Package", wxString(), PackageWildcard, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK || dialog.GetPath().empty())
        return;
    PlaylistManager* playlists = Playlists();
    if (playlists == nullptr)
        return;
    // Filled by the manager when the export fails; if it stays empty, a general message is shown
    // in its place.
    std::wstring reason;
    bool written = false;
    {
        // Shows the busy cursor until the end of this block. The block closes before the error box
        // opens, so the user meets that box with the normal cursor.
        wxBusyCursor busy;
        // A keyed playlist's row is indented; the package takes the name alone.
        written = playlists->ExportPlaylistPackage(id, dialog.GetPath().ToStdWstring(),
                                                   text.Strip(wxString::leading).ToStdWstring(), &reason);
    }
    if (!written)
        ModalBox::Show(this, reason.empty() ? wxString("The package could not be written.") : wxString(reason),
                       "Export Package", wxOK | wxICON_ERROR);
}

void PlaylistView::OnImportMusic(wxCommandEvent&)
{
    ::OptionsDlg::ShowOptions(this, ::OptionsDlg::ImportPage);
}

// ---- share ----------------------------------------------------------------------------------

void PlaylistView::OnSharePlaylistTool(wxCommandEvent&)
{
    OnSharePlaylist();
}

// Goes from the cheapest check to the final step: look for streams, mention what is left out, make
// sure of a login, ask for the details, share. A step that fails or is cancelled ends the method
// before anything is shared.
void PlaylistView::OnSharePlaylist()
{
    PlaylistManager* playlists = Playlists();
    if (playlists == nullptr)
        return;
    long row = -1;
    int id = 0;
    wxString text;
    SelectedRow(row, id, text);
    // Pairs of location and protected flag, which is what CountShareContents needs to tell streams
    // from local and protected songs.
    std::vector<std::pair<std::wstring, std::wstring>> entries;
    for (Services::PlaylistItem& entry : playlists->GetPlaylist(id)->GetEntries())
        entries.emplace_back(entry.GetMeta(Column::SONG_LOCATION), entry.GetMeta(Column::SONG_PROTECTED));
    const ShareContents contents = CountShareContents(entries);
    if (!contents.HasStreams()) {
        ModalBox::Show(this, "This playlist contains no streams.  Only playlists with internet streams can be shared.",
                       "Share Playlist Error", wxOK | wxICON_ERROR);
        return;
    }
    // Only a notice: sharing goes on after it, whereas a playlist without streams has already been
    // turned away above.
    if (contents.HasUnshared())
        ModalBox::Show(this, "This playlist contains some local and/or protected files.  These files will not be shared.",
                       "Share Playlist Info", wxOK | wxICON_INFORMATION);

    Services::SyncManager* sync = CoreImp::Get().GetSyncManager();
    if (sync == nullptr)
        return;
    // The login dialog's result is not looked at. The user name is asked for again afterwards, so
    // a cancelled or failed login leaves it empty and ends the method.
    if (sync->GetLoginUserName().empty()) {
        LoginDialog login(this, AppSetting(L"LoginUrl"));
        login.ShowModal();
    }
    if (sync->GetLoginUserName().empty())
        return;

    SharePlaylistDialog dialog(this, 10000, "Share Playlist");
    dialog.SetPlaylistName(text);
    if (dialog.ShowModal() != wxID_OK)
        return;
    // Takes the values as edited in the dialog. A changed title goes into the shared header, and
    // this method does not rename the playlist itself.
    Services::PlaylistHeader header;
    header.creator = dialog.GetAuthorName().ToStdWstring();
    header.title = dialog.GetPlaylistName().ToStdWstring();
    header.annotation = dialog.GetDescription().ToStdWstring();
    header.genre = dialog.GetGenre().ToStdWstring();
    playlists->SharePlaylist(id, header);
}

}  // namespace Sonvia::UI::Panels
