/*
 * Turns the stream addresses found on a web page into the web playlist, and plays them or adds
 * them to the library. SetStreams takes a page's list and has a worker fetch the playlist files in
 * it; FillFound merges plain streams and fetched entries into records, which FillInTurns writes to
 * the playlist slice by slice. ScanNumber ties these steps together: a step begun under an older
 * number does nothing, so a newer list, StopScan or Close ends pending work. PlaylistManager's
 * update events refresh the song view between Initialize and Close. PlayStream plays a single
 * address through the same playlist.
 */
#include "LeechPanel.h"

#include "CustomToolBar.h"
#include "LabelControl.h"
#include "ListViewControl.h"
#include "ModalBox.h"
#include "PlaylistChooser.h"
#include "SongView.h"
#include "UIResources.h"
#include "ViewWorker.h"
#include "rules/FoundStream.h"

#include "core/CoreImp.h"
#include "engine/Engine.h"
#include "errors/Exception.h"
#include "formats/LeftOutEntries.h"
#include "formats/PlaylistEntryLocations.h"
#include "formats/PlaylistReadLimits.h"
#include "formats/PlaylistSerializerRegistry.h"
#include "helpers/LogText.h"
#include "helpers/RemoteTest.h"
#include "helpers/ScopedStatus.h"
#include "manager/PlaylistManager.h"
#include "manager/WebListLocations.h"
#include "model/Playlist.h"
#include "model/PlaylistViewColumn.h"
#include "model/QueueEventArgs.h"
#include "services/LogManager.h"
#include "services/StatusManager.h"

#include "WebLocation.h"

#include <wx/sizer.h>
#include <wx/weakref.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <iterator>

namespace Sonvia::UI::Panels {

using Services::PlaylistManager;
using Web::FoundStream;

namespace {

const wchar_t* const NoStreamsText = L"SONVIA Found No Music Streams on this Page";
const wchar_t* const LookingText = L"SONVIA is Looking for Music Streams on this Page...";

// Can be null, so each user in this class tests the result before working with it.
PlaylistManager* PlaylistService()
{
    return CoreImp::Get().GetPlaylistManager();
}

// Logged as an error, unlike Warn: it is used where a playlist file gave nothing to list or
// nothing to play.
void Trace(const std::wstring& text)
{
    Services::LogManager::GetInstance()->LogError(L"Found music: " + text);
}

// What a page offers that is left out: the rest is found all the same.
void Warn(const std::wstring& text)
{
    Services::LogManager::GetInstance()->LogWarning(L"Found music: " + text);
}

std::wstring Wide(const wxString& text)
{
    return text.ToStdWstring();
}

// The entries of a playlist file a page names: each location read from the
// list's address, entries without a location passed over, web locations only.
std::vector<API::MetaMap> WebEntries(const std::wstring& address, PlaylistManager::WebListEntries& list)
{
    // The kept entries are moved out of list.records, so the caller must not read those records
    // afterwards; the counts and the failure text in the list stay usable.
    std::vector<API::MetaMap> records;
    const Services::PlaylistEntryLocations locations(address, list.extension);
    for (API::MetaMap& entry : list.records) {
        const auto found = entry.find(API::LOCATION);
        if (found == entry.end() || found->second.empty())
            continue;
        // Resolved before the web check below, because an entry may be written relative to the
        // list's address and only the resolved form shows whether it is on the web.
        found->second = locations.Resolve(found->second);
        if (!found->second.empty())
            records.push_back(std::move(entry));
    }
    Services::KeepWebLocations(records, address);
    // An empty result is reported only when the list was read to its end. A stopped read proves
    // nothing, and notRead above zero means the file did hold more entries.
    if (records.empty() && !list.stopped && list.notRead == 0)
        Trace(L"the playlist file " + Helpers::LogQuoted(address) + L" gave no entries.");
    return records;
}

// A playlist file a page names is read for at most `most` of the entries
// WebEntries keeps; the others it names are passed over on the way and told
// in one line (TellPassedOver).
Services::PlaylistReadLimits WebStreamLimits(const std::wstring& address, size_t most, const std::atomic<bool>* stop,
                                             std::shared_ptr<Services::LeftOutEntries> passedOver)
{
    // Shared with the wanted callback below, which is copied along with the limits and runs after
    // this function has returned.
    auto locations = std::make_shared<Services::PlaylistEntryLocations>(
        address, PlaylistManager::WebListExtension(address, std::wstring()));
    Services::PlaylistReadLimits limits;
    limits.maxEntries = most;
    // A plain pointer: the caller keeps the flag alive for as long as the read runs, or passes
    // null for a read that is not to be stopped this way.
    limits.stop = stop;
    // Applies the same rule as WebEntries, so that entries it would drop are refused during the
    // read and do not use up maxEntries. Each refusal is noted in passedOver with its reason:
    // either nothing playable is named, or the address is not on the web.
    limits.wanted = [locations, passedOver](const std::wstring& written, const std::vector<std::wstring>&) {
        const std::wstring resolved = written.empty() ? written : locations->Resolve(written);
        if (!resolved.empty() && Services::IsWebLocation(resolved))
            return true;
        passedOver->Add(resolved.empty() ? Helpers::LogQuoted(written) + L" names nothing that can be played"
                                         : Helpers::LogQuoted(resolved) + L" is not a web location");
        return false;
    };
    return limits;
}

// Call it once the read is over, since the count grows while entries are being refused. Nothing is
// logged when none were.
void TellPassedOver(const std::wstring& address, const Services::LeftOutEntries& passedOver)
{
    if (passedOver.Count() > 0)
        Warn(L"the playlist file " + Helpers::LogQuoted(address) + L": " +
             passedOver.Told(L"entry was left out", L"entries were left out") + L".");
}

}  // namespace

// Arguments of another type are ignored, and the result is 0 either way. The item handler below
// works alike but also passes the entry's index.
int LeechPanel::PlaylistManager_UpdatePlaylistHandler::Invoke(API::IBase*, API::IEventArgs* args)
{
    if (auto* queue = dynamic_cast<Services::QueueEventArgs*>(args))
        mOwner->OnUpdatePlaylist(queue->GetPlaylistId());
    return 0;
}

int LeechPanel::PlaylistManager_UpdatePlaylistItemHandler::Invoke(API::IBase*, API::IEventArgs* args)
{
    if (auto* queue = dynamic_cast<Services::QueueEventArgs*>(args))
        mOwner->OnUpdatePlaylistItem(queue->GetPlaylistId(), queue->GetIndex());
    return 0;
}

wxBEGIN_EVENT_TABLE(LeechPanel, BasePanel)
    EVT_MENU(LeechPanel::AddLinksId, LeechPanel::OnAddLinksCommand)
wxEND_EVENT_TABLE()

LeechPanel::LeechPanel(wxWindow* parent)
    : BasePanel(parent), UpdatePlaylistHandler(this), UpdatePlaylistItemHandler(this),
      Scanner(std::make_unique<ViewWorker>(L"page scan"))
{
    const UIResources& look = UIResources::Get();
    ShowToolBar(true);
    const wxBrush& barBrush = look.GetBrush(L"found_track_bar.png");
    ToolBar->SetBarBrush(barBrush);
    const int height = UIResources::BrushHeight(barBrush);
    // Without a usable bar picture the height is not positive; the bar then keeps its own size and
    // the label gets -1, the wx default.
    if (height > 0) {
        ToolBar->SetSize(wxSize(ToolBar->GetSize().GetWidth(), height));
        ToolBar->SetMinSize(wxSize(-1, height));
    }
    ToolBar->SetFont(look.ToolFont);
    ToolBar->AddSpacer(5);
    // This one tool shows its label centred over the picture.
    ToolBar->SetToolTextPosition(0x900);
    ToolBar->AddTool(AddLinksId, "    Add Links to Library", look.GetBitmap(L"add_track.png"));
    ToolBar->SetToolTip(AddLinksId, "Add Checked Music Streams to Library");
    ToolBar->AddSpacer(-1);
    ToolBar->AddLabel(StatusLabelId, NoStreamsText, 200, height > 0 ? height : -1);
    // Null if the tool is not a label; SetStatusText and GetStatusText test for that.
    StatusLabel = dynamic_cast<Controls::LabelControl*>(ToolBar->GetTool(StatusLabelId));
    ToolBar->AddSpacer(-1);

    // The view is bound to the same playlist id that filling, counting and playing use here, so it
    // shows what those steps write.
    Songs = new SongView(this, WebPlaylistId);
    Songs->ShowCheckBoxes(true);
    Songs->Initialize();

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(ToolBar, 0, wxEXPAND);
    sizer->Add(Songs, 1, wxEXPAND);
    SetSizer(sizer);
}

LeechPanel::~LeechPanel()
{
    // Comes first, so that the worker is told to stop before the members it reports to are
    // destroyed. After Close, Subscribed is false and the handlers are not unsubscribed a second
    // time.
    StopScan();
    if (Subscribed) {
        if (PlaylistManager* playlists = PlaylistService()) {
            playlists->UpdatePlaylist.Unsubscribe(&UpdatePlaylistHandler);
            playlists->UpdatePlaylistItem.Unsubscribe(&UpdatePlaylistItemHandler);
        }
    }
}

void LeechPanel::Initialize()
{
    BasePanel::Initialize();
    // The Subscribed flag keeps a repeated call from adding the handlers twice. If there is no
    // manager yet it stays false, so a later call can still subscribe.
    if (PlaylistManager* playlists = PlaylistService(); playlists != nullptr && !Subscribed) {
        playlists->UpdatePlaylist.Subscribe(&UpdatePlaylistHandler);
        playlists->UpdatePlaylistItem.Subscribe(&UpdatePlaylistItemHandler);
        Subscribed = true;
    }
}

void LeechPanel::Close()
{
    // Work is stopped before the song view closes, so no late slice is written for a panel that is
    // shutting down.
    StopScan();
    if (PlaylistManager* playlists = PlaylistService(); playlists != nullptr && Subscribed) {
        playlists->UpdatePlaylist.Unsubscribe(&UpdatePlaylistHandler);
        playlists->UpdatePlaylistItem.Unsubscribe(&UpdatePlaylistItemHandler);
    }
    Subscribed = false;
    if (Songs != nullptr)
        Songs->Close();
    BasePanel::Close();
}

// Judged by the address's extension alone, without a fetch. Without an engine the answer is false,
// and the address is treated as a plain stream.
bool LeechPanel::IsPlaylistAddress(const std::wstring& address)
{
    Services::Engine* engine = CoreImp::Get().GetEngine();
    return engine != nullptr &&
           engine->GetPlaylistSerializers().IsPlaylistExtension(
                                    Services::PlaylistSerializerRegistry::ExtensionOf(address));
}

void LeechPanel::StopScan()
{
    // Raising the number disarms the scan's callbacks and the queued slices of FillInTurns, which
    // compare their own copy with it before acting.
    ++ScanNumber;
    // The flag is set before the panel lets go of it. The worker holds its own share, so it can
    // still read the flag after the reset and leave its loop.
    if (ScanStop != nullptr)
        ScanStop->store(true);
    ScanStop.reset();
    if (Scanner != nullptr)
        Scanner->Stop();
    ScanStatus.reset();
    Looking = false;
    Filling = false;
}

void LeechPanel::EmptyFound()
{
    // Stopping has to come before the emptying; otherwise a queued slice could put old streams
    // back into the emptied playlist.
    StopScan();
    if (PlaylistManager* playlists = PlaylistService())
        playlists->RemoveAllEntries(WebPlaylistId);
}

bool LeechPanel::IsScanning() const
{
    // Filling covers the time after the worker is done, while later slices still wait for their
    // turn in the event loop.
    return Filling || (Scanner != nullptr && Scanner->IsBusy());
}

void LeechPanel::SetPlayFirstFound(bool on)
{
    // The request stays on until a non-empty list arrives. The choice number is taken now, not
    // when the entries come in, so it marks the moment at which playing was asked for.
    PlayFirst = on;
    if (PlaylistManager* playlists = PlaylistService(); playlists != nullptr && on)
        PlayFirstChoice = playlists->ChooseLater();
}

void LeechPanel::PlayFirstEntry()
{
    PlaylistManager* playlists = PlaylistService();
    if (playlists == nullptr)
        return;
    // An empty playlist plays nothing; otherwise entry 0 is played under the choice taken in
    // SetPlayFirstFound.
    Services::Playlist* web = playlists->GetPlaylist(WebPlaylistId);
    if (web != nullptr && web->GetItemCount() > 0)
        playlists->PlayChosenEntry(PlayFirstChoice, WebPlaylistId, 0, true);
}

// Returns true when the list is taken as new and false when it equals the last one. True does not
// mean the playlist is filled: with playlist files in the list, that happens later.
bool LeechPanel::SetStreams(const wxString& pageAddress, const wxArrayString& streams)
{
    std::vector<std::wstring> given;
    given.reserve(streams.size());
    for (const wxString& stream : streams)
        given.push_back(Wide(stream));

    // An unchanged list is not scanned again unless Rescan is set, but a pending wish to play the
    // first stream is still met from what the playlist holds.
    if (FoundStream::SameList(given, Streams) && !Rescan) {
        if (PlayFirst && !given.empty()) {
            PlayFirstEntry();
            PlayFirst = false;
        }
        return false;
    }

    // Stored before the scan starts, so the same list reported again during the scan is recognised
    // and does not start it over.
    Streams = given;
    PageAddress = pageAddress;
    const std::wstring page = Wide(pageAddress);
    // A newer page's streams: what an older scan would find is not wanted.
    if (ScanStop != nullptr)
        ScanStop->store(true);
    // Raised together with the stop flag, here as in StopScan, so a scan that was cut short cannot
    // deliver its partial result.
    const unsigned scan = ++ScanNumber;
    std::vector<size_t> lists;
    for (size_t index = 0; index < given.size(); ++index) {
        if (IsPlaylistAddress(given[index]))
            lists.push_back(index);
    }
    // The entries of each list, at most as many as the page may show, and
    // how many more the lists held.
    struct Found {
        std::vector<std::vector<API::MetaMap>> lists;
        size_t beyond = 0;
    };
    // One slot per address, with the same index as in given. Plain streams, and lists that are
    // passed over, keep an empty slot. It is shared because the worker fills it after this call
    // has returned.
    auto found = std::make_shared<Found>();
    found->lists.resize(given.size());
    PlaylistManager* playlists = PlaylistService();
    // With nothing to fetch the playlist is filled at once, without the worker.
    if (lists.empty() || playlists == nullptr) {
        Looking = false;
        FillFound(given, page, found->lists, 0);
        return true;
    }

    // The playlist files the page names are fetched on the scan's thread;
    // the web playlist is rebuilt once they are in.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    ScanStop = stop;
    // A status left by an older scan is kept and taken over; FillFound or StopScan ends it.
    if (ScanStatus == nullptr)
        ScanStatus = std::make_unique<Helpers::ScopedStatus>(L"Retrieving music streams...");
    Looking = true;
    SetStatusText(LookingText);
    // The reader is fetched here and copied into the task, so the work itself uses neither the
    // panel nor the playlist manager, only its own copies and the shared state.
    Scanner->Start([this, scan, stop, found, lists, given, page, read = playlists->GetWebListReader()] {
        ViewWorker::Task task;
        // A scan that was overtaken before its task was made hands back an empty task and fetches
        // nothing.
        if (scan != ScanNumber)
            return task;
        task.work = [stop, found, lists, given, read] {
            // What the page still has room for: it lists its streams in order,
            // so each list gets what the streams and lists before it left.
            size_t taken = 0;
            for (size_t position = 0; position < lists.size(); ++position) {
                if (stop->load())
                    return;
                const size_t index = lists[position];
                const std::wstring& address = given[index];
                // A page names only web locations; anything else is no list of the page's.
                if (!Services::IsWebLocation(address)) {
                    Warn(L"the playlist file " + Helpers::LogQuoted(address) + L" is not on the web; it is passed over.");
                    continue;
                }
                // index - position is the number of plain streams before this list, and taken the
                // entries kept from earlier lists. For a song, list A, a song and list B, B has
                // index 3 and position 1: two plain streams, and with 10 entries from A, before is
                // 12.
                const size_t before = index - position + taken;
                // The values are unsigned, so the comparison keeps a full page at room 0 instead
                // of letting the subtraction wrap to a huge number.
                const size_t room = before < MaxFoundStreams ? MaxFoundStreams - before : 0;
                auto passedOver = std::make_shared<Services::LeftOutEntries>();
                PlaylistManager::WebListEntries list =
                    read(address, std::wstring(), WebStreamLimits(address, room, stop.get(), passedOver));
                TellPassedOver(address, *passedOver);
                std::vector<API::MetaMap> entries = WebEntries(address, list);
                // Entries the limit kept out are only counted; FillFound adds them to what it
                // drops itself.
                found->beyond += list.notRead;
                taken += entries.size();
                found->lists[index] = std::move(entries);
            }
        };
        // The number is compared again because a newer page may have come while the files were
        // being fetched.
        task.done = [this, scan, found, given, page] {
            if (scan == ScanNumber)
                FillFound(given, page, found->lists, found->beyond);
        };
        return task;
    });
    return true;
}

void LeechPanel::FillFound(const std::vector<std::wstring>& given, const std::wstring& page,
                           std::vector<std::vector<API::MetaMap>>& lists, size_t beyond)
{
    // Ends the looking state first, so that the counts shown from here on do not fall back to the
    // looking text.
    ScanStatus.reset();
    Looking = false;
    std::vector<API::MetaMap> records;
    size_t leftOut = beyond;
    for (size_t index = 0; index < given.size(); ++index) {
        const std::wstring& address = given[index];
        const bool list = IsPlaylistAddress(address);
        const size_t offered = list ? lists[index].size() : 1;
        // Cannot wrap, since records never grows past MaxFoundStreams. If the limit were 100 with
        // 98 records in place, a list of 5 would get room 2: it is cut to its first 2 entries and
        // leftOut grows by 3. A plain stream that finds no room is skipped and counts as 1.
        const size_t room = MaxFoundStreams - records.size();
        if (offered > room) {
            leftOut += offered - room;
            if (list)
                lists[index].resize(room);
            else
                continue;
        }
        if (list) {
            for (API::MetaMap& entry : lists[index]) {
                // Stored in repaired form; PlayFound repairs an address the same way before it
                // looks for it here.
                entry[API::LOCATION] = FoundStream::RepairLocation(entry[API::LOCATION]);
                // Indexing the map creates a missing key with an empty value, so an absent name
                // and a blank one both become Untitled. The referrer below works alike, and one
                // given by the list is kept.
                if (entry[API::NAME].empty())
                    entry[API::NAME] = L"Untitled";
                if (entry[API::REFERRER].empty())
                    entry[API::REFERRER] = page;
                records.push_back(std::move(entry));
            }
            continue;
        }
        API::MetaMap record;
        record[API::NAME] = Wide(GetStreamTitle(address));
        record[API::LOCATION] = FoundStream::RepairLocation(address);
        record[API::REFERRER] = page;
        records.push_back(std::move(record));
    }

    if (leftOut > 0)
        Warn(L"the page " + Helpers::LogQuoted(page) + L": the first " + std::to_wstring(records.size()) +
             L" music streams are listed, " + std::to_wstring(leftOut) + L" more are left out.");
    if (!records.empty()) {
        // Moved into shared ownership, because the slices are written on later turns, after this
        // function has ended.
        FillInTurns(std::make_shared<std::vector<API::MetaMap>>(std::move(records)), 0, leftOut);
        return;
    }
    // Empties the playlist when the page has no streams. PlayFirst is left alone here, whereas
    // FillInTurns would clear it, so the request waits for the next page that has some.
    if (PlaylistManager* playlists = PlaylistService())
        playlists->FillPlaylist(WebPlaylistId, records, true);
    Filling = false;
    ShowCount(0);
    Rescan = false;
}

void LeechPanel::FillInTurns(std::shared_ptr<std::vector<API::MetaMap>> records, size_t from, size_t leftOut)
{
    PlaylistManager* playlists = PlaylistService();
    if (playlists == nullptr)
        return;
    // If StreamsPerTurn were 100, then 250 records would go in as 0 to 99, 100 to 199 and 200 to
    // 249. Moving entries out leaves the vector's size unchanged, so the positions stay right for
    // the later turns.
    const size_t end = std::min(records->size(), from + StreamsPerTurn);
    std::vector<API::MetaMap> slice(std::make_move_iterator(records->begin() + static_cast<std::ptrdiff_t>(from)),
                                    std::make_move_iterator(records->begin() + static_cast<std::ptrdiff_t>(end)));
    {
        Helpers::ScopedStatus status(L"Retrieving music streams...");
        // The flag is true for the first slice only, which starts the playlist afresh; the later
        // slices add to it.
        playlists->FillPlaylist(WebPlaylistId, slice, from == 0);
    }
    // Playing begins once the first slice is in, without waiting for the rest.
    if (from == 0) {
        if (PlayFirst)
            PlayFirstEntry();
        PlayFirst = false;
    }
    if (end < records->size()) {
        // The rest on later turns of the event loop, unless a newer page, an
        // emptying or a close comes first.
        Filling = true;
        UpdateStatus();
        // Copied before the call is queued: if StopScan or a newer list raises ScanNumber
        // meanwhile, the remaining records are dropped.
        const unsigned scan = ScanNumber;
        CallAfter([this, scan, records, end, leftOut] {
            if (scan == ScanNumber)
                FillInTurns(records, end, leftOut);
        });
        return;
    }
    Filling = false;
    // The number left out is shown only now; until the last slice is in, UpdateStatus gives just
    // the running count.
    ShowCount(leftOut);
    Rescan = false;
}

// Returns true in every case, also when nothing can be played.
bool LeechPanel::PlayStream(const wxString& address)
{
    PlaylistManager* playlists = PlaylistService();
    if (playlists == nullptr)
        return true;
    const std::wstring location = Wide(address);
    // The user's choice, made now; a list keeps to it once in.
    const unsigned choice = playlists->ChooseLater();
    // A plain stream plays at once; only a playlist file has to be fetched first.
    if (!IsPlaylistAddress(location)) {
        PlayFound(location, choice);
        return true;
    }
    if (!Services::IsWebLocation(location)) {
        Trace(L"the playlist file " + Helpers::LogQuoted(location) + L" is not on the web; nothing is played.");
        return true;
    }
    // Fetched on the list-import thread, as far as its first web stream,
    // which plays once it is in.
    wxWeakRef<LeechPanel> self(this);
    auto passedOver = std::make_shared<Services::LeftOutEntries>();
    // The limit of 1 counts wanted entries only, so those that are not on the web are passed by
    // until the first that is. There is no stop flag, hence the null pointer.
    Services::PlaylistReadLimits limits = WebStreamLimits(location, 1, nullptr, passedOver);
    playlists->ReadWebList(location, std::wstring(), std::move(limits),
                           [self, address = location, choice, passedOver](PlaylistManager::WebListEntries& list) {
        // Logged before the checks below, so the refused entries are told even if the panel has
        // gone or the choice no longer holds.
        TellPassedOver(address, *passedOver);
        PlaylistManager* playlists = PlaylistService();
        // The weak reference turns null when the panel is destroyed during the fetch. It is tested
        // before the choice is taken, so a missing panel does not use the choice up.
        if (!self || list.stopped || playlists == nullptr || !playlists->TakeChoice(choice))
            return;
        std::vector<API::MetaMap> entries = WebEntries(address, list);
        if (!entries.empty()) {
            self->PlayFound(entries.front()[API::LOCATION], choice);
            return;
        }
        // No web stream came out of the file: the reader's own failure text is shown if there is
        // one, otherwise the general message.
        if (Services::StatusManager* status = CoreImp::Get().GetStatusManager())
            status->ShowMessage(list.failure.empty() ? std::wstring(Services::PlaylistSerializerRegistry::NoValidEntryMessage)
                                                     : list.failure);
    });
    return true;
}

void LeechPanel::PlayFound(std::wstring location, unsigned choice)
{
    PlaylistManager* playlists = PlaylistService();
    if (playlists == nullptr)
        return;
    // The playlist holds repaired locations, so the address must be repaired before it is
    // compared; otherwise a stream already listed could be missed and added again.
    location = FoundStream::RepairLocation(location);

    int index = -1;
    if (Services::Playlist* web = playlists->GetPlaylist(WebPlaylistId)) {
        std::vector<Services::PlaylistItem>& entries = web->GetEntries();
        for (size_t i = 0; i < entries.size(); ++i) {
            if (sonvia::SameLocation(entries[i].GetMeta(Services::PlaylistViewColumn::SONG_LOCATION), location)) {
                index = static_cast<int>(i);
                break;
            }
        }
    }
    // Not listed yet: the stream is appended, named after its path and with the current page as
    // referrer, so that it can be played by its index like the others.
    if (index < 0) {
        API::MetaMap record;
        record[API::NAME] = FoundStream::PathName(location);
        record[API::LOCATION] = location;
        record[API::REFERRER] = Wide(PageAddress);
        index = playlists->AppendSong(WebPlaylistId, record);
        Streams.push_back(location);
    }
    UpdateStatus();
    // A negative index means there is no entry to play.
    if (index >= 0)
        playlists->PlayChosenEntry(choice, WebPlaylistId, index, true);
}

wxString LeechPanel::GetStreamTitle(const wxString& address)
{
    return FoundStream::Title(Wide(address));
}

void LeechPanel::UpdateStatus()
{
    ShowCount(0);
}

// The count is read from the playlist itself, so it is right between slices as well. leftOut is
// mentioned only when two or more streams are listed; with none, Looking decides between the two
// texts.
void LeechPanel::ShowCount(size_t leftOut)
{
    size_t count = 0;
    if (PlaylistManager* playlists = PlaylistService()) {
        if (Services::Playlist* web = playlists->GetPlaylist(WebPlaylistId))
            count = static_cast<size_t>(web->GetItemCount());
    }
    if (count == 0)
        SetStatusText(Looking ? LookingText : NoStreamsText);
    else if (count == 1)
        SetStatusText("SONVIA Found 1 Music Stream - Double-Click Below to Play");
    else if (leftOut == 0)
        SetStatusText(wxString::Format("SONVIA Found %lu Music Streams - Double-Click Below to Play",
                                       static_cast<unsigned long>(count)));
    else
        SetStatusText(wxString::Format("SONVIA Found %lu Music Streams, %lu More Left Out - Double-Click Below to Play",
                                       static_cast<unsigned long>(count), static_cast<unsigned long>(leftOut)));
    // The label's text has changed in length, so the bar places its tools again.
    ToolBar->Layout();
}

void LeechPanel::ResetStatus()
{
    // Does not look at the playlist, so the text can say that nothing was found while streams are
    // still listed.
    SetStatusText(Looking ? LookingText : NoStreamsText);
}

wxString LeechPanel::GetStatusText() const
{
    return StatusLabel != nullptr ? StatusLabel->GetText() : wxString();
}

void LeechPanel::SetStatusText(const wxString& text)
{
    if (StatusLabel == nullptr)
        return;
    StatusLabel->SetText(text);
    StatusLabel->Refresh();
}

void LeechPanel::OnUpdatePlaylist(int playlistId)
{
    // The song view keeps the check column's header picture in step with
    // its boxes when it refills.
    if (playlistId == WebPlaylistId && Songs != nullptr)
        Songs->RefreshList();
}

void LeechPanel::OnUpdatePlaylistItem(int playlistId, int index)
{
    if (playlistId == WebPlaylistId && Songs != nullptr)
        Songs->RefreshEntry(index);
}

void LeechPanel::OnAddLinksCommand(wxCommandEvent&)
{
    OnAddLinks();
}

void LeechPanel::OnAddLinks()
{
    PlaylistManager* playlists = PlaylistService();
    if (playlists == nullptr || Songs == nullptr)
        return;
    std::vector<std::pair<int, int>> pairs;
    Controls::ListViewControl* list = Songs->GetList();
    Services::Playlist* web = playlists->GetPlaylist(WebPlaylistId);
    // Without a list view there are no rows, so the loop is skipped and the user is told that
    // nothing was checked.
    const long rows = list != nullptr ? list->GetItemCount() : 0;
    for (long row = 0; web != nullptr && row < rows; ++row) {
        if (!list->IsItemChecked(row))
            continue;
        // Rows of the view and entries of the playlist are numbered separately, so the row is
        // translated first. A row that maps to no current entry is passed over.
        const int entry = Songs->GetRows().EntryOfRow(row);
        if (entry < 0 || entry >= web->GetItemCount())
            continue;
        Services::PlaylistItem& item = web->GetEntries()[static_cast<size_t>(entry)];
        // The ids are stored as text; wcstol gives 0 for blank or non-numeric text, so such an
        // entry is still added to the pairs, with 0.
        const int song = static_cast<int>(std::wcstol(item.GetMeta(Services::PlaylistViewColumn::SONG_ID).c_str(), nullptr, 10));
        const int skin = static_cast<int>(std::wcstol(item.GetMeta(Services::PlaylistViewColumn::SKIN_ID).c_str(), nullptr, 10));
        pairs.emplace_back(song, skin);
    }
    if (pairs.empty()) {
        ModalBox::Show(this, "No Music Streams were checked.", "Sonvia Info", wxOK | wxICON_INFORMATION);
        return;
    }
    int chosen = 0;
    // Cancelling the chooser leaves the library untouched; the checked rows are gathered before it
    // opens.
    if (!PlaylistChooser::Choose(this, chosen))
        return;
    playlists->AddSongs(chosen, pairs);
}

}  // namespace Sonvia::UI::Panels
