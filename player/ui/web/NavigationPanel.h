#pragma once

#include "BrowserPanel.h"

#include "api/IEventHandler.h"
#include "api/INavigateable.h"

#include <wx/string.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class wxSplitterWindow;

namespace Sonvia::UI::Controls {
class PictureControlEx;
class TextControl;
}  // namespace Sonvia::UI::Controls

namespace Sonvia::Services {
class PlaylistEventArgs;
}

namespace Sonvia::UI::Panels {

class LeechPanel;
class OnlineFoldersPanel;

// The web browser of the home and navigation tasks: a browser panel with a
// tool bar and address field, the online folders at its left and the music
// found on the page below it. It keeps the address field, the site icon,
// the load indication and both panes in step with the page, plays the media
// links the filter hands it through the found-music pane, reads the online
// service's media list ("media.xml": scripts, photo hosts, plug-in offers)
// and gives the task bar back and forward steps. GUI thread only.
class NavigationPanel : public BrowserPanel, public API::INavigateable {
public:
    enum Command {
        HomeToolId = 0,
        BookmarksToolId = 1,
        ExportFavouritesId = 3,
        RefreshToolId = 4,
        StopToolId = 5,
        AddBookmarkToolId = 6,
        AddressFieldId = 8,
        AddressEnterId = 9,
        MusicButtonId = 11,
        ToggleLxnId = 12,
    };

    NavigationPanel(wxWindow* parent, const std::wstring& startUrl);
    ~NavigationPanel() override;

    // Set by the creating task before Initialize.
    void SetBookmarksToolEnabled(bool enabled) { m_bookmarksToolEnabled = enabled; }

    void Initialize() override;
    void Close() override;
    wxWindow* GetBrowserParent() override;
    void Activate() override;
    void Deactivate() override;
    bool HandleMediaLink(const std::wstring& url) override;
    bool IsMediaHost(const std::wstring& host) override;

    // IBrowserSite
    bool IsNavigationSite() override { return true; }
    bool BeforeNavigate(std::wstring& url) override;
    void OnNavigationEnded(const std::wstring& title, const std::wstring& url) override;
    bool OnLoadFailed(const std::wstring& url) override;
    void OnLoadStarted() override;
    void OnLoadCompleted() override;
    void OnCanGoBackChanged(bool canGoBack) override;
    void OnCanGoForwardChanged(bool canGoForward) override;

    // INavigateable
    bool CanGoBack() override;
    bool CanGoForward() override;
    void GoBack() override;
    void GoForward() override;

    // The address typed in front of what the web view loads.
    static std::wstring AddressToLoad(const std::wstring& typed);
    // Reads a media list file (nothing changes when it is not one).
    void ReadMediaList(const std::wstring& path);
    // True while the media list is still on its way (fetched or read).
    bool IsMediaListComing() const;
    // Far beyond any media list: a longer answer is something else.
    static constexpr size_t MaxMediaListBytes = 1u << 20;
    void OnViewOnlinePlaylist(const Services::PlaylistEventArgs& args);

    LeechPanel* GetFoundMusicPane() const { return m_foundMusicPane; }
    OnlineFoldersPanel* GetFoldersPane() const { return m_foldersPane; }
    Controls::TextControl* GetAddressField() const { return m_addressField; }
    Controls::PictureControlEx* GetMusicButton() const { return m_musicButton; }
    wxSplitterWindow* GetInnerSplitter() const { return m_innerSplitter; }
    wxSplitterWindow* GetOuterSplitter() const { return m_outerSplitter; }
    bool IsMusicShown() const;
    bool AreBookmarksShown() const;
    int GetMusicSash() const { return m_musicSash; }
    bool IsLoadIndicated() const { return m_loading; }
    const std::vector<std::wstring>& GetMediaHosts() const { return m_mediaHosts; }
    const std::wstring& GetVideoScript() const { return m_videoScript; }
    const std::wstring& GetBookmarkScript() const { return m_bookmarkScript; }

    void ShowMusic(bool show);
    void ShowBookmarks(bool show);

    SONVIA_RESERVED_SLOTS

private:
    class Engine_StateChangeHandler : public API::IEventHandler {
    public:
        int Invoke(API::IBase*, API::IEventArgs*) override { return 0; }
        SONVIA_RESERVED_SLOTS
        NavigationPanel* mOwner = nullptr;
    };
    class Engine_SourceChangeHandler : public API::IEventHandler {
    public:
        int Invoke(API::IBase*, API::IEventArgs*) override { return 0; }
        SONVIA_RESERVED_SLOTS
        NavigationPanel* mOwner = nullptr;
    };
    class PlaylistManager_ViewOnlinePlaylistHandler : public API::IEventHandler {
    public:
        int Invoke(API::IBase*, API::IEventArgs* args) override;
        SONVIA_RESERVED_SLOTS
        NavigationPanel* mOwner = nullptr;
    };
    class PlaylistManager_UpdatePlaylistHandler : public API::IEventHandler {
    public:
        int Invoke(API::IBase*, API::IEventArgs*) override { return 0; }
        SONVIA_RESERVED_SLOTS
        NavigationPanel* mOwner = nullptr;
    };

    void UpdateAddressField(const std::wstring& url);
    void UpdatePageIcon();
    // On the panel's media thread: online, the service's media list
    // ("MediaXmlUrl") into "media.xml" of the temporary folder (none is left
    // when that fails); offline, the copy of an earlier run. Read on the GUI
    // thread once it is in; Close ends the download.
    void LoadMediaList();
    void EndLoadStatus();
    void ScanPage(const std::vector<std::wstring>& links);
    void UpdateMusicButton();
    void SetBookmarksImages(bool open);
    std::wstring SiteAddress() const;

    void OnHomeTool(wxCommandEvent& event);
    void OnBookmarksTool(wxCommandEvent& event);
    void OnExportFavourites(wxCommandEvent& event);
    void OnRefreshTool(wxCommandEvent& event);
    void OnStopTool(wxCommandEvent& event);
    void OnAddBookmarkTool(wxCommandEvent& event);
    void OnAddressEnter(wxCommandEvent& event);
    void OnMusicButton(wxCommandEvent& event);
    void OnToggleLxn(wxCommandEvent& event);

    Controls::TextControl* m_addressField = nullptr;
    LeechPanel* m_foundMusicPane = nullptr;
    Controls::PictureControlEx* m_musicButton = nullptr;
    OnlineFoldersPanel* m_foldersPane = nullptr;
    wxSplitterWindow* m_outerSplitter = nullptr;
    wxSplitterWindow* m_innerSplitter = nullptr;
    bool m_historyNavigation = false;
    int m_statusIndex = -1;
    int m_foldersSash = 100;
    int m_musicSash = -160;
    bool m_loading = false;
    bool m_samePage = false;
    bool m_bookmarksToolEnabled = false;
    std::vector<std::wstring> m_mediaHosts;
    std::wstring m_videoScript;
    std::wstring m_bookmarkScript;
    Engine_StateChangeHandler m_stateChangeHandler;
    Engine_SourceChangeHandler m_sourceChangeHandler;
    PlaylistManager_ViewOnlinePlaylistHandler m_viewOnlinePlaylistHandler;
    PlaylistManager_UpdatePlaylistHandler m_updatePlaylistHandler;
    bool m_subscribed = false;
    std::unique_ptr<ViewWorker> m_mediaFetcher;

    wxDECLARE_EVENT_TABLE();
};

}  // namespace Sonvia::UI::Panels
