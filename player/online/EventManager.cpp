/*
 * Records what happens in the player as usage events and posts them in batches. The handlers turn
 * event arguments into data fields, AddEvent stamps them and appends them to the pending list in
 * mDocument, and the work from MakeWork uploads that list through mSync and puts it back if the
 * upload fails. The document's lock guards the list and is not held during the upload, so
 * recording goes on meanwhile. Nothing is kept before Initialize() or after Close(), because
 * AddEvent needs hasDocument.
 */
#include "EventManager.h"

#include "FileSystemPath.h"
#include "ILibrary.h"
#include "IOnlineHost.h"
#include "LibrarySession.h"
#include "OnlineSettings.h"
#include "PlayerIdFile.h"
#include "SkinEventArgs.h"
#include "SkinManifest.h"
#include "api/IPlaylistItemEx.h"
#include "engine/ISourceEventArgs.h"
#include "errors/Exception.h"
#include "model/QueueEventArgs.h"
#include "events/SnEvent.h"
#include "helpers/CoreLog.h"
#include "helpers/Utf8Text.h"

#include <wx/utils.h>

#include <ctime>
#include <exception>
#include <fstream>

namespace Sonvia::Services {
namespace {

// Playlist-view columns of an entry.
enum Column : int {
    SongArtist = 4,
    SongAlbum = 5,
    SongGenre = 15,
    SongName = 19,
    SongReferrer = 27,
    SkinId = 29,
    SkinLocation = 32,
};

// The file name without folder and extension.
std::wstring FileStem(const std::wstring& path)
{
    // Both kinds of slash count, and just the last extension goes: "/skins/blue.v2.zip" gives
    // "blue.v2".
    const size_t slash = path.find_last_of(L"/\\");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind(L'.');
    return dot == std::wstring::npos ? name : name.substr(0, dot);
}

bool IsPaired(API::IPlaylistItemEx& item)
{
    // The column is text; a leading number of 0 or less means that the entry has no skin.
    return Net::OnlineSettings::LeadingNumber(item.GetMeta(SkinId)) > 0;
}

}  // namespace

const wchar_t* const EventManager::AppVersion = L"1.1.6.0";

template <void (EventManager::*Target)(API::IEventArgs*)>
int EventManager::Handler<Target>::Invoke(API::IBase*, API::IEventArgs* args)
{
    // A handler never lets an error out into the publisher.
    try {
        (mOwner->*Target)(args);
    } catch (const Exception& error) {
        Helpers::CoreLog::LogError(L"Event Manager: " + error.GetMessage());
    } catch (const std::exception& error) {
        Helpers::CoreLog::LogError(L"Event Manager: " + Helpers::FromUtf8(error.what()));
    }
    // The publisher gets 0 whether or not the handler failed.
    return 0;
}

EventManager::EventManager(IOnlineHost& host, std::function<UsageEventSources()> sources)
    : mHost(host), mResolveSources(std::move(sources)), mSync(std::make_shared<SyncManager>(host))
{
}

EventManager::~EventManager()
{
    // Unsubscribing comes first, since the publishers hold pointers to handlers that are members
    // of this object. Closing mSync then ends a post in progress before Stop().
    Subscribe(false);
    mSync->Close();
    Stop();
}

void EventManager::Initialize()
{
    // Must precede the new mSources: after a second Initialize() the old publishers could no
    // longer be reached to unsubscribe.
    Subscribe(false);
    mSources = mResolveSources ? mResolveSources() : UsageEventSources();
    // Stays in force if the settings hold no interval.
    SetInterval(DefaultInterval);
    const PlayerIdFile::Result id = PlayerIdFile::Load(mHost.GetMachineDataFolder() + L"/SONVIA.dat");
    mPlayerId = id.id;
    mNewInstallation = id.created;
    const std::wstring interval = Net::OnlineSettings::Get(Net::OnlineSettings::EventInterval);
    if (!interval.empty())
        SetInterval(Net::OnlineSettings::LeadingNumber(interval));
    {
        // Has to happen before Subscribe(true), or events arriving at once would be refused.
        std::lock_guard<std::mutex> guard(mDocument->lock);
        mDocument->hasDocument = true;
        mDocument->events.clear();
        mDocument->playerId = mPlayerId;
    }
    Subscribe(true);
    mSync->Initialize();
    // The id file was created just now, so this is the first start; event 6 reports it along with
    // the contact data.
    if (mNewInstallation) {
        std::vector<UsageEventData> data;
        AddContactData(data);
        AddEvent(6, std::move(data));
    }
    Helpers::CoreLog::LogTrace(L"Event manager initialized successfully.");
}

void EventManager::Close()
{
    Subscribe(false);
    // Ends a post in progress; its events go back and are dropped with the rest.
    mSync->Close();
    Stop();
    // From here on AddEvent returns false, and a post that comes back without success drops its
    // batch instead of restoring it.
    std::lock_guard<std::mutex> guard(mDocument->lock);
    mDocument->hasDocument = false;
    mDocument->events.clear();
}

void EventManager::Subscribe(bool subscribe)
{
    auto apply = [subscribe](SnEvent& event, API::IEventHandler& handler) {
        if (subscribe)
            event.Subscribe(&handler);
        else
            event.Unsubscribe(&handler);
    };
    // sourceAdded and sourceUpdated share one handler, so both lead to event 1. Sources that are
    // null are skipped.
    const std::pair<SnEvent*, API::IEventHandler*> subscriptions[] = {
        {mSources.skinLoaded, &mSkinLoadedHandler},
        {mSources.sourceAdded, &mSourceLoadedHandler},
        {mSources.sourceUpdated, &mSourceLoadedHandler},
        {mSources.playerStart, &mPlayerStartHandler},
        {mSources.playerExit, &mPlayerExitHandler},
        {mSources.skinCreationEnded, &mEndCreateHandler},
        {mSources.playlistItemUpdated, &mPlaylistItemHandler},
    };
    for (const auto& [event, handler] : subscriptions) {
        if (event != nullptr)
            apply(*event, *handler);
    }
}

bool EventManager::AddEvent(int id, std::vector<UsageEventData> data)
{
    // The event is completed before the lock is taken, which is then held for the append alone.
    UsageEvent event;
    event.id = id;
    event.timestamp = UsageEventDocument::FormatTimestamp(std::time(nullptr));
    event.user = mSync->GetLoginUserName();
    event.data = std::move(data);
    std::lock_guard<std::mutex> guard(mDocument->lock);
    if (!mDocument->hasDocument)
        return false;
    mDocument->events.push_back(std::move(event));
    mDocument->DropOldestBeyondLimit();
    return true;
}

void EventManager::Document::DropOldestBeyondLimit()
{
    // The caller must hold the lock. With three events too many, the three oldest at the front go.
    if (events.size() <= MaxPendingEvents)
        return;
    events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(events.size() - MaxPendingEvents));
    // Logged once per series of failures; a successful upload clears the flag.
    if (!dropLogged) {
        dropLogged = true;
        Helpers::CoreLog::LogError(L"Event Manager: usage events cannot be posted; only the newest " +
                                   std::to_wstring(MaxPendingEvents) + L" are kept.");
    }
}

std::wstring EventManager::GetInstalledEmail()
{
    if (!mInstalledEmailRead) {
        // Set before reading, so a missing file is not looked for again.
        mInstalledEmailRead = true;
        std::ifstream file(sonvia::ToPath(mHost.GetMachineDataFolder() + L"/contactinfo.txt"), std::ios::binary);
        std::string line;
        if (file && std::getline(file, line)) {
            // The file is read in binary mode, so a Windows line end leaves its '\r' behind.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            mInstalledEmail = Helpers::FromUtf8(line);
        }
    }
    return mInstalledEmail;
}

void EventManager::AddContactData(std::vector<UsageEventData>& data)
{
    const std::wstring installed = GetInstalledEmail();
    if (!installed.empty())
        data.push_back(UsageEventData::Text(L"installedEmail", installed));
    // Asked for again each time until there is an answer, which is then kept.
    if (mDownloadEmail.empty())
        mDownloadEmail = mSync->GetDownloadEmail();
    if (!mDownloadEmail.empty())
        data.push_back(UsageEventData::Text(L"downloadEmail", mDownloadEmail));
}

void EventManager::AddSongData(API::IPlaylistItemEx& item, std::vector<UsageEventData>& data)
{
    const std::wstring name = item.GetMeta(SongName);
    // Without a song name no field is added at all, yet the callers still record their event.
    if (name.empty())
        return;
    data.push_back(UsageEventData::Text(L"song", name));
    data.push_back(UsageEventData::Text(L"album", item.GetMeta(SongAlbum)));
    data.push_back(UsageEventData::Text(L"artist", item.GetMeta(SongArtist)));
    data.push_back(UsageEventData::Text(L"genre", item.GetMeta(SongGenre)));
    if (IsPaired(item))
        data.push_back(UsageEventData::Text(L"skin", FileStem(item.GetMeta(SkinLocation))));
    data.push_back(UsageEventData::Text(L"referrer", item.GetMeta(SongReferrer)));
}

void EventManager::OnEchoverseEvent(API::IEventArgs* args)
{
    auto* skin = dynamic_cast<SkinEventArgs*>(args);
    // Arguments of another type, or without a manifest, are ignored.
    if (skin == nullptr || skin->Manifest == nullptr)
        return;
    const IO::SkinManifest& manifest = *skin->Manifest;
    std::vector<UsageEventData> data;
    const auto uuid = manifest.properties.find(L"uuid");
    if (uuid != manifest.properties.end() && !uuid->second.empty())
        data.push_back(UsageEventData::Text(L"skin", uuid->second));
    API::ILibrary* library = mHost.GetLibrary();
    if (library != nullptr && mSources.currentSkinLocation) {
        // Stays open for the library call that follows.
        LibrarySession session(*library);
        const std::wstring referrer = library->GetSkinReferrer(mSources.currentSkinLocation());
        if (!referrer.empty())
            data.push_back(UsageEventData::Text(L"referrer", referrer));
    }
    for (const std::wstring& component : manifest.GetComponents()) {
        if (!component.empty())
            data.push_back(UsageEventData::Text(L"component", component));
    }
    AddEvent(0, std::move(data));
}

void EventManager::OnSourceLoaded(API::IEventArgs* args)
{
    auto* source = dynamic_cast<API::ISourceEventArgs*>(args);
    const char* path = source != nullptr ? source->GetSourceName() : nullptr;
    // An empty source name means that nothing was loaded.
    if (path == nullptr || *path == '\0' || !mSources.currentItem)
        return;
    API::IPlaylistItemEx* item = mSources.currentItem();
    if (item == nullptr)
        return;
    std::vector<UsageEventData> data;
    AddSongData(*item, data);
    AddEvent(1, std::move(data));
}

void EventManager::OnPlayerStart()
{
    std::vector<UsageEventData> data;
    data.push_back(UsageEventData::Text(L"appVersion", AppVersion));
    AddContactData(data);
    int major = 0;
    int minor = 0;
    wxGetOsVersion(&major, &minor);
    data.push_back(UsageEventData::Integer(L"osMajor", major));
    data.push_back(UsageEventData::Integer(L"osMinor", minor));
    data.push_back(UsageEventData::Text(L"osDescription", wxGetOsDescription().ToStdWstring()));
    AddEvent(3, std::move(data));
    // Comes after the event is queued, so the first pass can already carry it.
    Start();
}

void EventManager::OnPlayerExit()
{
    AddEvent(4);
}

void EventManager::OnPlaylistItemUpdated(API::IEventArgs* args)
{
    auto* update = dynamic_cast<Services::QueueEventArgs*>(args);
    // Bit 2 of the flag must be set, whatever the other bits are: 3 passes, 1 does not.
    if (update == nullptr || (update->GetFlag() & 2) == 0 || !mSources.itemAt)
        return;
    API::IPlaylistItemEx* item = mSources.itemAt(update->GetPlaylistId(), update->GetIndex());
    if (item == nullptr || !IsPaired(*item))
        return;
    std::vector<UsageEventData> data;
    AddSongData(*item, data);
    AddEvent(5, std::move(data));
}

std::string EventManager::GetDocumentText()
{
    std::lock_guard<std::mutex> guard(mDocument->lock);
    // With nothing pending the result is an empty string, not a document without events.
    return mDocument->events.empty() ? std::string() : UsageEventDocument::Write(mPlayerId, mDocument->events);
}

size_t EventManager::GetPendingCount()
{
    std::lock_guard<std::mutex> guard(mDocument->lock);
    return mDocument->events.size();
}

ThreadHelper::Work EventManager::MakeWork()
{
    // Captures the document and mSync instead of this, so the work does not reach into the manager
    // while it runs.
    return [document = mDocument, sync = mSync](const std::atomic<bool>&) { document->Post(*sync); };
}

void EventManager::Document::Post(SyncManager& sync)
{
    {
        // A first look under the lock, so that the online check is spared when there is nothing to
        // send.
        std::lock_guard<std::mutex> guard(lock);
        if (!hasDocument || events.empty())
            return;
    }
    if (!sync.IsOnline())
        return;
    std::vector<UsageEvent> sending;
    std::string text;
    {
        std::lock_guard<std::mutex> guard(lock);
        // Looked at again because Close() may have run while the lock was free.
        if (!hasDocument)
            return;
        // The swap empties the pending list in one step; events recorded during the upload gather
        // there and are not part of this text.
        sending.swap(events);
        text = UsageEventDocument::Write(playerId, sending);
    }
    if (sync.UploadEvents(Helpers::FromUtf8(text))) {
        std::lock_guard<std::mutex> guard(lock);
        dropLogged = false;
        return;
    }
    // Kept for the next pass, ahead of what was recorded meanwhile.
    std::lock_guard<std::mutex> guard(lock);
    if (hasDocument) {
        // If 1 and 2 failed to go out and 3 was recorded meanwhile, the list is 1, 2, 3 again. It
        // may now exceed the limit, in which case the oldest are dropped.
        events.insert(events.begin(), std::make_move_iterator(sending.begin()), std::make_move_iterator(sending.end()));
        DropOldestBeyondLimit();
    }
}

}  // namespace Sonvia::Services
