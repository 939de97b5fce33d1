#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DownloadEventQueue.h"
#include "IInstallerHost.h"
#include "IInstallerPaneView.h"
#include "PaneConfiguration.h"
#include "PaneDirection.h"
#include "TextTable.h"
#include "UrlDownload.h"

namespace sonvia::installer {

// The installer pane that offers the AAC decoder add-on: asks, downloads it
// into a fresh numbered folder while the progress sheet is up, keeps it
// only when it matches the configured SHA-256 digest, and offers Retry or
// Skip when anything fails. Everything runs on the view's thread; the
// download's reports wait in Events() until ProcessDownloadEvents.
class Corvish {
public:
    static constexpr const char* kAddonFileName = "libbass_aac.so";
    static constexpr const char* kAddonPath = "/installer/libbass_aac.so";

    using Log = std::function<void(const std::string&)>;

    Corvish(IInstallerHost& host, IInstallerPaneView& view, PaneConfiguration configuration, TextTable texts,
            Log log);
    // Waits for every download thread still running (a cancelled one stops
    // within about a second).
    ~Corvish();

    Corvish(const Corvish&) = delete;
    Corvish& operator=(const Corvish&) = delete;

    std::string Title() const;
    void WillEnterPane(PaneDirection direction);
    void DidEnterPane(PaneDirection direction);
    // Always false: the pane moves on by itself once it is done.
    bool ShouldExitPane(PaneDirection direction);

    // The progress sheet's Cancel button.
    void CancelDownload();
    void ProcessDownloadEvents();
    DownloadEventQueue& Events() { return mEvents; }

    bool Downloading() const { return _downloader != nullptr; }
    // The verified add-on once one has been kept, else empty.
    const std::string& InstalledFile() const { return mInstalledFile; }
    // The download folder of the last Continue, empty when none was created.
    const std::string& DownloadFolder() const { return _tmpFolder; }

private:
    std::string LocalizedStringForKey(const std::string& key) const;
    // Downloads, or shows the alert until the user skips or a download starts.
    void DownloadWithRetry();
    // False with the reason when the download could not be started.
    bool DownloadAACDecoder(std::string* problem);
    // Shows the alert; true when the user asks to try again.
    bool DisplayError(const std::string& detail);
    std::string CheckConfiguration() const;
    std::string CheckDigest(const std::string& received) const;
    std::string DestinationPath() const;

    void DidReceiveResponse(int64_t expectedLength);
    void DidReceiveDataOfLength(int64_t length);
    void DownloadDidFinish(const std::string& sha256);
    void DidFailWithError(int code, const std::string& description);

    IInstallerHost& mHost;
    IInstallerPaneView& mView;
    const PaneConfiguration mConfiguration;
    const TextTable mTexts;
    const Log mLog;

    // Declared before the downloads: their threads report into it until joined.
    DownloadEventQueue mEvents;
    std::unique_ptr<UrlDownload> _downloader;
    uint64_t mDownloadId = 0;
    // Cancelled downloads, stopping on their own.
    std::vector<std::unique_ptr<UrlDownload>> mCancelled;
    int64_t _totalLength = 0;
    int64_t _gotLength = 0;
    std::string _tmpFolder;
    bool _isFolderCreated = false;
    std::string mInstalledFile;
    bool mProcessingEvents = false;
};

} // namespace sonvia::installer
