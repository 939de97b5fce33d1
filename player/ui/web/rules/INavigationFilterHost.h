#pragma once

#include <string>
#include <vector>

namespace Sonvia::Web {

// What the navigation filter reaches of its panel and of the program.
class INavigationFilterHost {
public:
    virtual ~INavigationFilterHost() = default;

    virtual void TakeFocus() = 0;
    virtual void SetBusy(bool busy) = 0;
    // An "appSettings" value: "SkinUrl", "VideoHost", "ServiceHost", "ServiceDomain".
    virtual std::wstring Setting(const std::wstring& key) = 0;
    // The page shown now (the one that holds the link).
    virtual std::wstring CurrentPageUrl() = 0;
    // Asks the user whether to run what the page asked for; No is the
    // answer Return gives. True for yes.
    virtual bool AskToRun(const std::wstring& question) = 0;

    // The command manager's ExecuteUrl.
    virtual std::wstring ExecuteUrl(const std::wstring& url, int* schemeFlag) = 0;
    // Shows the home task on the address.
    virtual void ShowHomePage(const std::wstring& address) = 0;

    virtual bool IsMediaHost(const std::wstring& host) = 0;
    virtual bool HandleMediaLink(const std::wstring& url) = 0;
    virtual std::vector<std::wstring> MediaExtensions() = 0;
    virtual std::wstring MakeAbsoluteURL(const std::wstring& link) = 0;
    virtual bool IsAltDown() = 0;

    // Into the visual folder; "" when it failed. Files the user chose may be
    // local, links from pages may not.
    virtual std::wstring DownloadVisualFile(const std::wstring& source, bool chosenByUser) = 0;
    // A picture or movie a page links, brought into the visual folder away
    // from the GUI thread: once it is in, the scene shows it and the current
    // Echoverse's "backgroundReferrer" becomes the address, unless another
    // Echoverse was asked for meanwhile. What fails is told.
    virtual void FetchVisualFile(const std::wstring& url) = 0;
    // The current Echoverse's "backgroundReferrer".
    virtual void SetBackgroundReferrer(const std::wstring& referrer) = 0;
    // The scene's SetItemVideo; nothing while there is no scene.
    virtual void SetItemVideo(const std::wstring& url, const std::wstring& referrer, int notVideoSite) = 0;
    // The image chooser; "" when cancelled.
    virtual std::wstring ChooseImageFile() = 0;
};

}  // namespace Sonvia::Web
