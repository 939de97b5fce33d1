/*
 * Drives the add-on pane from the Continue button to a kept or refused file. ShouldExitPane picks
 * a folder and starts a download, whose worker thread queues events; ProcessDownloadEvents hands
 * these to the handlers on the view's thread, which commit the file or show an alert, where Retry
 * starts again in the same folder. `_downloader` is set while a download is current, and together
 * with mDownloadId it decides whether a queued event still counts. The pane is left through
 * GotoNextPane, since ShouldExitPane refuses the host's own move.
 */
#include "Corvish.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "DownloadFolderSearch.h"
#include "Sha256.h"

namespace sonvia::installer {

namespace {

bool startsWithNoCase(const std::string& text, const std::string& prefix)
{
    // The size test comes first, since std::equal would otherwise read past the end of a shorter
    // text.
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

// Trailing slashes go because kAddonPath brings its own: "host//" becomes
// "host/installer/libbass_aac.so".
std::string serverAddress(std::string server)
{
    while (!server.empty() && server.back() == '/')
        server.pop_back();
    return server + Corvish::kAddonPath;
}

} // namespace

// An empty `log` is replaced by a function that does nothing, so mLog can be called unchecked;
// calling an empty std::function throws.
Corvish::Corvish(IInstallerHost& host, IInstallerPaneView& view, PaneConfiguration configuration,
                 TextTable texts, Log log)
    : mHost(host), mView(view), mConfiguration(std::move(configuration)), mTexts(std::move(texts)),
      mLog(log ? std::move(log) : Log([](const std::string&) {}))
{
}

Corvish::~Corvish()
{
    // All stop at once rather than one after the other.
    if (_downloader)
        _downloader->Cancel();
    for (auto& download : mCancelled)
        download->Cancel();
}

std::string Corvish::LocalizedStringForKey(const std::string& key) const
{
    return mTexts.Lookup(key);
}

std::string Corvish::Title() const
{
    return LocalizedStringForKey("PaneTitle");
}

void Corvish::WillEnterPane(PaneDirection)
{
    // Nothing to add to an installation that has failed.
    if (mHost.InstallationStarted() && !mHost.InstallationSucceeded())
        mHost.GotoNextPane();
}

void Corvish::DidEnterPane(PaneDirection)
{
    mHost.SetPreviousEnabled(false);
}

bool Corvish::ShouldExitPane(PaneDirection direction)
{
    if (direction != PaneDirection::Forward) {
        mHost.GotoNextPane();
        return false;
    }
    // Another Continue during a download is ignored, as it would replace the `_tmpFolder` that
    // DestinationPath still needs.
    if (Downloading())
        return false;
    // Forgets the folder of the previous Continue, so that a failed search is reported instead of
    // reusing the old one.
    _tmpFolder.clear();
    _isFolderCreated = false;
    if (const auto folder = DownloadFolderSearch::Find(mConfiguration.folderBase)) {
        _tmpFolder = *folder;
        _isFolderCreated = true;
    }
    if (mView.YesSelected())
        DownloadWithRetry();
    else
        mHost.GotoNextPane();
    return false;
}

// Loops only over failures to start. Once the thread runs, later failures arrive as events, and
// their handlers call this again.
void Corvish::DownloadWithRetry()
{
    std::string problem;
    while (!DownloadAACDecoder(&problem)) {
        if (!DisplayError(problem))
            return;
    }
}

std::string Corvish::DestinationPath() const
{
    return _tmpFolder + "/" + kAddonFileName;
}

std::string Corvish::CheckConfiguration() const
{
    const std::string& server = mConfiguration.downloadServer;
    if (server.empty())
        return "No download server is configured (\"DownloadServer\").";
    if (!startsWithNoCase(server, "http://") && !startsWithNoCase(server, "https://"))
        return "The download server (\"DownloadServer\") must be an http:// or https:// address.";
    const std::string& digest = mConfiguration.aacDecoderSha256;
    if (!digest.empty() && !Sha256::NormalizeHex(digest))
        return "The decoder's checksum (\"AacDecoderSha256\") must be 64 hexadecimal digits.";
    return {};
}

bool Corvish::DownloadAACDecoder(std::string* problem)
{
    if (!_isFolderCreated) {
        mLog("downloadAAC: Couldn't create temporary folder!");
        *problem = "No download folder could be created at " + mConfiguration.folderBase + "0 to 99.";
        return false;
    }
    *problem = CheckConfiguration();
    // Checked before the progress sheet opens, so these early returns have nothing to close.
    if (!problem->empty()) {
        mLog("downloadAAC: " + *problem);
        return false;
    }
    mView.ShowProgress();
    mView.SetProgress(0, 0);
    UrlDownload::Options options;
    options.url = serverAddress(mConfiguration.downloadServer);
    options.folder = _tmpFolder;
    options.connectTimeoutSeconds = mConfiguration.connectTimeoutSeconds;
    options.lowSpeedTimeSeconds = mConfiguration.stallTimeoutSeconds;
    try {
        // A new number for each attempt tells leftover events apart: a retry after download 1 runs
        // as 2, and events marked 1 are skipped.
        _downloader = std::make_unique<UrlDownload>(++mDownloadId, std::move(options), mEvents);
        _downloader->Start();
    } catch (const std::exception& error) {
        // Left set, it would keep Downloading() true and block every later Continue.
        _downloader.reset();
        mView.CloseProgress();
        *problem = error.what();
        mLog("downloadAAC: " + *problem);
        return false;
    }
    mLog("Downloading AAC Decoder to [" + DestinationPath() + "]");
    return true;
}

bool Corvish::DisplayError(const std::string& detail)
{
    std::string message = LocalizedStringForKey("DownloadErrorAlertMessage");
    if (!detail.empty())
        message += "\n\n" + detail;
    const AlertAnswer answer = mView.ShowErrorAlert(LocalizedStringForKey("ALERT_TITLE"), message,
                                                    LocalizedStringForKey("RETRY_BUTTON"),
                                                    LocalizedStringForKey("SKIP_BUTTON"));
    if (answer == AlertAnswer::Skip)
        mHost.GotoNextPane();
    return answer == AlertAnswer::Retry;
}

void Corvish::CancelDownload()
{
    if (!_downloader)
        return;
    _downloader->Cancel();
    // Destroying the download here would make the view wait for its thread, so it is parked until
    // the pane itself goes. The move also empties `_downloader`, which makes its queued events be
    // dropped.
    mCancelled.push_back(std::move(_downloader));
    mView.CloseProgress();
    mHost.GotoNextPane();
}

void Corvish::ProcessDownloadEvents()
{
    // An alert runs a nested event loop that may call in here again; the
    // outer call then takes whatever arrived meanwhile.
    if (mProcessingEvents)
        return;
    mProcessingEvents = true;
    // Repeats until the queue is empty, because the wake handler fires only for a push into an
    // empty queue and a nested call returns without taking anything.
    for (auto events = mEvents.TakeAll(); !events.empty(); events = mEvents.TakeAll()) {
        for (const DownloadEvent& event : events) {
            if (!_downloader || event.download != mDownloadId)
                continue; // a cancelled or released download
            switch (event.kind) {
            case DownloadEvent::Kind::Response:
                DidReceiveResponse(event.length);
                break;
            case DownloadEvent::Kind::Data:
                DidReceiveDataOfLength(event.length);
                break;
            case DownloadEvent::Kind::Finished:
                DownloadDidFinish(event.sha256);
                break;
            case DownloadEvent::Kind::Failed:
                DidFailWithError(event.code, event.description);
                break;
            }
        }
    }
    mProcessingEvents = false;
}

void Corvish::DidReceiveResponse(int64_t expectedLength)
{
    _gotLength = 0;
    _totalLength = expectedLength;
    mView.SetProgress(_totalLength, 0);
    // An unannounced length comes as -1 and leaves the size text alone; 2097152 bytes are shown as
    // 2048.
    if (_totalLength > 0)
        mView.SetSizeText(TextTable::Substitute(LocalizedStringForKey("DOWNLOADING"), _totalLength / 1024));
}

void Corvish::DidReceiveDataOfLength(int64_t length)
{
    // `length` counts new bytes, and the queue may have merged pieces: 4096 and 8192 can arrive as
    // one 12288.
    _gotLength += length;
    mView.SetProgress(_totalLength, _gotLength);
}

// CheckConfiguration lets an empty checksum through, so this is where it leads to a refusal.
// `received` is compared as it stands and must already have the form NormalizeHex returns.
std::string Corvish::CheckDigest(const std::string& received) const
{
    const auto expected = Sha256::NormalizeHex(mConfiguration.aacDecoderSha256);
    if (!expected)
        return "No checksum is configured for the decoder (\"AacDecoderSha256\"), so the downloaded file "
               "was not kept.";
    if (*expected != received)
        return "The downloaded file does not match the decoder's checksum and was not kept.";
    return {};
}

void Corvish::DownloadDidFinish(const std::string& sha256)
{
    mView.SetProgress(_totalLength, _totalLength);
    // Taken out first, so that Cancel finds no download during the alert's nested event loop and
    // Retry can put a new one in place.
    std::unique_ptr<UrlDownload> download = std::move(_downloader);
    mView.CloseProgress();
    std::string problem = CheckDigest(sha256);
    if (problem.empty()) {
        try {
            download->CommitTo(DestinationPath());
        } catch (const std::exception& error) {
            problem = error.what();
        }
    }
    // This has to precede the alert, because a retry downloads into the same folder.
    download.reset(); // removes the file unless it was kept
    if (problem.empty()) {
        mInstalledFile = DestinationPath();
        mHost.GotoNextPane();
        return;
    }
    mLog("AAC_DOWNLOAD: " + problem);
    if (DisplayError(problem))
        DownloadWithRetry();
}

void Corvish::DidFailWithError(int code, const std::string& description)
{
    // Released before the alert, so the pane no longer counts as downloading while the user
    // decides.
    _downloader.reset();
    mLog("AAC_DOWNLOAD: Download failed! - code[" + std::to_string(code) + "] domain[curl] description[" +
         description + "]");
    mView.CloseProgress();
    if (DisplayError(description))
        DownloadWithRetry();
}

} // namespace sonvia::installer
