#pragma once

#include "BasePanel.h"

#include "api/IEventHandler.h"
#include "metadata/MetaMap.h"

#include <wx/arrstr.h>
#include <wx/string.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace Sonvia::Helpers {
class ScopedStatus;
}

namespace Sonvia::UI::Controls {
class LabelControl;
}

namespace Sonvia::UI::Panels {

class SongView;
class ViewWorker;

// The music streams found on the page the browser shows: each becomes a
// song of the library and an entry of the web playlist (-3), which the panel
// lists with check boxes, plays, and adds to the library or a playlist; at
// most MaxFoundStreams of one page, the rest told as left out. The
// navigation panel hands it the page's stream links and the one stream the
// user clicked. GUI thread only; playlist files named on a page are fetched
// and read on a thread of the panel's own (a newer page's scan stops an
// older one), one the user clicked on the playlist manager's list-import
// thread, and what they hold comes in afterwards.
class LeechPanel : public BasePanel {
public:
    static constexpr int WebPlaylistId = -3;
    static constexpr int AddLinksId = 50;
    static constexpr int StatusLabelId = 52;
    // A page's streams are a handful, some hundreds at most: a list it links
    // may name a hundred thousand, which are not the page's to list.
    static constexpr size_t MaxFoundStreams = 500;
    // The streams that go into the web playlist at one turn of the event
    // loop: a handful of milliseconds each, so that the window never waits
    // for a whole page.
    static constexpr size_t StreamsPerTurn = 50;

    explicit LeechPanel(wxWindow* parent);
    ~LeechPanel() override;

    void Initialize() override;
    void Close() override;

    // Rebuilds the web playlist from the page's stream links unless they are
    // the ones it was built from (and no rescan was asked); true when rebuilt
    // (once the playlist files the page names are in, when it names any).
    bool SetStreams(const wxString& pageAddress, const wxArrayString& streams);
    // Plays the stream through the web playlist (adding it when it is not
    // there); a playlist file plays its first entry once it is in, unless the
    // user chose something else to play meanwhile, and what kept it from
    // coming in is told.
    bool PlayStream(const wxString& address);
    // Empties the web playlist for a stream of another page: what the older
    // page's scan would still bring in is dropped.
    void EmptyFound();
    // A page's playlist files are being fetched, or its streams are still
    // going into the web playlist.
    bool IsScanning() const;
    void UpdateStatus();
    void ResetStatus();
    void SetPageAddress(const wxString& address) { PageAddress = address; }
    const wxString& GetPageAddress() const { return PageAddress; }
    void RequestRescan() { Rescan = true; }
    // The first stream found plays once the page's streams are in, unless the
    // user chose something else to play meanwhile.
    void SetPlayFirstFound(bool on);
    bool IsPlayFirstFound() const { return PlayFirst; }
    wxString GetStreamTitle(const wxString& address);
    wxString GetStatusText() const;

    void OnUpdatePlaylist(int playlistId);
    void OnUpdatePlaylistItem(int playlistId, int index);
    void OnAddLinks();

    SongView* GetSongView() const { return Songs; }
    const std::vector<std::wstring>& GetStreamList() const { return Streams; }

    SONVIA_RESERVED_SLOTS

private:
    class PlaylistManager_UpdatePlaylistHandler : public API::IEventHandler {
    public:
        explicit PlaylistManager_UpdatePlaylistHandler(LeechPanel* owner) : mOwner(owner) {}
        int Invoke(API::IBase*, API::IEventArgs* args) override;
        SONVIA_RESERVED_SLOTS

    private:
        LeechPanel* mOwner;
    };
    class PlaylistManager_UpdatePlaylistItemHandler : public API::IEventHandler {
    public:
        explicit PlaylistManager_UpdatePlaylistItemHandler(LeechPanel* owner) : mOwner(owner) {}
        int Invoke(API::IBase*, API::IEventArgs* args) override;
        SONVIA_RESERVED_SLOTS

    private:
        LeechPanel* mOwner;
    };

    // The web playlist rebuilt from a page's addresses; lists[i] holds the
    // entries of the playlist file at given[i] (no more than the page had
    // room for), and beyond how many more the lists held, not read.
    void FillFound(const std::vector<std::wstring>& given, const std::wstring& page,
                   std::vector<std::vector<API::MetaMap>>& lists, size_t beyond);
    // Fills the web playlist with records from `from` on, StreamsPerTurn at
    // a time (emptying it first at the start).
    void FillInTurns(std::shared_ptr<std::vector<API::MetaMap>> records, size_t from, size_t leftOut);
    // The rest of PlayStream, for a stream's address and the user's choice
    // to play it.
    void PlayFound(std::wstring location, unsigned choice);
    // Ends the page scan under way; what it found is dropped.
    void StopScan();
    bool IsPlaylistAddress(const std::wstring& address);
    void PlayFirstEntry();
    // The status for the web playlist's entries, with those a page offered
    // beyond them; while the page's lists are still coming in and none is
    // there, that they are.
    void ShowCount(size_t leftOut);
    void SetStatusText(const wxString& text);
    void OnAddLinksCommand(wxCommandEvent& event);

    std::vector<std::wstring> Streams;
    wxString PageAddress;
    bool Rescan = false;
    bool PlayFirst = false;
    unsigned PlayFirstChoice = 0;
    // The page's lists are coming in (a scan of an older page may still end).
    bool Looking = false;
    // The page's streams are going in over more turns (FillInTurns).
    bool Filling = false;
    bool Subscribed = false;
    SongView* Songs = nullptr;
    Controls::LabelControl* StatusLabel = nullptr;
    PlaylistManager_UpdatePlaylistHandler UpdatePlaylistHandler;
    PlaylistManager_UpdatePlaylistItemHandler UpdatePlaylistItemHandler;
    // The page scan: its thread, the stop flag of the scan under way, and
    // the number of the newest one (an older one's end is dropped).
    std::unique_ptr<ViewWorker> Scanner;
    std::shared_ptr<std::atomic<bool>> ScanStop;
    unsigned ScanNumber = 0;
    // "Retrieving music streams..." while a scan runs.
    std::unique_ptr<Helpers::ScopedStatus> ScanStatus;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace Sonvia::UI::Panels
