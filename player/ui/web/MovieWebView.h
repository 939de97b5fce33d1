#pragma once

#include "MovieLinkShim.h"

#include <functional>
#include <memory>
#include <string>

class wxColour;
class wxWebView;
class wxWebViewEvent;
class wxWindow;

namespace Sonvia::UI::Controls {

// The web view that shows the scene page inside the scene's control: no
// scrolling, not editable, the program's user agent, and only the loads the
// program allows (one at a time, see AllowNextNavigation; the page's own
// navigations are refused). The scene page "SONVIA.html" is put into the
// visual folder when the view is made.
//
// With the movie player on (the program), the view registers the scene
// page's player so that the movie player check finds it (a plug-in entry
// whose description holds "Flash", present in every page the view loads)
// and carries the page's link to the program (MovieLinkShim). A double click
// in the page reaches the parent's window chain as the toolkit's left
// double-click command event. GUI thread.
class MovieWebView {
public:
    static constexpr const char* PlayerDescription = "SONVIA scene player (Flash movie functions)";
    static constexpr const char* MessageHandler = "snLink";

    MovieWebView(wxWindow* parent, MovieLinkShim::PortSource port, bool withPlayer);
    ~MovieWebView();
    MovieWebView(const MovieWebView&) = delete;
    MovieWebView& operator=(const MovieWebView&) = delete;

    // The movie player's description as the movie player check's script finds
    // it among the plug-ins of the view's pages; empty when there is none.
    std::wstring FindMoviePlayer();
    // Writes the movie player's trust file for the folder.
    void TrustFolder(const std::wstring& folder);
    void AllowNextNavigation() { mLoadAllowed = true; }
    // A local path ("~" allowed) or an address with a scheme; nothing when it
    // is neither.
    void LoadPage(const std::wstring& path);
    void SetBackground(const wxColour& colour);

    wxWebView* GetView() const { return mView; }
    MovieLinkShim* GetShim() const { return mShim.get(); }
    // Navigations refused so far.
    int GetRefusedCount() const { return mRefused; }

    // Called from WebKit's signals: a navigation to allow or refuse, a message of the page.
    bool MayNavigate(const std::string& uri);
    void FromPage(const std::string& message);
    void DoubleClicked();

private:
    void OnNavigated(wxWebViewEvent& event);
    void OnLoaded(wxWebViewEvent& event);

    bool mWithPlayer;
    wxWindow* mParent;
    wxWebView* mView = nullptr;
    std::unique_ptr<MovieLinkShim> mShim;
    bool mLoadAllowed = false;
    int mRefused = 0;
};

}  // namespace Sonvia::UI::Controls
