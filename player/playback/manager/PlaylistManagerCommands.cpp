// The playlist manager's command group "qm": what web pages and "sns://"
// links may ask of the playlists. Addresses come from pages, so only web
// addresses are fetched, and nothing here does more than the user could do
// in the program itself.
#include "manager/PlaylistManager.h"

#include "FileSystemPath.h"
#include "errors/Exception.h"
#include "helpers/FileNameParts.h"
#include "helpers/LogText.h"
#include "helpers/Utf8Text.h"
#include "manager/PackageFiles.h"
#include "manager/PackageNames.h"
#include "manager/PlaylistHost.h"
#include "model/PlaylistEventArgs.h"
#include "services/LogManager.h"

#include <memory>

#include <sys/stat.h>

namespace Sonvia::Services {
namespace {

constexpr int HomeTaskId = 0;
constexpr int LibraryTaskId = 1;

bool IsLocalFile(const std::wstring& path)
{
    struct stat info;
    return !path.empty() && path[0] == L'/' && ::stat(sonvia::PathBytes(path).c_str(), &info) == 0 &&
           S_ISREG(info.st_mode);
}

// An http or https address: what the browser is asked to show.
bool IsPageAddress(const std::wstring& url)
{
    std::wstring scheme = url.substr(0, 8);
    for (wchar_t& c : scheme) {
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return scheme.compare(0, 7, L"http://") == 0 || scheme == L"https://";
}

// The online playlist's id as one part of a page address: anything but
// letters, digits and "-._~" is percent-encoded, so that it cannot lead the
// address elsewhere.
std::wstring AddressPart(const std::wstring& text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::wstring part;
    for (unsigned char c : Helpers::ToUtf8(text)) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~';
        if (plain) {
            part += static_cast<wchar_t>(c);
        } else {
            part += L'%';
            part += static_cast<wchar_t>(hex[c >> 4]);
            part += static_cast<wchar_t>(hex[c & 15]);
        }
    }
    return part;
}

void LogRefusedAddress(const std::wstring& command, const std::wstring& url)
{
    LogManager::GetInstance()->LogError(L"Queue Manager: " + Helpers::LogQuoted(command) +
                                        L" takes only web addresses; " + Helpers::LogQuoted(url) + L" was refused.");
}

}  // namespace

bool PlaylistManager::ExecuteCommand(const std::wstring&, const std::vector<std::wstring>&)
{
    return false;
}

bool PlaylistManager::ExecuteCommand(const std::wstring& command, std::map<std::wstring, std::wstring>& parameters)
{
    if (command == L"package") {
        InstallWebPackage(parameters);
        return true;
    }
    if (command == L"plview" || command == L"pladd") {
        ShowOnlinePlaylist(parameters, command == L"pladd");
        return true;
    }
    LogManager::GetInstance()->LogDebug(L"Queue Manager: " + Helpers::LogQuoted(command) +
                                        L" is not a command of this version.");
    return false;
}

void PlaylistManager::InstallWebPackage(std::map<std::wstring, std::wstring>& parameters)
{
    const std::wstring url = parameters[L"baseUrl"];
    const std::wstring referrer = parameters[L"referrer"];
    if (!PackageNames::IsWebAddress(url)) {
        LogRefusedAddress(L"package", url);
        mHost.ShowMessage(L"Failed to Load Package: " + Helpers::LogLine(url));
        return;
    }
    // The fetch may end long after this: the new playlist takes the player
    // only when the user chose nothing after it.
    const unsigned choice = ChooseLater();
    auto installed = std::make_shared<std::wstring>();
    mHost.FetchPackage(url, referrer, [this, url, choice, installed](const Helpers::FetchedFile& fetched) {
        if (!IsLocalFile(fetched.path)) {
            mHost.ShowMessage(fetched.failure.empty() ? L"Failed to Load Package: " + Helpers::LogLine(url)
                                                      : fetched.failure);
            return;
        }
        // Installed whether or not its first song plays.
        if (InstallFetchedPackage(fetched.path, url, choice))
            *installed = fetched.path;
    });
    if (!installed->empty())
        parameters[L"returnValue"] = *installed;
}

bool PlaylistManager::InstallFetchedPackage(const std::wstring& path, const std::wstring& url, unsigned choice)
{
    int id = -1;
    try {
        id = ImportPackage(path, url);
    } catch (const Exception& error) {
        // Kept, the copy would stand for its address, and asking again would
        // fetch nothing and fail on it once more.
        PackageFiles::RemoveFile(path);
        LogManager::GetInstance()->LogError(L"Queue Manager: " + error.GetMessage());
        mHost.ShowMessage(error.GetMessage());
        return false;
    }
    if (!TakeChoice(choice))
        return true;
    mHost.ShowTask(LibraryTaskId);
    SetActivePlaylist(id);
    mFocusedPlaylistId = id;
    Fire(FocusedPlaylistChange, id, -1);
    // For the choice taken: a new one would pass over what was chosen after it.
    StartCurrentEntry(false);
    return true;
}

void PlaylistManager::ShowOnlinePlaylist(std::map<std::wstring, std::wstring>& parameters, bool import)
{
    const std::wstring url = parameters[L"baseUrl"];
    const std::wstring id = parameters[L"id"];
    const std::wstring type = parameters[L"type"];
    mFocusedPlaylistId = WebPlaylistId;
    Fire(FocusedPlaylistChange, WebPlaylistId, -1);
    parameters[L"returnValue"] = std::wstring();

    const auto showPage = [this, import](const std::wstring& page) {
        mHost.ShowTask(HomeTaskId);
        if (IsPageAddress(page)) {
            PlaylistEventArgs args(WebPlaylistId, page, 1);
            ViewOnlinePlaylist.Fire(&args, false);
        } else {
            LogRefusedAddress(import ? L"pladd" : L"plview", page);
        }
    };
    if (!import) {
        showPage(url);
        return;
    }

    // The page of the online playlist follows once the list is in.
    const int status = mHost.PushStatus(L"Importing Playlist...");
    const std::wstring name = FileNameParts::Split(url).name;
    const std::wstring page = mHost.GetAppSetting(L"PlaylistUrl") + L"S" + AddressPart(id);
    const auto done = [this, status, name, page, showPage](int playlistId) {
        // The user was told why a list could not be had; the page still gets its playlist.
        if (playlistId < 0) {
            std::vector<API::MetaMap> none;
            try {
                CreatePlaylistFromEntries(none, name, std::wstring());
            } catch (...) {
                mHost.ClearStatus(status);
                throw;
            }
        }
        mHost.ClearStatus(status);
        showPage(page);
    };
    if (!PackageNames::IsWebAddress(url)) {
        // As a list that cannot be fetched: an empty playlist.
        LogRefusedAddress(L"pladd", url);
        done(-1);
        return;
    }
    try {
        ImportPlaylistFile(url, type, std::wstring(), done);
    } catch (...) {
        mHost.ClearStatus(status);
        throw;
    }
}

}  // namespace Sonvia::Services
