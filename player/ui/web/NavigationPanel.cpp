/*
 * Runs the browser panel with its tool bar, address field, bookmarks pane and the pane of music
 * found on a page. A navigation goes through BeforeNavigate, OnLoadStarted and OnLoadCompleted;
 * the last asks the page for its media links, and ScanPage hands them to the music pane. Two flags
 * steer this path: m_samePage skips the scan when the page stays, and m_historyNavigation keeps
 * the music pane from opening after a step back or forward. A media list fetched in the background
 * supplies page scripts, media hosts and plug-in data. Initialize must run before the panel is
 * used, and Close undoes its subscriptions.
 */
#include "NavigationPanel.h"

#include "BrowserControl.h"
#include "CustomToolBar.h"
#include "FileSystemPath.h"
#include "LabelControl.h"
#include "LeechPanel.h"
#include "OnlineFoldersPanel.h"
#include "PictureControlEx.h"
#include "TextControl.h"
#include "UIResources.h"
#include "ViewWorker.h"

#include "LocalPageAddress.h"

#include "OnlineSettings.h"
#include "PluginManager.h"
#include "RSSChannel.h"
#include "RSSSerializer.h"
#include "WebClient.h"
#include "api/IBrowserTask.h"
#include "core/CoreImp.h"
#include "engine/Engine.h"
#include "gui/WindowHelpers.h"
#include "helpers/AsciiCase.h"
#include "helpers/LogText.h"
#include "helpers/Utf8Text.h"
#include "helpers/WebFileFetch.h"
#include "manager/PlaylistManager.h"
#include "model/Playlist.h"
#include "model/PlaylistEventArgs.h"
#include "model/PlaylistViewColumn.h"
#include "serialization/SerializationHelper.h"
#include "services/ConfigurationManagerImpl.h"
#include "services/LogManager.h"
#include "services/PathManager.h"
#include "services/StatusManager.h"
#include "services/TaskManager.h"

#include <tinyxml.h>

#include <wx/colour.h>
#include <wx/filefn.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/weakref.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>

namespace Sonvia::UI::Panels {

using Services::PlaylistManager;

namespace {

constexpr int WebPlaylistId = -3;

// Gives an empty string when there is no configuration, so callers need to check just the text.
std::wstring AppSetting(const std::wstring& key)
{
    Services::ConfigurationManagerImpl* configuration = CoreImp::Get().GetConfiguration();
    return configuration != nullptr ? configuration->GetConfiguration().GetSection(L"appSettings")->Get(key)
                                    : std::wstring();
}

// A missing manager or playlist counts as an empty one, which hides the music button in
// UpdateMusicButton.
int WebPlaylistCount()
{
    PlaylistManager* playlists = CoreImp::Get().GetPlaylistManager();
    Services::Playlist* web = playlists != nullptr ? playlists->GetPlaylist(WebPlaylistId) : nullptr;
    return web != nullptr ? web->GetItemCount() : 0;
}

// An absent element and one without text both give an empty string, so the media list may leave
// out what it does not need.
std::wstring TextOf(const TiXmlElement* element)
{
    const char* text = element != nullptr ? element->GetText() : nullptr;
    return text != nullptr ? Helpers::FromUtf8(text) : std::wstring();
}

std::wstring AttributeOf(const TiXmlElement* element, const char* name)
{
    const char* value = element->Attribute(name);
    return value != nullptr ? Helpers::FromUtf8(value) : std::wstring();
}

// The scheme the address starts with ("" when it has none): letters first,
// then letters, digits, "+", "-" or ".", up to ":".
std::wstring SchemeOf(const std::wstring& text)
{
    const size_t colon = text.find(L':');
    if (colon == std::wstring::npos || colon == 0)
        return std::wstring();
    const wchar_t first = text[0];
    if (!((first >= L'a' && first <= L'z') || (first >= L'A' && first <= L'Z')))
        return std::wstring();
    for (size_t i = 1; i < colon; ++i) {
        const wchar_t c = text[i];
        const bool ok = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
                        c == L'+' || c == L'-' || c == L'.';
        if (!ok)
            return std::wstring();
    }
    return text.substr(0, colon);
}

}  // namespace

int NavigationPanel::PlaylistManager_ViewOnlinePlaylistHandler::Invoke(API::IBase*, API::IEventArgs* args)
{
    // Arguments of another type are ignored, as is an event that comes before Initialize has set
    // the owner.
    if (auto* playlist = dynamic_cast<Services::PlaylistEventArgs*>(args); playlist != nullptr && mOwner != nullptr)
        mOwner->OnViewOnlinePlaylist(*playlist);
    return 0;
}

wxBEGIN_EVENT_TABLE(NavigationPanel, BrowserPanel)
    EVT_MENU(NavigationPanel::HomeToolId, NavigationPanel::OnHomeTool)
    EVT_MENU(NavigationPanel::BookmarksToolId, NavigationPanel::OnBookmarksTool)
    EVT_MENU(NavigationPanel::ExportFavouritesId, NavigationPanel::OnExportFavourites)
    EVT_MENU(NavigationPanel::RefreshToolId, NavigationPanel::OnRefreshTool)
    EVT_MENU(NavigationPanel::StopToolId, NavigationPanel::OnStopTool)
    EVT_MENU(NavigationPanel::AddBookmarkToolId, NavigationPanel::OnAddBookmarkTool)
    EVT_TEXT_ENTER(NavigationPanel::AddressFieldId, NavigationPanel::OnAddressEnter)
    EVT_MENU(NavigationPanel::AddressEnterId, NavigationPanel::OnAddressEnter)
    EVT_BUTTON(NavigationPanel::MusicButtonId, NavigationPanel::OnMusicButton)
    EVT_MENU(NavigationPanel::ToggleLxnId, NavigationPanel::OnToggleLxn)
wxEND_EVENT_TABLE()

NavigationPanel::NavigationPanel(wxWindow* parent, const std::wstring& startUrl)
    : BrowserPanel(parent, startUrl), m_mediaFetcher(std::make_unique<ViewWorker>(L"media list"))
{
    ShowToolBar(true);
    ToolBar->SetToolTextPosition(512);
    m_addressField = new Controls::TextControl(ToolBar, AddressFieldId);
    m_musicButton = new Controls::PictureControlEx(this, MusicButtonId, 0);
    // The splitters are nested: the outer one holds the bookmarks pane on the left and the inner
    // splitter on the right, and the inner one holds the web view above the music pane. Hiding one
    // pane therefore leaves the other where it is.
    m_outerSplitter = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNO_BORDER, "splitter");
    m_innerSplitter = new wxSplitterWindow(m_outerSplitter, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                           wxNO_BORDER | wxSP_LIVE_UPDATE, "splitter");
    m_foundMusicPane = new LeechPanel(m_innerSplitter);
    m_foldersPane = new OnlineFoldersPanel(m_outerSplitter);
    m_foldersPane->SetOwner(this);
    Helpers::SetWindowStyleBit(m_addressField, wxNO_BORDER, true);
    Helpers::SetWindowStyleBit(m_addressField, wxTE_NOHIDESEL, true);
    Helpers::SetWindowStyleBit(m_addressField, wxTE_PROCESS_ENTER, true);
}

NavigationPanel::~NavigationPanel()
{
    // Close clears the flag, so a panel that was closed in the ordinary way is not closed a second
    // time here.
    if (m_subscribed)
        Close();
}

wxWindow* NavigationPanel::GetBrowserParent()
{
    return m_innerSplitter;
}

void NavigationPanel::Initialize()
{
    const UIResources& look = UIResources::Get();
    BrowserPanel::Initialize();
    m_browser->SetPanelFlag(false);
    m_foundMusicPane->Initialize();
    m_foldersPane->Initialize();

    m_foundMusicPane->SetMinSize(wxSize(-1, 150));
    m_foldersPane->SetMinSize(wxSize(150, -1));
    m_addressField->SetMinSize(wxSize(-1, 20));

    const wxBrush& barBrush = look.GetBrush(L"web_bar.png");
    ToolBar->SetBarBrush(barBrush);
    // A brush without a height leaves the tool bar at the size it has; a zero would fold it away.
    if (const int height = UIResources::BrushHeight(barBrush); height > 0) {
        ToolBar->SetSize(wxSize(ToolBar->GetSize().GetWidth(), height));
        ToolBar->SetMinSize(wxSize(-1, height));
    }
    m_browser->SetPaneFlag(true);

    ToolBar->AddSpacer(5);
    ToolBar->AddTool(BookmarksToolId, wxEmptyString, look.GetBitmap(L"organize_close.png"));
    ToolBar->AddSpacer(5);
    ToolBar->AddTool(HomeToolId, wxEmptyString, look.GetBitmap(L"home.png"));
    ToolBar->AddSpacer(5);
    ToolBar->AddTool(RefreshToolId, wxEmptyString, look.GetBitmap(L"refresh.png"));
    ToolBar->AddSpacer(5);
    ToolBar->AddTool(StopToolId, wxEmptyString, look.GetBitmap(L"stop.png"));
    ToolBar->AddSpacer(5);
    ToolBar->AddTool(AddBookmarkToolId, wxEmptyString, look.GetBitmap(L"add.png"));
    ToolBar->AddSpacer(10);
    ToolBar->AddControl(m_addressField, 8192, wxALIGN_CENTER_VERTICAL);
    ToolBar->AddSpacer(20);
    ToolBar->AddSpacer(12);
    const std::pair<int, const wchar_t*> hovers[] = {{BookmarksToolId, L"organize_close_p.png"},
                                                     {HomeToolId, L"home_p.png"},
                                                     {RefreshToolId, L"refresh_p.png"},
                                                     {StopToolId, L"stop_p.png"},
                                                     {AddBookmarkToolId, L"add_p.png"}};
    for (const auto& [id, name] : hovers) {
        // The cast gives null for a missing tool or one of another kind, which then goes without a
        // hover picture.
        if (auto* tool = dynamic_cast<Controls::PictureControlEx*>(ToolBar->GetTool(id)))
            tool->SetHoverBitmap(look.GetBitmap(name));
    }

    // The fillers take the bar's brush, so that the strip around the music button looks like a
    // continuation of the tool bar even while the button is hidden.
    auto* fillerLeft = new Controls::LabelControl(this, wxID_ANY, 0);
    fillerLeft->SetBackgroundBrush(ToolBar->GetBarBrush());
    auto* fillerRight = new Controls::LabelControl(this, wxID_ANY, 0);
    fillerRight->SetBackgroundBrush(ToolBar->GetBarBrush());
    fillerRight->SetMinSize(wxSize(10, -1));
    m_musicButton->SetToolTip("Show Music on This Page");
    m_musicButton->SetBitmap(look.GetBitmap(L"music_find.png"));
    m_musicButton->SetHoverBitmap(look.GetBitmap(L"music_find_p.png"));
    m_musicButton->SetDisabledBitmap(look.GetBitmap(L"music_find_d.png"));
    m_musicButton->SetBackgroundColour(ToolBar->GetBackgroundColour());
    m_musicButton->Refresh();
    ToolBar->SetToolTip(HomeToolId, "Show SONVIA Home Page");
    ToolBar->SetToolTip(RefreshToolId, "Refresh Page");
    ToolBar->SetToolTip(StopToolId, "Stop Loading Page");
    ToolBar->SetToolTip(AddBookmarkToolId, "Add Page to Bookmarks");
    ToolBar->SetToolTip(BookmarksToolId, "Show Bookmarks");

    // The web view lives in the inner splitter, not in the panel's sizer.
    wxSizer* sizer = GetSizer();
    if (sizer == nullptr) {
        sizer = new wxBoxSizer(wxVERTICAL);
        SetSizer(sizer);
    }
    // The view has to leave the panel's sizer before the splitter manages it, or both would set
    // its size.
    sizer->Detach(m_browser);
    if (m_browser->GetParent() != m_innerSplitter)
        m_browser->Reparent(m_innerSplitter);

    const wxColour black = wxTheColourDatabase->Find("Black");
    m_innerSplitter->SetBackgroundColour(black);
    // Both splitters start out split, with both panes in place; ShowMusic(false) and
    // ShowBookmarks(false) below take the panes out again and keep their sash positions for the
    // first time they are shown.
    m_innerSplitter->SplitHorizontally(m_browser, m_foundMusicPane);
    m_innerSplitter->SetMinimumPaneSize(1);
    m_outerSplitter->SetBackgroundColour(black);
    m_outerSplitter->SplitVertically(m_foldersPane, m_innerSplitter);
    m_outerSplitter->SetMinimumPaneSize(1);

    auto* rowOne = new wxBoxSizer(wxHORIZONTAL);
    rowOne->Add(ToolBar, 1, wxEXPAND);
    auto* musicBox = new wxBoxSizer(wxHORIZONTAL);
    musicBox->SetMinSize(wxSize(110, -1));
    musicBox->Add(fillerLeft, 1, wxEXPAND);
    musicBox->Add(m_musicButton, 0, wxEXPAND);
    musicBox->Add(fillerRight, 0, wxEXPAND);
    rowOne->Add(musicBox, 0, wxEXPAND);
    auto* rowTwo = new wxBoxSizer(wxHORIZONTAL);
    rowTwo->Add(m_outerSplitter, 1, wxEXPAND);
    sizer->Add(rowOne, 0, wxEXPAND);
    sizer->Add(rowTwo, 1, wxEXPAND);

    // Has to follow the two splits, since a sash can be placed only in a split window, and precede
    // the hiding calls, which read the position back.
    m_outerSplitter->SetSashPosition(m_foldersSash);
    m_innerSplitter->SetSashPosition(m_musicSash);

    m_addressField->SetTextColour(*wxBLACK);
    m_addressField->SetBackgroundColour(*wxWHITE);
    ToolBar->EnableTool(BookmarksToolId, m_bookmarksToolEnabled);
    m_musicButton->Hide();

    ShowMusic(false);
    ShowBookmarks(false);
    Layout();
    // Cleared so that the first page scanned may open the music pane.
    m_historyNavigation = false;

    LoadMediaList();

    // The owners are set before the handlers are subscribed, so that the first event already finds
    // its panel.
    m_stateChangeHandler.mOwner = this;
    m_sourceChangeHandler.mOwner = this;
    m_viewOnlinePlaylistHandler.mOwner = this;
    m_updatePlaylistHandler.mOwner = this;
    // The flag keeps a second Initialize from subscribing the same handlers twice.
    if (!m_subscribed) {
        if (Services::Engine* engine = CoreImp::Get().GetEngine()) {
            engine->StateChange.Subscribe(&m_stateChangeHandler);
            engine->SourceAdded.Subscribe(&m_sourceChangeHandler);
            engine->SourceUpdated.Subscribe(&m_sourceChangeHandler);
        }
        if (PlaylistManager* playlists = CoreImp::Get().GetPlaylistManager()) {
            playlists->ViewOnlinePlaylist.Subscribe(&m_viewOnlinePlaylistHandler);
            playlists->UpdatePlaylist.Subscribe(&m_updatePlaylistHandler);
        }
        m_subscribed = true;
    }
    m_addressField->SetValue(SiteAddress());
}

void NavigationPanel::Close()
{
    // The fetch is stopped first, because its task holds this panel and would read the list into
    // it.
    m_mediaFetcher->Stop();
    BrowserPanel::Close();
    if (m_foundMusicPane != nullptr)
        m_foundMusicPane->Close();
    if (m_subscribed) {
        // The handlers are members of this panel: left subscribed, they would be called after its
        // end. The services are asked for again, since either may be gone by now.
        if (Services::Engine* engine = CoreImp::Get().GetEngine()) {
            engine->StateChange.Unsubscribe(&m_stateChangeHandler);
            engine->SourceAdded.Unsubscribe(&m_sourceChangeHandler);
            engine->SourceUpdated.Unsubscribe(&m_sourceChangeHandler);
        }
        if (PlaylistManager* playlists = CoreImp::Get().GetPlaylistManager()) {
            playlists->ViewOnlinePlaylist.Unsubscribe(&m_viewOnlinePlaylistHandler);
            playlists->UpdatePlaylist.Unsubscribe(&m_updatePlaylistHandler);
        }
    }
    m_subscribed = false;
}

std::wstring NavigationPanel::SiteAddress() const
{
    return L"https://www." + Net::OnlineSettings::Get(Net::OnlineSettings::ServiceDomain);
}

void NavigationPanel::EndLoadStatus()
{
    // An index of -1 means that no status is pushed. Refused, finished, failed and deactivated
    // loads all end up here, so a second call for one load must not end the progress of something
    // else.
    if (m_statusIndex == -1)
        return;
    if (Services::StatusManager* status = CoreImp::Get().GetStatusManager()) {
        status->EndProgress(nullptr);
        status->ClearStatus(m_statusIndex);
    }
    m_statusIndex = -1;
    m_loading = false;
}

// Starts the fetch and returns at once. The task's work replaces the file in the temporary folder
// and its done step reads it, with the shared fetched flag telling the one how the other ended.
// Until then the scripts are empty and there are no media hosts, and the methods that use them do
// nothing for it.
void NavigationPanel::LoadMediaList()
{
    Services::PathManager* paths = CoreImp::Get().GetPathManager();
    if (paths == nullptr)
        return;
    const std::wstring folder = paths->GetTempFolder();
    const std::wstring path = folder + paths->GetSeparator() + L"media.xml";
    const std::wstring url = AppSetting(L"MediaXmlUrl");
    std::shared_ptr<const std::atomic<bool>> stop = m_mediaFetcher->GetStopFlag();
    // The service may accept and never answer: the panel goes on meanwhile,
    // and the list is read once it is in.
    auto fetched = std::make_shared<bool>(true);
    m_mediaFetcher->Start([this, folder, path, url, stop, fetched] {
        ViewWorker::Task task;
        task.work = [folder, path, url, stop, fetched] {
            Net::WebClient probe(true);
            probe.SetAbortFlag(stop.get());
            if (!probe.IsOnline())
                return;  // the copy of an earlier run
            // The old copy goes before the download, so once the machine is online a failed fetch
            // leaves no list behind, not an outdated one.
            std::remove(sonvia::PathBytes(path).c_str());
            const Helpers::WebFileFetch::Kind mediaList{L"media list", L"media list", L"media", L"Navigation",
                                                        MaxMediaListBytes};
            Helpers::WebFileFetch download(mediaList, Net::WebClient::FileTransfer(), folder);
            *fetched = !url.empty() && download.Run(url, L"xml", stop.get()) && download.MoveTo(path);
        };
        task.done = [this, path, fetched] {
            if (*fetched)
                ReadMediaList(path);
        };
        return task;
    });
}

bool NavigationPanel::IsMediaListComing() const
{
    return m_mediaFetcher->IsBusy();
}

void NavigationPanel::ReadMediaList(const std::wstring& path)
{
    // The bytes are read in a block of their own, so the file is closed again before the parsing
    // starts. A file that cannot be opened is passed over without a message, as after a first
    // start offline.
    std::string bytes;
    {
        std::ifstream in(sonvia::PathBytes(path), std::ios::binary);
        if (!in.is_open())
            return;
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    TiXmlDocument document;
    document.Parse(bytes.c_str(), nullptr, TIXML_ENCODING_UTF8);
    const TiXmlElement* root = document.RootElement();
    // Checked before anything is assigned, so a broken file, or one with another root element,
    // leaves the scripts and hosts as they were.
    if (document.Error() || root == nullptr || std::string(root->Value()) != "Media") {
        Services::LogManager::GetInstance()->LogError(L"Navigation: the media list " + Helpers::LogQuoted(path) +
                                                      L" is not one.");
        return;
    }
    m_videoScript = TextOf(root->FirstChildElement("Video"));
    m_bookmarkScript = TextOf(root->FirstChildElement("Bookmark"));
    // The hosts are replaced, not added to, so reading a list twice does not double them.
    m_mediaHosts.clear();
    if (const TiXmlElement* photo = root->FirstChildElement("Photo")) {
        for (const TiXmlElement* host = photo->FirstChildElement(); host != nullptr; host = host->NextSiblingElement())
            m_mediaHosts.push_back(TextOf(host));
    }
    auto* plugins = CoreImp::Get().GetPluginManager();
    if (const TiXmlElement* allowed = root->FirstChildElement("Plugins_Whitelist"); allowed != nullptr && plugins) {
        for (const TiXmlElement* site = allowed->FirstChildElement(); site != nullptr; site = site->NextSiblingElement())
            plugins->AddAllowedSite(TextOf(site));
    }
    if (const TiXmlElement* offers = root->FirstChildElement("Plugins"); offers != nullptr && plugins) {
        for (const TiXmlElement* offer = offers->FirstChildElement(); offer != nullptr;
             offer = offer->NextSiblingElement()) {
            const int index = plugins->FindPlugin(TextOf(offer));
            // An offer for a plug-in that the manager does not know is skipped.
            if (index != -1)
                plugins->SetPluginUpdateInfo(index, AttributeOf(offer, "url"), AttributeOf(offer, "version"),
                                             AttributeOf(offer, "appversion"));
        }
    }
}

// Decides whether an address may load and prepares the panel for it. The base class has the say
// and may change the address, which is why the field is updated from it afterwards. On a refusal
// the load status is taken back and the panes stay as they are; otherwise a real change of page
// hides the music of the old one.
bool NavigationPanel::BeforeNavigate(std::wstring& url)
{
    // A new address ends the forward steps of the task history, as in any browser; a step back or
    // forward must keep them.
    if (!m_historyNavigation) {
        if (Services::TaskManager* tasks = CoreImp::Get().GetTaskManager())
            tasks->ClearForward();
    }
    // Taken before the base class sees the address, since it gets a reference and may put another
    // address there.
    const std::wstring scheme = SchemeOf(url);
    const bool allow = BrowserPanel::BeforeNavigate(url);
    UpdateAddressField(url);
    if (!allow) {
        EndLoadStatus();
        return false;
    }
    const std::wstring current = m_browser != nullptr ? m_browser->GetCurrentURL() : std::wstring();
    // A script address such as "JavaScript:play()" runs in the page and replaces nothing, and the
    // current address loaded again is the same page. In both cases the music pane stays open and
    // OnLoadCompleted leaves out the scan.
    m_samePage = current == url || Helpers::AsciiLowered(scheme) == L"javascript";
    if (!m_samePage) {
        m_foundMusicPane->ResetStatus();
        ShowMusic(false);
        ToolBar->Layout();
        Refresh();
        // Leaving the bookmark form is the sign that a bookmark may have been added, so the
        // bookmarks pane loads its page again. Going from one such address to another does not
        // count as leaving.
        if (current.find(L"AddBookmark.external") != std::wstring::npos &&
            url.find(L"AddBookmark.external") == std::wstring::npos)
            m_foldersPane->Reload();
    }
    return true;
}

void NavigationPanel::OnLoadStarted()
{
    // A load already under way keeps its one status entry. One that starts while the panel is off
    // the screen is not marked at all, so OnLoadCompleted passes over it too and its page is not
    // scanned.
    if (!IsShownOnScreen() || m_loading)
        return;
    m_loading = true;
    if (Services::StatusManager* status = CoreImp::Get().GetStatusManager()) {
        status->BeginProgress(nullptr);
        m_statusIndex = status->PushStatus(std::wstring(L" "));
    }
}

void NavigationPanel::OnLoadCompleted()
{
    if (!m_loading)
        return;
    // Clears the loading flag, so a further completion for the same load returns above and does
    // not scan the page again.
    EndLoadStatus();
    if (m_samePage || IsLocalPage() || m_browser == nullptr)
        return;
    // The links come back through a callback, possibly after the panel is gone; the weak reference
    // is empty then, where a plain pointer would dangle.
    wxWeakRef<NavigationPanel> self(this);
    m_browser->GetLinksByExtension(m_mediaExtensions, [self](const std::vector<std::wstring>& links) {
        if (self)
            self->ScanPage(links);
    });
}

void NavigationPanel::ScanPage(const std::vector<std::wstring>& links)
{
    Freeze();
    const wxString page = m_browser->GetCurrentURL();
    m_foundMusicPane->SetPageAddress(page);
    // A page without links leaves the web playlist alone, so what an earlier page offered stays in
    // it and can go on playing.
    if (!links.empty()) {
        wxArrayString streams;
        for (const std::wstring& link : links)
            streams.Add(link);
        m_foundMusicPane->SetStreams(page, streams);
    }
    m_musicButton->Show(!links.empty());
    // After a history step the pane stays closed and the button alone tells of the music. The flag
    // is cleared right after this use, so it does not outlast the step that set it.
    ShowMusic(!links.empty() && !m_historyNavigation);
    m_historyNavigation = false;
    Layout();
    Thaw();
}

void NavigationPanel::OnNavigationEnded(const std::wstring&, const std::wstring& url)
{
    EndLoadStatus();
    UpdateAddressField(url);
    UpdatePageIcon();
    std::wstring scheme;
    // The video script runs on remote pages alone, and not until the media list has brought one;
    // IsRemote fills in the scheme, which is not needed here.
    if (m_browser != nullptr && Services::PathManager::IsRemote(url, scheme) && !m_videoScript.empty())
        m_browser->RunScript(m_videoScript);
}

bool NavigationPanel::OnLoadFailed(const std::wstring& url)
{
    EndLoadStatus();
    return BrowserPanel::OnLoadFailed(url);
}

void NavigationPanel::Activate()
{
    BrowserPanel::Activate();
    // Puts back the sash that Deactivate stored, as the window may have been laid out anew in
    // between. Unsplit, there is no sash to place, and ShowMusic uses the stored position later.
    if (m_innerSplitter->IsSplit())
        m_innerSplitter->SetSashPosition(m_musicSash);
}

void NavigationPanel::Deactivate()
{
    BrowserPanel::Deactivate();
    // A hidden panel must not keep the progress and the status line, which other panels share.
    EndLoadStatus();
    if (m_innerSplitter->IsSplit())
        m_musicSash = m_innerSplitter->GetSashPosition();
}

void NavigationPanel::OnCanGoBackChanged(bool)
{
    if (Services::TaskManager* tasks = CoreImp::Get().GetTaskManager())
        tasks->FireTaskUpdated();
}

void NavigationPanel::OnCanGoForwardChanged(bool)
{
    if (Services::TaskManager* tasks = CoreImp::Get().GetTaskManager())
        tasks->FireTaskUpdated();
}

bool NavigationPanel::CanGoBack()
{
    return m_browser != nullptr && m_browser->CanGoBack();
}

bool NavigationPanel::CanGoForward()
{
    return m_browser != nullptr && m_browser->CanGoForward();
}

// Marks the step before the browser starts on it. BeforeNavigate would otherwise clear the forward
// steps, and ScanPage reads the mark to leave the music pane closed.
void NavigationPanel::GoBack()
{
    // History steps are not filtered: the page they load is another one.
    m_historyNavigation = true;
    m_samePage = false;
    if (m_browser != nullptr)
        m_browser->GoBack();
}

void NavigationPanel::GoForward()
{
    m_historyNavigation = true;
    m_samePage = false;
    if (m_browser != nullptr)
        m_browser->GoForward();
}

void NavigationPanel::UpdateAddressField(const std::wstring& url)
{
    m_addressField->ChangeValue(wxEmptyString);
    const std::wstring domain = Net::OnlineSettings::Get(Net::OnlineSettings::ServiceDomain);
    Services::PathManager* paths = CoreImp::Get().GetPathManager();
    // The program's own pages, as the web view names them ("…/bin/../share"
    // resolved, or their file address).
    const std::wstring dataFolder =
        paths != nullptr && !paths->GetApplicationDataFolder().empty()
            ? paths->GetApplicationDataFolder() + paths->GetSeparator()
            : std::wstring();
    // The domain is tested for being empty because an empty string is found in every address,
    // which would hide them all.
    if ((!domain.empty() && url.find(domain) != std::wstring::npos) ||
        Web::LocalPageAddress::Contains(url, dataFolder)) {
        m_addressField->ChangeValue(SiteAddress());
        return;
    }
    if (!IsLocalPage())
        m_addressField->ChangeValue(url);
}

void NavigationPanel::UpdatePageIcon()
{
    wxWeakRef<NavigationPanel> self(this);
    GetPageIcon([self](const wxImage& icon) {
        if (!self)
            return;
        // A page without a usable icon gets the general page picture, so the icon of the page
        // before does not stay.
        self->m_addressField->SetBitmap(icon.IsOk() ? wxBitmap(icon) : UIResources::Get().GetBitmap(L"page.png"));
    });
}

bool NavigationPanel::IsMusicShown() const
{
    // Both tests are needed: the pane may be marked as shown while the splitter has just one
    // window.
    return m_innerSplitter->IsSplit() && m_foundMusicPane->IsShown();
}

bool NavigationPanel::AreBookmarksShown() const
{
    return m_outerSplitter->IsSplit() && m_foldersPane->IsShown();
}

void NavigationPanel::UpdateMusicButton()
{
    // Goes by the playlist and not by the page, so the button stays while entries of an earlier
    // page are still listed.
    m_musicButton->Show(WebPlaylistCount() > 0);
}

// Does nothing when the pane is already in the wanted state, so the sash, the label and the button
// are left alone then. Hiding stores the sash position before the splitter is unsplit, as it has
// none afterwards; showing splits again at the stored position.
void NavigationPanel::ShowMusic(bool show)
{
    if (IsMusicShown() == show)
        return;
    Freeze();
    if (!show) {
        // A sash at 300 is remembered for the next time; one at 1 or 20 is not, and the last good
        // position stays.
        const int position = m_innerSplitter->GetSashPosition();
        // A pane squeezed to nothing is not the height the user wants back.
        if (position != 20 && position != 1 && m_innerSplitter->IsSplit())
            m_musicSash = position;
        if (m_innerSplitter->IsSplit())
            m_innerSplitter->Unsplit(m_foundMusicPane);
        m_foundMusicPane->Hide();
    } else {
        if (m_innerSplitter->IsSplit())
            m_innerSplitter->Unsplit();
        m_foundMusicPane->Show();
        m_innerSplitter->SplitHorizontally(m_browser, m_foundMusicPane, m_musicSash);
        // Shares a change of the window's height equally between the page and the music pane.
        m_innerSplitter->SetSashGravity(0.5);
    }
    UpdateMusicButton();
    m_musicButton->SetLabel(show ? "Hide Music" : "Show Music");
    m_musicButton->SetToolTip(show ? "Hide Music on This Page" : "Show Music on This Page");
    Layout();
    Thaw();
}

// Showing can fail: when the service is known to be unreachable a message is given and the pane
// stays hidden. Callers must therefore ask AreBookmarksShown for the outcome, as OnBookmarksTool
// does for its pictures.
void NavigationPanel::ShowBookmarks(bool show)
{
    if (AreBookmarksShown() == show)
        return;
    if (!show) {
        ToolBar->SetToolTip(BookmarksToolId, "Show Bookmarks");
        // Read before the unsplit, for the same width when the pane is shown again.
        if (m_outerSplitter->IsSplit())
            m_foldersSash = m_outerSplitter->GetSashPosition();
        if (m_outerSplitter->IsSplit())
            m_outerSplitter->Unsplit(m_foldersPane);
        m_foldersPane->Hide();
        return;
    }
    // Read, never waited for: while the answer is not in, the pane shows and
    // its page waits for it.
    if (GetServiceState() == Net::ServiceReachability::State::Unreachable) {
        if (Services::StatusManager* status = CoreImp::Get().GetStatusManager())
            status->ShowMessage(std::wstring(L"An internet connection was not found"));
        return;
    }
    ToolBar->SetToolTip(BookmarksToolId, "Hide Bookmarks");
    // A splitter that is still split ignores a new split, so it is taken apart first.
    if (m_outerSplitter->IsSplit())
        m_outerSplitter->Unsplit();
    m_foldersPane->Show();
    m_outerSplitter->SplitVertically(m_foldersPane, m_innerSplitter, m_foldersSash);
}

void NavigationPanel::SetBookmarksImages(bool open)
{
    auto* tool = dynamic_cast<Controls::PictureControlEx*>(ToolBar->GetTool(BookmarksToolId));
    if (tool == nullptr)
        return;
    const UIResources& look = UIResources::Get();
    tool->SetBitmap(look.GetBitmap(open ? L"organize_open.png" : L"organize_close.png"));
    tool->SetHoverBitmap(look.GetBitmap(open ? L"organize_open_p.png" : L"organize_close_p.png"));
}

void NavigationPanel::OnBookmarksTool(wxCommandEvent&)
{
    Freeze();
    if (!AreBookmarksShown()) {
        // The page is asked for before the pane shows, so the pane opens on the folders and not on
        // what it held last.
        m_foldersPane->Navigate(AppSetting(L"OnlineFoldersUrl"), true);
        ShowBookmarks(true);
    } else {
        ShowBookmarks(false);
    }
    // Asks for the real state, since ShowBookmarks may have refused to open the pane.
    SetBookmarksImages(AreBookmarksShown());
    ToolBar->Layout();
    Thaw();
}

void NavigationPanel::OnHomeTool(wxCommandEvent&)
{
    Navigate(AppSetting(L"HomeUrl"), true);
}

void NavigationPanel::OnRefreshTool(wxCommandEvent&)
{
    Reload();
    // The links of a refreshed page are often the same ones, for which SetStreams would keep its
    // list; the request makes it build the list again.
    m_foundMusicPane->RequestRescan();
}

void NavigationPanel::OnStopTool(wxCommandEvent&)
{
    Cancel();
}

void NavigationPanel::OnAddBookmarkTool(wxCommandEvent&)
{
    // The script comes with the media list, so the tool does nothing until a list with one has
    // been read.
    if (m_browser != nullptr && !m_bookmarkScript.empty())
        m_browser->RunScript(m_bookmarkScript);
}

std::wstring NavigationPanel::AddressToLoad(const std::wstring& typed)
{
    if (SchemeOf(typed).empty() && (typed.empty() || (typed[0] != L'/' && typed[0] != L'~')))
        return L"http://" + typed;
    return typed;
}

void NavigationPanel::OnAddressEnter(wxCommandEvent&)
{
    if (m_browser != nullptr)
        m_browser->LoadURL(AddressToLoad(m_addressField->GetValue().ToStdWstring()));
    // A typed address is no history step, so the music pane may open once its page has been
    // scanned.
    m_historyNavigation = false;
}

void NavigationPanel::OnMusicButton(wxCommandEvent&)
{
    ShowMusic(!IsMusicShown());
}

bool NavigationPanel::HandleMediaLink(const std::wstring& url)
{
    PlaylistManager* playlists = CoreImp::Get().GetPlaylistManager();
    Services::Playlist* web = playlists != nullptr ? playlists->GetPlaylist(WebPlaylistId) : nullptr;
    // The first entry's referrer stands for the whole list, as the list is filled from one page at
    // a time. When it names another page, the list is emptied and takes the current page's
    // address, so songs of two pages do not mix. An empty list has nothing to compare and is left
    // as it is.
    if (web != nullptr && web->GetItemCount() > 0 &&
        web->GetEntries()[0].GetMeta(Services::PlaylistViewColumn::SONG_REFERRER) !=
            m_foundMusicPane->GetPageAddress().ToStdWstring()) {
        m_foundMusicPane->EmptyFound();
        m_foundMusicPane->SetPageAddress(m_browser->GetCurrentURL());
    }
    ShowMusic(true);
    return m_foundMusicPane->PlayStream(url);
}

bool NavigationPanel::IsMediaHost(const std::wstring& host)
{
    for (const std::wstring& entry : m_mediaHosts) {
        // An entry matches as part of the host, so "media.example" covers "cdn.media.example" as
        // well. Empty entries are skipped, since they would match every host.
        if (!entry.empty() && host.find(entry) != std::wstring::npos)
            return true;
    }
    return false;
}

void NavigationPanel::OnViewOnlinePlaylist(const Services::PlaylistEventArgs& args)
{
    Services::TaskManager* tasks = CoreImp::Get().GetTaskManager();
    if (tasks != nullptr) {
        tasks->SetTaskVisibleById(0, true, 0);
        if (auto* home = dynamic_cast<API::IBrowserTask*>(tasks->FindTask(0)))
            home->Navigate(args.GetBaseUrl());
    }
    // Set even when no task could navigate; the music pane keeps the wish until a page's streams
    // are in.
    m_foundMusicPane->SetPlayFirstFound(args.GetFlag() != 0);
}

void NavigationPanel::OnToggleLxn(wxCommandEvent&)
{
    Services::Engine* engine = CoreImp::Get().GetEngine();
    if (engine == nullptr)
        return;
    // Pauses in one case only: the source is loaded, and the engine is playing and not paused.
    // When it is not loaded, stopped or paused, the source is loaded afresh.
    if (!engine->LxnSourceLoaded || !engine->IsPlaying() || engine->IsPaused()) {
        engine->LoadFile(L"LXN");
        engine->LxnSourceLoaded = true;
    } else {
        engine->Pause();
    }
}

void NavigationPanel::OnExportFavourites(wxCommandEvent&)
{
    Services::PathManager* paths = CoreImp::Get().GetPathManager();
    if (paths == nullptr)
        return;
    // The document's one channel. This platform keeps no favourites folder to
    // walk into it (walking from the root instead would read every file).
    IO::RSSSerializer document;
    document.AddChannel(new IO::RSSChannel(L"Favorities", L"", L""));
    const std::wstring path = paths->GetTempFolder() + paths->GetSeparator() + L"favorities.xml";
    // The file goes into the temporary folder under a fixed name, so a new export takes the place
    // of the last. The outcome is told in the status line either way.
    const bool written = SerializationHelper().SaveToFile(path, document);
    if (Services::StatusManager* status = CoreImp::Get().GetStatusManager())
        status->ShowMessage(written ? L"The favourites were exported to " + Helpers::LogLine(path)
                                    : L"The favourites could not be exported to " + Helpers::LogLine(path));
}

}  // namespace Sonvia::UI::Panels
