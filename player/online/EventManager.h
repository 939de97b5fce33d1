#pragma once

#include "SyncManager.h"
#include "UsageEventDocument.h"
#include "api/IEventHandler.h"
#include "services/ThreadHelper.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Sonvia {
class SnEvent;
}

namespace Sonvia::API {
class IPlaylistItemEx;
}

namespace Sonvia::Services {

class IOnlineHost;

// Where usage events come from: the publishers' events (any may be null) and
// what the handlers ask of them. Arguments: ISourceEventArgs for the source
// events; SkinEventArgs for the Echoverse events (with the manifest) and
// QueueEventArgs for the entry updates.
struct UsageEventSources {
    SnEvent* skinLoaded = nullptr;           // the Echoverse manager's Loaded
    SnEvent* skinCreationEnded = nullptr;    // and CreationEnded
    SnEvent* sourceAdded = nullptr;          // the engine service's SourceAdded
    SnEvent* sourceUpdated = nullptr;        // and SourceUpdated
    SnEvent* playlistItemUpdated = nullptr;  // the playlist manager's UpdatePlaylistItem
    SnEvent* playerStart = nullptr;          // the core's player-start event
    SnEvent* playerExit = nullptr;           // and player-exit event
    // The Echoverse manager's current location.
    std::function<std::wstring()> currentSkinLocation;
    // The playlist manager's current entry, and an entry by playlist and index
    // (null when there is none).
    std::function<API::IPlaylistItemEx*()> currentItem;
    std::function<API::IPlaylistItemEx*(int playlistId, int index)> itemAt;
};

// Records what the user does with the player as usage events and posts them,
// as one XML document, to the online service from a worker thread once per
// "EventInterval" milliseconds (300000 without the setting; 0 posts nothing).
// The player-start event starts the worker; Close stops it without a last post.
// The login user name and the download e-mail come from the login cookies.
//
// Event ids: 0 an Echoverse loaded or made, 1 a song loaded, 3 the player
// started, 4 the player is closing, 6 a new installation (5 is never recorded).
//
// Handlers run on the GUI thread. Recording takes the document lock only for
// the append; the worker renders and detaches the pending events under the
// lock, posts without it and puts them back in front when the post fails, so
// recording never waits for a transfer.
class EventManager : public ThreadHelper {
public:
    static const wchar_t* const AppVersion;
    static constexpr int DefaultInterval = 300000;
    // The most events kept while they cannot be posted (offline, or an event
    // address they may not go to); beyond it the oldest are dropped.
    static constexpr size_t MaxPendingEvents = 5000;

    // `sources` is asked once, by Initialize (when every service exists).
    EventManager(IOnlineHost& host, std::function<UsageEventSources()> sources);
    ~EventManager() override;
    EventManager(const EventManager&) = delete;
    EventManager& operator=(const EventManager&) = delete;

    void Initialize() override;
    void Close() override;
    const char* GetName() override { return "Event Manager"; }

    // Records one event with its data, stamped now and with the login user
    // name. False when there is no document (before Initialize, after Close).
    bool AddEvent(int id, std::vector<UsageEventData> data = {});

    // Handler targets (arguments of the publishers' types; others are ignored).
    void OnEchoverseEvent(API::IEventArgs* args);
    void OnSourceLoaded(API::IEventArgs* args);
    void OnPlayerStart();
    void OnPlayerExit();
    void OnPlaylistItemUpdated(API::IEventArgs* args);

    const std::wstring& GetPlayerId() const { return mPlayerId; }
    bool IsNewInstallation() const { return mNewInstallation; }
    // The document the next pass would post ("" without pending events).
    std::string GetDocumentText();
    size_t GetPendingCount();

    SONVIA_RESERVED_SLOTS

protected:
    // A pass: posts the pending events (see above). It holds the document and
    // the private synchronisation service itself: a close lets the worker
    // go, and a post under way may outlive the manager.
    Work MakeWork() override;

private:
    template <void (EventManager::*Target)(API::IEventArgs*)>
    class Handler : public API::IEventHandler {
    public:
        explicit Handler(EventManager* owner) : mOwner(owner) {}
        int Invoke(API::IBase*, API::IEventArgs* args) override;
        SONVIA_RESERVED_SLOTS

    private:
        EventManager* mOwner;
    };

    void OnPlayerStartEvent(API::IEventArgs*) { OnPlayerStart(); }
    void OnPlayerExitEvent(API::IEventArgs*) { OnPlayerExit(); }

    using SkinManager_LoadedHandler = Handler<&EventManager::OnEchoverseEvent>;
    using OnSkin_EndCreateHandler = Handler<&EventManager::OnEchoverseEvent>;
    using Engine_SourceLoadedHandler = Handler<&EventManager::OnSourceLoaded>;
    using Player_StartHandler = Handler<&EventManager::OnPlayerStartEvent>;
    using Player_ExitHandler = Handler<&EventManager::OnPlayerExitEvent>;
    using OnUpdate_PlaylistItemHandler = Handler<&EventManager::OnPlaylistItemUpdated>;

    void Subscribe(bool subscribe);
    void AddContactData(std::vector<UsageEventData>& data);
    void AddSongData(API::IPlaylistItemEx& item, std::vector<UsageEventData>& data);
    std::wstring GetInstalledEmail();

    // The events not posted yet, shared with the worker.
    struct Document {
        std::mutex lock;
        bool hasDocument = false;
        std::vector<UsageEvent> events;
        bool dropLogged = false;
        std::wstring playerId;

        // Drops the oldest events beyond MaxPendingEvents (lock held).
        void DropOldestBeyondLimit();
        // One pass of the worker.
        void Post(SyncManager& sync);
    };

    IOnlineHost& mHost;
    std::function<UsageEventSources()> mResolveSources;
    UsageEventSources mSources;
    std::wstring mPlayerId;
    std::shared_ptr<SyncManager> mSync;
    bool mNewInstallation = false;
    std::wstring mDownloadEmail;
    std::wstring mInstalledEmail;
    bool mInstalledEmailRead = false;

    std::shared_ptr<Document> mDocument = std::make_shared<Document>();

    SkinManager_LoadedHandler mSkinLoadedHandler{this};
    Engine_SourceLoadedHandler mSourceLoadedHandler{this};
    Player_StartHandler mPlayerStartHandler{this};
    Player_ExitHandler mPlayerExitHandler{this};
    OnSkin_EndCreateHandler mEndCreateHandler{this};
    OnUpdate_PlaylistItemHandler mPlaylistItemHandler{this};
};

}  // namespace Sonvia::Services
