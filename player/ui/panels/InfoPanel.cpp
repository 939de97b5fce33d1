/*
 * Keeps the two texts of the track control in step with the player. Each handler member carries a
 * kind, and Invoke turns its event into the matching update; the song and Echoverse updates ignore
 * the event's arguments and read the current state from the managers. Subscribe attaches or
 * detaches the handlers, and its flag lets Close and the destructor both detach without doing it
 * twice.
 */
#include "InfoPanel.h"

#include "TrackControl.h"
#include "UIResources.h"

#include "SkinManager.h"
#include "core/CoreImp.h"
#include "engine/Engine.h"
#include "engine/SourceEventArgs.h"
#include "manager/PlaylistManager.h"
#include "model/PlaylistViewColumn.h"

#include <wx/sizer.h>

namespace Sonvia::UI::Panels {

namespace Column = Services::PlaylistViewColumn;

int InfoPanel::Handler::Invoke(API::IBase*, API::IEventArgs* args)
{
    switch (mKind) {
    case Song:
        mOwner->UpdateSongLine();
        break;
    case Echoverse:
        mOwner->UpdateEchoverseLine();
        break;
    case SourceRemoved:
        mOwner->OnSourceRemoved(args);
        break;
    }
    return 0;
}

InfoPanel::InfoPanel(wxWindow* parent) : BasePanel(parent)
{
    Track = new Controls::TrackControl(this, TrackId);
}

InfoPanel::~InfoPanel()
{
    // The handlers are members, so the events must let go of them before they are destroyed.
    Subscribe(false);
}

void InfoPanel::Initialize()
{
    BasePanel::Initialize();
    const int width = GetClientSize().GetWidth();
    const wxBitmap picture = UIResources::Get().GetBitmap(L"match_reflect.png");
    if (picture.IsOk() && !Track->NormalPicture.IsSameAs(picture))
        Track->NormalPicture = picture;
    const int pictureWidth = picture.IsOk() ? picture.GetWidth() : 0;
    const int pictureHeight = picture.IsOk() ? picture.GetHeight() : -1;
    // The minimum width is half the panel less the picture: 600 and a picture 100 wide give 200.
    // Without a picture the height is -1, which sets no minimum.
    Track->SetSizeHints(width / 2 - pictureWidth, pictureHeight, -1, -1);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(Track, 1, wxEXPAND, 0);
    SetSizer(sizer, true);
    Subscribe(true);
    // Only this line is filled at once; the song line waits for the first event.
    UpdateEchoverseLine();
}

void InfoPanel::Close()
{
    Subscribe(false);
    BasePanel::Close();
}

void InfoPanel::Subscribe(bool on)
{
    if (on == Subscribed)
        return;
    Subscribed = on;
    CoreImp& core = CoreImp::Get();
    // One list of events serves both directions, so a handler added below is also detached.
    const auto apply = [on](API::IEvent* event, API::IEventHandler* handler) {
        if (event == nullptr)
            return;
        if (on)
            event->Subscribe(handler);
        else
            event->Unsubscribe(handler);
    };
    if (Services::Engine* engine = core.GetEngine()) {
        apply(&engine->SourceAdded, &Engine_SourceAddedHandler);
        apply(engine->GetSourceUpdatedEvent(), &Engine_SourceChangedHandler);
        apply(&engine->SourceRemoved, &Engine_SourceRemovedHandler);
        apply(&engine->UpdateMeta, &Engine_UpdateMetaHandler);
    }
    if (Services::SkinManager* skins = core.GetSkinManager()) {
        apply(&skins->Loaded, &SkinManager_SkinLoadedHandler);
        apply(&skins->Cleared, &SkinManager_SkinClearedHandler);
        apply(&skins->Saved, &SkinManager_SkinSavedHandler);
    }
    if (Services::PlaylistManager* playlists = core.GetPlaylistManager())
        apply(&playlists->QueueStateChange, &PlaylistManager_QueueStateChangeHandler);
}

void InfoPanel::UpdateSongLine()
{
    Services::PlaylistManager* playlists = CoreImp::Get().GetPlaylistManager();
    Services::PlaylistItem* entry = nullptr;
    // Without a current entry the previous text stays on show.
    if (playlists == nullptr || !playlists->GetCurrentItemOut(entry) || entry == nullptr)
        return;
    std::wstring text = entry->GetMeta(Column::SONG_NAME);
    const std::wstring artist = entry->GetMeta(Column::SONG_ARTIST);
    if (!artist.empty())
        text += L" - " + artist;
    Track->SetSongText(text);
    Track->Refresh();
}

void InfoPanel::UpdateEchoverseLine()
{
    Services::SkinManager* skins = CoreImp::Get().GetSkinManager();
    const std::wstring name = skins != nullptr ? skins->GetCurrentName() : std::wstring();
    Track->SetEchoverseText(name.empty() ? wxString("Add Echoverse") : wxString(name));
    Track->Refresh();
}

void InfoPanel::OnSourceRemoved(API::IEventArgs* args)
{
    auto* source = dynamic_cast<Services::SourceEventArgs*>(args);
    // Only the removal of source 0 clears the song. For another source, or arguments of another
    // type, the text stays and the control is just repainted.
    if (source != nullptr && source->GetSource() == 0)
        Track->SetSongText(wxString());
    Track->Refresh();
}

}  // namespace Sonvia::UI::Panels
