#pragma once

#include "BasePanel.h"

#include "api/IEventHandler.h"

namespace Sonvia::UI::Controls {
class TrackControl;
}

namespace Sonvia::UI::Panels {

// The now-playing line of the tool panel: the current entry of the active
// playlist ("name - artist", or the name alone) and the loaded Echoverse
// ("Add Echoverse" when none is). It follows the engine's sources and
// metadata, the playlist manager's queue and the Echoverse manager; the
// track control's match button is the control's own.
class InfoPanel : public BasePanel {
public:
    static constexpr int TrackId = 5;

    explicit InfoPanel(wxWindow* parent);
    ~InfoPanel() override;

    void Initialize() override;
    void Close() override;

    void UpdateSongLine();
    void UpdateEchoverseLine();
    void OnSourceRemoved(API::IEventArgs* args);

    Controls::TrackControl* GetTrack() const { return Track; }

    SONVIA_RESERVED_SLOTS

private:
    class Handler : public API::IEventHandler {
    public:
        enum Kind { Song, Echoverse, SourceRemoved };
        Handler(InfoPanel* owner, Kind kind) : mOwner(owner), mKind(kind) {}
        int Invoke(API::IBase*, API::IEventArgs* args) override;
        SONVIA_RESERVED_SLOTS

    private:
        InfoPanel* mOwner;
        Kind mKind;
    };

    void Subscribe(bool on);

    Controls::TrackControl* Track = nullptr;
    bool Subscribed = false;
    Handler Engine_SourceAddedHandler{this, Handler::Song};
    Handler Engine_SourceChangedHandler{this, Handler::Song};
    Handler Engine_SourceRemovedHandler{this, Handler::SourceRemoved};
    Handler Engine_UpdateMetaHandler{this, Handler::Song};
    Handler SkinManager_SkinLoadedHandler{this, Handler::Echoverse};
    Handler SkinManager_SkinClearedHandler{this, Handler::Echoverse};
    Handler SkinManager_SkinSavedHandler{this, Handler::Echoverse};
    Handler PlaylistManager_QueueStateChangeHandler{this, Handler::Song};
};

}  // namespace Sonvia::UI::Panels
