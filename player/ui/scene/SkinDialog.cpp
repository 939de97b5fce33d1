/*
 * Builds the save dialog, fills it from the current manifest and the playing entry, and on Save
 * writes the fields back before the Echoverse manager makes the package. LoadFromCurrentSkin
 * gathers the facts for SkinSaveRules::Decide and applies its answer to the boxes; OnSave reads
 * them back, and there a disabled streaming, lock or song match box counts as unchecked whatever
 * mark it shows. The engine's advance is held from Initialize on, and the ways out share
 * ReleaseAdvance, which acts once. An event from the scene can reveal the Save button while the
 * dialog is open.
 */
#include "SkinDialog.h"

#include "FileSystemPath.h"
#include "FlashVisualizer.h"
#include "SkinSaveRules.h"

#include "ModalBox.h"
#include "SkinManager.h"
#include "SkinManifest.h"
#include "Song.h"
#include "SyncManager.h"
#include "VisualStreamHandler.h"
#include "core/CoreImp.h"
#include "engine/Engine.h"
#include "helpers/Guid.h"
#include "helpers/RemoteTest.h"
#include "helpers/Utf8Text.h"
#include "manager/PlaylistManager.h"
#include "model/Playlist.h"
#include "model/PlaylistItem.h"
#include "services/PathManager.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace Sonvia::UI {
namespace {

namespace fs = std::filesystem;

constexpr int Border = 5;
// A UUID written with hyphens, 8-4-4-4-12 digits; CollectComponents cuts longer base names to
// this.
constexpr size_t UuidLength = 36;
// Playlist-view columns of the entry that becomes the Echoverse's song.
constexpr int SongArtist = 4;
constexpr int SongAlbum = 5;
constexpr int SongGenre = 15;
constexpr int SongLocation = 17;
constexpr int SongProtected = 18;
constexpr int SongName = 19;
constexpr int SongReferrer = 27;

// Empty without a sync manager, which the start rules take as nobody logged in.
std::wstring LoginUserName()
{
    Services::SyncManager* sync = CoreImp::Get().GetSyncManager();
    return sync != nullptr ? sync->GetLoginUserName() : std::wstring();
}

// The file name without folder and without its last extension (a leading
// dot starts no extension).
std::wstring BaseName(const fs::path& file)
{
    // "cover.art.png" gives "cover.art"; "readme" and ".hidden" come back whole.
    const std::wstring name = sonvia::FromPath(file.filename());
    const size_t dot = name.rfind(L'.');
    return dot == std::wstring::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace

wxBEGIN_EVENT_TABLE(SkinDialog, BaseDialog)
    EVT_BUTTON(SkinDialog::ID_SAVE, SkinDialog::OnSave)
    EVT_BUTTON(SkinDialog::ID_CANCEL, SkinDialog::OnCancel)
    EVT_TEXT(SkinDialog::ID_NAME, SkinDialog::OnNameChanged)
    EVT_CHECKBOX(SkinDialog::ID_STREAMING, SkinDialog::OnStreamingClicked)
    EVT_CLOSE(SkinDialog::OnCloseWindow)
wxEND_EVENT_TABLE()

int SkinDialog::OnFlashAsyncEventHandler::Invoke(API::IBase*, API::IEventArgs*)
{
    mOwner->OnFlashAsyncEvent();
    return 0;
}

// The controls are built before the subscription, because the handler ends in UpdateSaveButton and
// Layout, which use mSave, mName and mMainSizer without a null check. The cast gives null when the
// active visualizer is absent or of another kind; the dialog then works without the event.
SkinDialog::SkinDialog(wxWindow* parent, int id, const wxString& title)
    : BaseDialog(parent, id, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    Initialize();
    mSubscribedTo = dynamic_cast<Controls::FlashVisualizer*>(CoreImp::Get().GetActiveVisualizer());
    if (mSubscribedTo != nullptr)
        mSubscribedTo->FlashAsyncEvent.Subscribe(&mHandler);
}

// mSubscribedTo may point to a scene that is gone, so it is compared with the active visualizer
// before it is used.
SkinDialog::~SkinDialog()
{
    // The scene that was subscribed to is still the core's (it lives as long
    // as the main window); a scene that went took its event along.
    if (mSubscribedTo != nullptr && CoreImp::Get().GetActiveVisualizer() == mSubscribedTo)
        mSubscribedTo->FlashAsyncEvent.Unsubscribe(&mHandler);
    // Whatever way the dialog went, the player advances again.
    ReleaseAdvance();
}

void SkinDialog::Initialize()
{
    SetExtraStyle(GetExtraStyle() | wxWS_EX_BLOCK_EVENTS | wxWS_EX_TRANSIENT);
    CreateControls();
    // Fit has to follow CreateControls, which may hide the lock row: the size measured here also
    // becomes the minimum size.
    mMainSizer->Fit(this);
    SetMinSize(GetSize());
    Centre(wxBOTH);
    if (Services::Engine* engine = CoreImp::Get().GetEngine()) {
        engine->SetAutoAdvance(false);
        // Set only when an engine was really told to stop, so that ReleaseAdvance undoes nothing
        // that was not done here.
        mAdvanceHeld = true;
    }
}

// The dialog owns the controls as their parent, and the sizers through SetSizer and Add; the
// member pointers need no delete. The check marks set here are starting values, some of which
// LoadFromCurrentSkin replaces at the end, once all the controls it touches exist.
void SkinDialog::CreateControls()
{
    mMainSizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(mMainSizer);

    mMainSizer->Add(new wxStaticText(this, wxID_STATIC, "Name"), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, Border);
    mName = new wxTextCtrl(this, ID_NAME, wxEmptyString, wxDefaultPosition, wxSize(250, -1), wxTE_PROCESS_ENTER);
    mName->SetMaxLength(255);
    mMainSizer->Add(mName, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, Border);

    mMainSizer->Add(new wxStaticText(this, wxID_STATIC, "Description"), 0, wxALL, Border);
    mDescription =
        new wxTextCtrl(this, ID_DESCRIPTION, wxEmptyString, wxDefaultPosition, wxSize(250, 50), wxTE_PROCESS_ENTER);
    mDescription->SetMaxLength(255);
    mMainSizer->Add(mDescription, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, Border);

    mStreaming = new wxCheckBox(this, ID_STREAMING, "Save As Streaming");
    mStreaming->SetValue(true);
    mMainSizer->Add(mStreaming, 0, wxALL, Border);

    mLockRow = new wxBoxSizer(wxHORIZONTAL);
    // A spacer that indents the lock box, showing that it depends on the streaming box above.
    mLockRow->Add(20, 20);
    mLock = new wxCheckBox(this, wxID_ANY, "Lock Stream");
    mLock->SetValue(true);
    mLockRow->Add(mLock, 0, wxALIGN_CENTER_VERTICAL, 0);
    mMainSizer->Add(mLockRow, 0, wxBOTTOM, Border);

    mSongMatch = new wxCheckBox(this, ID_SONG_MATCH, "Save Current Song Match");
    mSongMatch->SetValue(true);
    mMainSizer->Add(mSongMatch, 0, wxALL, Border);

    mUpload = new wxCheckBox(this, ID_UPLOAD, "Upload and Share");
    mUpload->SetValue(true);
    mMainSizer->Add(mUpload, 0, wxALL, Border);

    mButtonRow = new wxBoxSizer(wxHORIZONTAL);
    mSave = new wxButton(this, ID_SAVE, "Save");
    mSave->SetDefault();
    mButtonRow->Add(mSave, 0, wxALL, Border);
    mCancel = new wxButton(this, ID_CANCEL, "Cancel");
    mButtonRow->Add(mCancel, 0, wxALL, Border);
    mMainSizer->Add(mButtonRow, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, Border);
    // Escape and the close box are Cancel.
    SetEscapeId(ID_CANCEL);

    LoadFromCurrentSkin();
}

// Collects the situation with a null check on each service, so a missing one leaves its default:
// no author, not remote, not shareable, not protected, no cookie. Decide then turns these into the
// start state of the fields.
void SkinDialog::LoadFromCurrentSkin()
{
    CoreImp& core = CoreImp::Get();
    Services::SkinManager* skins = core.GetSkinManager();
    IO::SkinManifest* manifest = skins != nullptr ? skins->GetCurrentManifest() : nullptr;
    const std::wstring user = LoginUserName();

    SkinSaveRules::Situation situation;
    situation.userName = user;
    if (manifest != nullptr)
        situation.skinAuthor = manifest->properties[L"author"];
    Services::Engine* engine = core.GetEngine();
    situation.remote = engine != nullptr && Services::IsWebLocation(engine->GetSourceName(0));
    Services::PlaylistManager* playlists = core.GetPlaylistManager();
    if (playlists != nullptr) {
        situation.shareable =
            playlists->PlaylistHasFlag(playlists->GetActivePlaylistId(), Services::Playlist::SaveStreamingSkin);
        // Only a value that reads as the number 1 protects the song; empty text parses as 0 and
        // does not.
        if (Services::PlaylistItem* entry = playlists->GetCurrentItem())
            situation.protectedSong = std::wcstol(entry->GetMeta(SongProtected).c_str(), nullptr, 10) == 1;
    }
    Services::SyncManager* sync = core.GetSyncManager();
    situation.sslCookie = sync != nullptr && sync->HasSslCookie();

    const SkinSaveRules::Start start = SkinSaveRules::Decide(situation);
    // ChangeValue sends no text event, unlike SetValue, so OnNameChanged does not run here;
    // UpdateSaveButton at the end sets the button instead. A name that is not kept leaves the
    // field empty and Save disabled until one is typed.
    mName->ChangeValue(start.keepName && manifest != nullptr ? manifest->properties[L"name"] : std::wstring());
    mDescription->ChangeValue(manifest != nullptr ? manifest->properties[L"description"] : std::wstring());
    mStreaming->SetValue(start.streamingChecked);
    mStreaming->Enable(start.streamingEnabled);
    // Only the enabled state changes and the check mark stays, so OnSave has to test both.
    mSongMatch->Enable(start.songMatchEnabled);
    if (!start.lockRowShown) {
        // Disabled as well as hidden, because OnSave looks at the enabled state and not at whether
        // the row is shown.
        mLock->Disable();
        mMainSizer->Hide(mLockRow);
        mMainSizer->Layout();
    }
    // One value drives both: without a login the box is unchecked and cannot be checked, which
    // lets OnSave test its value alone.
    mUpload->SetValue(start.uploadChecked);
    mUpload->Enable(start.uploadChecked);
    if (!start.message.empty())
        ModalBox::Show(this, start.message, Caption, wxOK | wxICON_INFORMATION);
    UpdateSaveButton();
}

bool SkinDialog::IsLockRowShown() const
{
    wxSizerItem* item = mMainSizer->GetItem(mLockRow);
    return item != nullptr && item->IsShown();
}

// Two separate conditions: the button is visible once the scene has a movie description, and
// enabled while the name is not empty. Typing changes only the second.
void SkinDialog::UpdateSaveButton()
{
    API::IMovieVisualizer* scene = CoreImp::Get().GetActiveVisualizer();
    mSave->Show(scene != nullptr && !scene->GetMovieDescription().empty());
    mSave->Enable(!mName->GetValue().empty());
}

void SkinDialog::ReleaseAdvance()
{
    if (!mAdvanceHeld)
        return;
    // Cleared first, so later calls return early. Save and Cancel release before ending the run,
    // and the destructor calls this again; without the flag it could switch the advance on a
    // second time, over a setting made in between.
    mAdvanceHeld = false;
    if (Services::Engine* engine = CoreImp::Get().GetEngine())
        engine->SetAutoAdvance(true);
}

void SkinDialog::EndWith(int result)
{
    // EndModal is valid only during a modal run. A dialog shown modeless gets its return code set
    // and is hidden instead.
    if (IsModal()) {
        EndModal(result);
    } else {
        SetReturnCode(result);
        Hide();
    }
}

void SkinDialog::OnNameChanged(wxCommandEvent&)
{
    mSave->Enable(!mName->GetValue().empty());
}

void SkinDialog::OnStreamingClicked(wxCommandEvent&)
{
    // Without a stream there is nothing to lock. The lock's check mark survives being disabled and
    // counts again when streaming is checked again.
    mLock->Enable(mStreaming->GetValue());
}

void SkinDialog::OnFlashAsyncEvent()
{
    UpdateSaveButton();
    // Showing the Save button changes the width of its row, so the row has to be laid out and
    // centred again.
    mMainSizer->Layout();
}

void SkinDialog::OnCancel(wxCommandEvent&)
{
    ReleaseAdvance();
    EndWith(wxID_CANCEL);
}

// The event is not skipped, so wxWidgets' own close handling does not run after this.
void SkinDialog::OnCloseWindow(wxCloseEvent&)
{
    ReleaseAdvance();
    EndWith(wxID_CANCEL);
}

void SkinDialog::ApplyTextFields(IO::SkinManifest& manifest, const std::wstring& user)
{
    manifest.properties[L"description"] = mDescription->GetValue().ToStdWstring();
    // The copy belongs to whoever saves it. On the next opening Decide compares this author with
    // the user, and a match keeps the name. Saved without a login, the author is empty, which also
    // keeps the name.
    manifest.properties[L"author"] = user;
}

// Fills the manifest completely before SaveSkin, then pairs and uploads. Both of these come after
// the save, so an exception from it skips them. Without a manifest nothing happens and the dialog
// stays open.
void SkinDialog::OnSave(wxCommandEvent&)
{
    CoreImp& core = CoreImp::Get();
    Services::SkinManager* skins = core.GetSkinManager();
    IO::SkinManifest* manifest = skins != nullptr ? skins->GetCurrentManifest() : nullptr;
    if (manifest == nullptr)
        return;
    // Out of the picture the package's thumbnail is taken from, still modal.
    wxDialogBase::Show(false);
    try {
        const std::wstring user = LoginUserName();
        ApplyTextFields(*manifest, user);
        Guid guid;
        guid.Generate();
        std::wstring uuid = guid.GetText();
        // The old UUID must be copied before it is replaced: a manifest with uuid A ends with
        // originalUuid A and the new uuid B.
        manifest->properties[L"originalUuid"] = manifest->properties[L"uuid"];
        manifest->properties[L"uuid"] = uuid;
        // Songs from an earlier save go, so a save without streaming carries none and one with
        // streaming carries just the entry added below.
        manifest->ClearSongs();
        manifest->audioLock = mLock->IsEnabled() && mLock->GetValue();

        Services::PlaylistManager* playlists = core.GetPlaylistManager();
        Services::PlaylistItem* entry = nullptr;
        // Both the return value and the pointer are checked, as entry is read right after. With
        // nothing playing the save goes on without a song.
        if (mStreaming->IsEnabled() && mStreaming->GetValue() && playlists != nullptr &&
            playlists->GetCurrentItemOut(entry) && entry != nullptr) {
            IO::Song song;
            song.values[L"fileName"] = entry->GetMeta(SongLocation);
            song.values[L"album"] = entry->GetMeta(SongAlbum);
            song.values[L"artist"] = entry->GetMeta(SongArtist);
            song.values[L"trackTitle"] = entry->GetMeta(SongName);
            song.values[L"genre"] = entry->GetMeta(SongGenre);
            song.values[L"referrer"] = entry->GetMeta(SongReferrer);
            manifest->AddSong(song);
        }
        CollectComponents(*manifest);
        API::IMovieVisualizer* scene = core.GetActiveVisualizer();
        manifest->containsVideo = scene != nullptr && scene->ContainsVideo() != 0;

        const std::wstring name = mName->GetValue().ToStdWstring();
        const std::wstring current = skins->GetCurrentLocation();
        const std::wstring currentFile = sonvia::FromPath(sonvia::ToPath(current).filename());
        // Must be worked out before the new name is stored below, or the two names would always
        // match. "Blue" left as "Blue" asks for a replacement, "Blue" changed to "Blue 2" does
        // not, and the default Echoverse's file is never replaced, even under an unchanged name.
        const bool replace =
            manifest->properties[L"name"] == name && currentFile != Services::SkinManager::DefaultSkinFile;
        manifest->properties[L"name"] = name;
        const std::wstring saved = skins->SaveSkin(uuid, replace);

        // Tests the enabled state too, since Decide can disable this box with its check mark still
        // on.
        if (mSongMatch->IsEnabled() && mSongMatch->GetValue() && playlists != nullptr)
            playlists->AssignCurrentSkinToCurrentEntry();
        if (mUpload->GetValue()) {
            if (Services::SyncManager* sync = core.GetSyncManager())
                sync->QueueSkinUpload(saved, false);
        }
    } catch (...) {
        // The player must not stay held, and the caller must not take the
        // run for a save; the error itself goes on to be reported.
        ReleaseAdvance();
        EndWith(wxID_CANCEL);
        throw;
    }
    ReleaseAdvance();
    EndWith(wxID_YES);
}

void SkinDialog::CollectComponents(IO::SkinManifest& manifest)
{
    const Services::PathManager* paths = CoreImp::Get().GetPathManager();
    // Without a path manager the folder is empty, and the call below just clears the component
    // list.
    CollectComponents(manifest, paths != nullptr ? paths->GetVisualFolder() : std::wstring());
}

void SkinDialog::CollectComponents(IO::SkinManifest& manifest, const std::wstring& visualFolder)
{
    // Cleared before the folder is checked, so components of an earlier save do not pile up and an
    // empty folder name leaves an empty list.
    manifest.ClearComponents();
    if (visualFolder.empty())
        return;
    const fs::path folder = sonvia::ToPath(visualFolder);
    std::vector<fs::path> files;
    std::error_code error;
    // Errors come back in error instead of being thrown. A folder that cannot be opened gives no
    // files, and an error on the way ends the walk with those found so far.
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
        // A separate code, because the loop stops on error: a file whose type cannot be read is
        // passed over and the walk goes on.
        std::error_code kind;
        if (it->is_regular_file(kind))
            files.push_back(it->path());
    }
    // Directory iteration has no fixed order; sorting gives the same component order for the same
    // files.
    std::sort(files.begin(), files.end());
    const auto& sceneFiles = IO::VisualStreamHandler::BuiltInNames();
    for (const fs::path& file : files) {
        // The scene's own names are left out only at the top; a file with such a name in a
        // subfolder is still a component.
        if (file.parent_path() == folder) {
            const std::wstring name = sonvia::FromPath(file.filename());
            if (std::find(sceneFiles.begin(), sceneFiles.end(), name) != sceneFiles.end())
                continue;
        }
        // "3f2504e0-4f89-11d3-9a0c-0305e82c3301_small.png" is added as the UUID alone; a shorter
        // base name is added whole.
        manifest.AddComponent(BaseName(file).substr(0, UuidLength));
    }
}

}  // namespace Sonvia::UI
