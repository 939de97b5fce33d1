// The plug-in manager's downloads: the "pm" command group, the allowed sites,
// and installing a signed library.
#include "OnlineSettings.h"
#include "FileSystemPath.h"
#include "PluginManager.h"
#include "PluginSignature.h"
#include "PluginTrust.h"
#include "SafeFileName.h"
#include "UrlParts.h"
#include "GuiThreadCall.h"
#include "WebClient.h"
#include "core/CoreImp.h"
#include "errors/Exception.h"
#include "helpers/LogText.h"
#include "helpers/TemporaryFiles.h"
#include "helpers/UriText.h"
#include "helpers/Utf8Text.h"
#include "services/LogManager.h"
#include "services/PathManager.h"
#include "services/StatusManager.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <streambuf>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Sonvia::Services {
namespace {

const wchar_t* const kFailedDownload = L"Failed to download the requested plugin.";
// The largest library that is taken.
constexpr size_t kMaxLibraryBytes = 256u << 20;

std::wstring Wide(const std::string& text)
{
    return Helpers::FromUtf8(text);
}

std::string Lower(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

void ShowMessage(const std::wstring& text)
{
    if (StatusManager* status = CoreImp::Get().GetStatusManager())
        status->ShowMessage(text);
}

void LogError(const std::wstring& text)
{
    LogManager::GetInstance()->LogError(text);
}

// The last segment of a URL path, percent-decoded.
std::string LastSegment(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    // The cut comes before the decoding, so an encoded slash does not divide the path:
    // "/a/b%2Fc.so" gives "b/c.so". DownloadPlugin therefore checks the decoded name before a file
    // is looked up under it.
    return Helpers::PercentDecode(slash == std::string::npos ? path : path.substr(slash + 1));
}

// The text after the last "." of the name, "" when it has none.
std::string Extension(const std::string& name)
{
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// True when the host is the pattern or a name inside it, whole labels only.
bool IsWithin(const std::string& host, std::string pattern)
{
    // Dots at either end are dropped, so ".example.org" and "example.org." both count as
    // "example.org". A pattern of nothing but dots ends up empty and matches no host.
    while (!pattern.empty() && pattern.front() == '.')
        pattern.erase(0, 1);
    while (!pattern.empty() && pattern.back() == '.')
        pattern.pop_back();
    if (pattern.empty() || host.size() < pattern.size())
        return false;
    if (host == pattern)
        return true;
    // The dot before the tail is what makes whole labels count. "cdn.example.org" (15 characters)
    // against "example.org" (11) compares from position 4 and finds a dot at 3, so it matches;
    // "myexample.org" has a "y" before the tail and does not.
    return host.size() > pattern.size() && host.compare(host.size() - pattern.size(), pattern.size(), pattern) == 0 &&
           host[host.size() - pattern.size() - 1] == '.';
}

// A stream into a string that refuses to grow beyond a limit (the transfer
// then ends as failed).
class LimitedBuffer : public std::streambuf {
public:
    explicit LimitedBuffer(size_t limit) : mLimit(limit) {}
    const std::string& Text() const { return mText; }

protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        if (mText.size() >= mLimit)
            return traits_type::eof();
        mText.push_back(traits_type::to_char_type(c));
        return c;
    }
    std::streamsize xsputn(const char* data, std::streamsize count) override
    {
        // A block is taken whole or not at all: with a limit of 10 and 8 bytes held, a block of 3
        // is refused and the text stays at 8. The returned 0 makes the writing ostream go bad.
        if (count < 0 || mText.size() + static_cast<size_t>(count) > mLimit)
            return 0;
        mText.append(data, static_cast<size_t>(count));
        return count;
    }

private:
    std::string mText;
    size_t mLimit;
};

// A file of our own in the folder, removed when the object goes unless kept.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& pattern)
    {
        // Noted: a close that lets the download go removes it all the same.
        mPath = Helpers::TemporaryFiles::Make([&] {
            std::string path = pattern;
            // mkstemp writes the chosen name over the X's, so it needs a copy of the pattern that
            // it may change. The same call creates the file, open to its owner alone.
            mDescriptor = mkstemp(path.data());
            return mDescriptor >= 0 ? path : std::string();
        });
    }
    ~TemporaryFile()
    {
        if (mDescriptor >= 0)
            close(mDescriptor);
        // After MoveTo the path is empty, so the file that was put in place is left alone.
        Helpers::TemporaryFiles::Remove(mPath);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool IsOpen() const { return mDescriptor >= 0; }
    const std::string& Path() const { return mPath; }
    int Descriptor() const { return mDescriptor; }
    void Close()
    {
        if (mDescriptor >= 0)
            close(mDescriptor);
        // Forgetting the number keeps the destructor from closing it again, when it may already
        // belong to another file.
        mDescriptor = -1;
    }
    // Renames the file into place; from then on it is not removed.
    bool MoveTo(const std::string& path)
    {
        Close();
        if (std::rename(mPath.c_str(), path.c_str()) != 0)
            return false;
        Helpers::TemporaryFiles::Forget(mPath);
        mPath.clear();
        return true;
    }

private:
    std::string mPath;
    int mDescriptor = -1;
};

bool ReadWhole(const std::string& path, std::string& bytes)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    // tellg gives -1 on failure, hence the sign test before the cast. The limit is applied before
    // memory is taken.
    if (size < 0 || static_cast<unsigned long long>(size) > kMaxLibraryBytes)
        return false;
    file.seekg(0, std::ios::beg);
    bytes.assign(static_cast<size_t>(size), '\0');
    return static_cast<bool>(file.read(bytes.data(), size));
}

bool WriteWhole(int descriptor, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // write may take only part: with 10 bytes and a first result of 4, the next turn offers
        // the 6 bytes from offset 4.
        const ssize_t written = write(descriptor, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(written);
    }
    // mkstemp gave access to the owner alone, so others get read access here. fsync puts the
    // contents on disk before the caller renames the file; otherwise a crash could leave the final
    // name on unfinished contents.
    return fchmod(descriptor, 0644) == 0 && fsync(descriptor) == 0;
}

}  // namespace

bool PluginManager::ExecuteCommand(const std::wstring& command, std::map<std::wstring, std::wstring>& parameters)
{
    // The result says whether the command was known, not whether anything was downloaded: a
    // refused address or a declined question still gives true.
    if (command != L"load")
        return false;
    const std::wstring url = parameters[L"baseUrl"];
    const Net::UrlParts parts = Net::UrlParts::Parse(Helpers::ToUtf8(url));
    // Plain http only from this machine (a test service); everything else over https.
    const bool secure = parts.scheme == "https" || (parts.scheme == "http" && parts.IsLoopback());
    if (!parts.valid || !secure || !IsDownloadAllowed(Wide(parts.host))) {
        ShowMessage(L"Direct downloads from this site are not currently supported. The site owner should register at " +
                    Net::OnlineSettings::Get(Net::OnlineSettings::HomeUrl));
    } else if (Lower(Extension(LastSegment(parts.path))) != "so") {
        ShowMessage(L"This plugin is not supported for this operating system.");
    } else {
        StatusManager* status = CoreImp::Get().GetStatusManager();
        if (status != nullptr &&
            status->AskQuestion(L"Do you want to download and install this plugin from " +
                                Helpers::LogLine(Wide(parts.host)) + L"?") == 1)
            DownloadPlugin(url);
    }
    return true;
}

bool PluginManager::IsDownloadAllowed(const std::wstring& host) const
{
    std::string name = Lower(Helpers::ToUtf8(host));
    // A host may be written with a closing dot: "Example.ORG." becomes "example.org" and compares
    // like the plain form. One of only dots is refused.
    while (!name.empty() && name.back() == '.')
        name.pop_back();
    if (name.empty())
        return false;
    if (IsWithin(name, Lower(Helpers::ToUtf8(Net::OnlineSettings::Get(Net::OnlineSettings::ServiceDomain)))))
        return true;
    for (const std::wstring& site : mAllowedSites) {
        if (IsWithin(name, Lower(Helpers::ToUtf8(site))))
            return true;
    }
    return false;
}

void PluginManager::AddAllowedSite(const std::wstring& site)
{
    size_t first = 0;
    size_t last = site.size();
    while (first < last && (site[first] == L' ' || site[first] == L'\t' || site[first] == L'\n' || site[first] == L'\r'))
        ++first;
    while (last > first && (site[last - 1] == L' ' || site[last - 1] == L'\t' || site[last - 1] == L'\n' ||
                            site[last - 1] == L'\r'))
        --last;
    // For " a.org\n" the loops leave first at 1 and last at 6, so the 5 characters between are
    // stored. In a text of blanks alone the two meet and nothing is added.
    if (last > first)
        mAllowedSites.push_back(site.substr(first, last - first));
}

// Decides where the library goes and whether it is new, then hands over to Install. True means
// only that a download was started; FinishInstall reports the outcome later.
bool PluginManager::DownloadPlugin(const std::wstring& url)
{
    PathManager* paths = CoreImp::Get().GetPathManager();
    if (paths == nullptr)
        return false;
    const std::wstring folder = paths->GetPluginFolder();
    // The file keeps the address's name, with the extension the scan looks for.
    std::string name = LastSegment(Net::UrlParts::Parse(Helpers::ToUtf8(url)).path);
    const std::string extension = Extension(name);
    // "Foo.SO" becomes "Foo.so": the first 4 characters, dot included, and then "so".
    // ListLibraries compares exactly and would pass over the other spelling.
    if (Lower(extension) == "so")
        name = name.substr(0, name.size() - extension.size()) + "so";
    const std::wstring target = folder + paths->GetSeparator() + Wide(name);

    if (!paths->CheckPermissions(folder, true) || !PluginTrust::IsWritableFolder(sonvia::PathBytes(folder))) {
        ShowMessage(L"Could not download requested plugin because you don't have correct permissions.");
        return false;
    }
    std::wstring wideName;
    // The name comes from the address, so it must decode and pass as a file name, and
    // ListLibraries must be able to pick it up, which it does not with a leading dot.
    if (!Helpers::TryFromUtf8(name, wideName) || !Net::IsSafeFileName(wideName) || name[0] == '.' ||
        Extension(name) != "so") {
        LogError(L"Plugin Manager: not a plug-in library name: " + Helpers::LogQuoted(url));
        ShowMessage(kFailedDownload);
        return false;
    }
    // An existing file makes this an update, which waits for the next start. The choice is made
    // here and carried through to FinishInstall.
    const bool update = access(sonvia::PathBytes(target).c_str(), F_OK) == 0;
    return Install(url, target, update);
}

bool PluginManager::Install(const std::wstring& url, const std::wstring& target, bool update)
{
    PathManager* paths = CoreImp::Get().GetPathManager();
    std::string key;
    // Parsed before any transfer: without a key no signature could be checked, so fetching the
    // library would be of no use.
    if (!PluginSignature::ParsePublicKey(Net::OnlineSettings::Get(PluginSignature::PublicKeySetting), key)) {
        LogError(L"Plugin Manager: downloads are refused: \"PluginPublicKey\" holds no Ed25519 public key");
        ShowMessage(kFailedDownload);
        return false;
    }
    if (mDownload->downloading) {
        LogError(L"Plugin Manager: " + Helpers::LogQuoted(url) + L" waits for no other download: one is under way");
        ShowMessage(kFailedDownload);
        return false;
    }
    const std::string temporary = sonvia::PathBytes(paths->GetTempFolder()) + "/plugin-XXXXXX";
    // Each download gets its own flags, held by both the manager and the thread. They outlive
    // whichever goes first, and starting a later download cannot clear an earlier one's stop.
    auto download = std::make_shared<Download>();
    download->downloading = true;
    mDownload = download;
    // The server may be slow or silent: the window goes on meanwhile, and
    // the check and the install follow on the GUI thread while the manager
    // lives. The thread uses what it holds, never the manager.
    mDownloadThread.Start([this, download, url, target, update, key, temporary] {
        try {
            std::string library;
            std::string signature;
            const bool fetched = Fetch(url, temporary, library, signature, download->stop);
            if (!download->stop)
                Net::RunOnGuiThread([&] {
                    // Close may have run while this call waited for its turn; live is then false
                    // and the manager must not be used.
                    if (download->live)
                        FinishInstall(url, target, update, key, fetched, library, signature);
                });
        } catch (const std::exception& error) {
            LogError(L"Plugin Manager: " + Helpers::LogQuoted(url) + L": " + Helpers::FromUtf8(error.what()));
        } catch (...) {
            LogError(L"Plugin Manager: " + Helpers::LogQuoted(url) + L": the download failed");
        }
        // Reached after an exception too, since both handlers fall through to it; otherwise
        // Install would refuse each later download.
        download->downloading = false;
    });
    return true;
}

bool PluginManager::Fetch(const std::wstring& url, const std::string& temporary, std::string& library,
                          std::string& signature, const std::atomic<bool>& stop)
{
    // The library into a private file, its signature into memory.
    bool fetched = false;
    try {
        // The file lasts until the end of this block and is then removed, on failure too; the
        // library goes on as bytes in memory.
        TemporaryFile download(temporary);
        if (!download.IsOpen())
            throw Exception(L"Plugin Manager: no temporary file for the download");
        download.Close();
        Net::WebClient client(false);
        client.SetAbortFlag(&stop);
        if (client.DownloadFile(url, sonvia::PathText(download.Path()), kMaxLibraryBytes) && ReadWhole(download.Path(), library)) {
            // There is room for one signature and no more, so a longer answer, such as an error
            // page, is refused by the buffer.
            LimitedBuffer buffer(PluginSignature::SignatureBytes);
            std::ostream out(&buffer);
            Net::WebClient quiet(true);
            quiet.SetAbortFlag(&stop);
            // The signature is looked for beside the library: for ".../x.so" at ".../x.so.sig".
            // This alone can set fetched, and it is reached only once the whole library is in
            // memory.
            fetched = quiet.Get(Helpers::ToUtf8(url + L".sig").c_str(), out);
            signature = buffer.Text();
        }
    } catch (const Exception& error) {
        LogError(L"Plugin Manager: " + Helpers::LogQuoted(url) + L": " + error.GetMessage());
    }
    return fetched;
}

void PluginManager::WaitForDownload()
{
    mDownloadThread.Join();
}

// The second half of Install, run on the GUI thread. A new library is written, described and
// started at once; an update is only laid beside the old library.
void PluginManager::FinishInstall(const std::wstring& url, const std::wstring& target, bool update,
                                  const std::string& key, bool fetched, const std::string& library,
                                  const std::string& signature)
{
    if (!fetched) {
        ShowMessage(kFailedDownload);
        return;
    }

    // The check covers the bytes in memory, and those same bytes are written below; the temporary
    // download plays no further part.
    const bool genuine = PluginSignature::Verify(library, signature, key);
    if (!genuine)
        LogError(L"Plugin Manager: the signature of " + Helpers::LogQuoted(url) +
                 L" does not match; the download was deleted");
    // The ".new" ending keeps an update out of ListLibraries, which wants "so" after the last dot.
    // LoadPlugins renames it over the old library at the next start, before opening it.
    const std::string destination = sonvia::PathBytes(update ? target + L".new" : target);
    bool kept = false;
    if (genuine) {
        const std::string folder = destination.substr(0, destination.find_last_of('/'));
        // Made in the destination's own folder because rename cannot cross file systems. The
        // leading dot hides a leftover from ListLibraries.
        TemporaryFile installing(folder + "/.install-XXXXXX");
        kept = installing.IsOpen() && WriteWhole(installing.Descriptor(), library) && installing.MoveTo(destination);
        if (!kept)
            LogError(L"Plugin Manager: could not write " + sonvia::PathText(destination) + L": " + Wide(std::strerror(errno)));
    }

    if (update) {
        if (!kept) {
            ShowMessage(kFailedDownload);
            return;
        }
        ShowMessage(L"For changes to take effect, you need to restart SONVIA");
        return;
    }
    // A genuine library that could not be written counts as a failed download. One whose signature
    // did not match goes on with index -1 to the last message.
    if (genuine && !kept) {
        ShowMessage(kFailedDownload);
        return;
    }
    const int index = kept ? LoadPluginInfo(target) : -1;
    // If the start fails, the entry that LoadPluginInfo made stays in the list with the status
    // PluginError.
    if (index != -1 && InitializePlugin(index)) {
        const char* described = mPlugins[static_cast<size_t>(index)]->mInfo->GetName();
        ShowMessage(L"Plugin " + Helpers::LogLine(Helpers::FromUtf8(described != nullptr ? described : "")) +
                    L" successfully installed ");
    } else {
        ShowMessage(L"Plugin " + Helpers::LogLine(target) + L" failed to load");
    }
}

}  // namespace Sonvia::Services
