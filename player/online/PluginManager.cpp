/*
 * Takes plug-ins from the start-up scan to their closing: the scan applies pending updates and
 * removals, opens each remaining library for its description, and opens it again to start it if
 * its stored status says enabled. While a plug-in's code runs, a few flags and the current index
 * tell the event handler and the action manager whose code it is. Statuses come from the options
 * and are written back when those are saved, so a changed status acts at the next start.
 * Initialize has to come before the options are read, and both before LoadPlugins, or stored
 * statuses and action groups are missed.
 */
#include "PluginManager.h"

#include "FileSystemPath.h"
#include "PluginTrust.h"
#include "api/IInfoProvider.h"
#include "api/PluginExports.h"
#include "core/CoreImp.h"
#include "errors/Exception.h"
#include "events/ActionEventArgs.h"
#include "events/EventArgs.h"
#include "helpers/Utf8Text.h"
#include "services/ActionManager.h"
#include "services/ConfigurationManagerImpl.h"
#include "services/LogManager.h"
#include "services/PathManager.h"
#include "services/StatusManager.h"
#include "settings/PropertyEventArgs.h"
#include "settings/PropertyMap.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include <dirent.h>
#include <sys/stat.h>

namespace Sonvia::Services {
namespace {

constexpr int kSettingsAction = 5002;
// The kind of description record a plug-in fills.
constexpr int kPluginInfoKind = 24;

void LogError(const std::wstring& text)
{
    LogManager::GetInstance()->LogError(text);
}

void LogDebug(const std::wstring& text)
{
    LogManager::GetInstance()->LogDebug(text);
}

std::wstring Wide(const std::string& text)
{
    return Helpers::FromUtf8(text);
}

wchar_t LowerAscii(wchar_t c)
{
    return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

bool EqualIgnoringCase(const std::wstring& a, const std::wstring& b)
{
    // Only A to Z are folded, so "Foo" equals "FOO", but accented letters must agree exactly.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) { return LowerAscii(x) == LowerAscii(y); });
}

// The plug-in libraries of the folder: its own files (no subfolders, no
// hidden files) whose text after the last "." is exactly "so", by name.
std::vector<std::string> ListLibraries(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr)
        throw Exception(L"Plugin Manager: cannot list " + sonvia::PathText(folder) + L": " + Wide(std::strerror(errno)));
    while (dirent* item = readdir(listing)) {
        const std::string name = item->d_name;
        const size_t dot = name.find_last_of('.');
        // "libx.so" is taken; "libx.so.1", "libx.so.new" (a waiting update) and ".install-ab12cd"
        // (a file still being written) are passed over.
        if (name.empty() || name[0] == '.' || dot == std::string::npos || name.compare(dot + 1, std::string::npos, "so") != 0)
            continue;
        struct stat info;
        // lstat looks at the entry itself, so a link to a folder stays in the list, as does a name
        // it cannot examine.
        if (lstat((folder + "/" + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            continue;
        names.push_back(name);
    }
    closedir(listing);
    // readdir promises no order; sorting makes plug-ins start in the same order each time.
    std::sort(names.begin(), names.end());
    return names;
}

bool Exists(const std::string& path)
{
    struct stat info;
    // A link counts as existing even when its target is gone; a failed lstat counts as absent.
    return lstat(path.c_str(), &info) == 0;
}

}  // namespace

PluginManager::PluginManager() = default;

PluginManager::~PluginManager()
{
    Close();
}

void PluginManager::Initialize()
{
    CoreImp& core = CoreImp::Get();
    // Set before subscribing, because the handlers call through mOwner as soon as an event
    // arrives.
    mOptionsHandler.mOwner = this;
    mActionGroupHandler.mOwner = this;
    if (ConfigurationManagerImpl* configuration = core.GetConfiguration())
        configuration->GetOptions().Changed.Subscribe(&mOptionsHandler);
    if (ActionManager* actions = core.GetActionManager()) {
        actions->ActionGroupRegistered.Subscribe(&mActionGroupHandler);
        actions->SetPluginSource([this]() -> API::IPlugin* {
            // The action manager can ask which plug-in is at work. There is an answer only during
            // a start: while a library is merely describing itself it has no entry yet, and
            // mCurrentPlugin may still hold an older index.
            if (!mStarting || mCurrentPlugin < 0 || mCurrentPlugin >= static_cast<int>(mPlugins.size()))
                return nullptr;
            return mPlugins[static_cast<size_t>(mCurrentPlugin)]->mInfo;
        });
    }
    mInitialized = true;
}

void PluginManager::Close()
{
    // A download under way ends soon and installs nothing; nothing waits for it.
    mDownload->stop = true;
    mDownload->live = false;
    mDownloadThread.LetGo();
    if (!mInitialized && mPlugins.empty() && mRetained.empty())
        return;
    CoreImp& core = CoreImp::Get();
    // The handlers and the plug-in source point back at this manager, so they are taken out before
    // anything is released. The plug-ins' close functions then run with the handlers already gone.
    if (ConfigurationManagerImpl* configuration = core.GetConfiguration())
        configuration->GetOptions().Changed.Unsubscribe(&mOptionsHandler);
    if (ActionManager* actions = core.GetActionManager()) {
        actions->ActionGroupRegistered.Unsubscribe(&mActionGroupHandler);
        actions->SetPluginSource(nullptr);
    }
    mInitialized = false;
    ReleaseEverything();
}

void PluginManager::ReleaseEverything()
{
    // The order matters: running plug-ins are closed and unloaded first, then their descriptions
    // are destroyed, and only then are the entries dropped. An entry holds its description as a
    // plain pointer and would not free it. Libraries kept by ReleaseLibrary go last.
    for (size_t index = 0; index < mPlugins.size(); ++index)
        UnloadPlugin(static_cast<int>(index));
    API::IInfoProvider* provider = CoreImp::Get().GetInfoProvider();
    for (const std::unique_ptr<PluginEntry>& entry : mPlugins) {
        if (provider != nullptr)
            provider->DestroyInfo(entry->mInfo);
        else
            delete entry->mInfo;
    }
    mPlugins.clear();
    mRetained.clear();
    mSettings = nullptr;
}

bool PluginManager::ExecuteCommand(const std::wstring&, const std::vector<std::wstring>&)
{
    // No command is taken in this form; "load" comes through the overload with named parameters.
    return false;
}

// ---- the start-up scan ----------------------------------------------------

void PluginManager::LoadPlugins()
{
    try {
        PathManager* paths = CoreImp::Get().GetPathManager();
        if (paths == nullptr)
            throw Exception(L"Plugin Manager: there is no path manager");
        const std::string folder = sonvia::PathBytes(paths->GetPluginFolder());
        std::string why;
        if (!PluginTrust::IsTrustedFolder(folder, why)) {
            LogError(L"Plugin Manager: no plug-in is loaded: " + Wide(why));
            return;
        }
        for (const std::string& name : ListLibraries(folder)) {
            const std::string path = folder + "/" + name;
            const std::wstring widePath = sonvia::PathText(path);
            // A pending update replaces the library.
            const std::string update = path + ".new";
            // Done before the library is opened, and before the removal below, so that a plug-in
            // marked for removal goes together with its update. If the update is refused or cannot
            // be renamed, the scan carries on with the library already there.
            if (Exists(update)) {
                if (!PluginTrust::IsTrustedFile(update, why))
                    LogError(L"Plugin Manager: the update is not used: " + Wide(why));
                else if (std::rename(update.c_str(), path.c_str()) != 0)
                    LogError(L"Plugin Manager: could not replace " + widePath + L": " + Wide(std::strerror(errno)));
            }
            const int stored = StoredStatus(widePath);
            if (stored == PluginUninstall) {
                if (std::remove(path.c_str()) != 0)
                    LogError(L"Plugin Manager: could not remove " + widePath + L": " + Wide(std::strerror(errno)));
                continue;
            }
            const int index = LoadPluginInfo(widePath);
            if (index == -1)
                continue;
            // Any other number is kept as it is and the plug-in is listed without being started. A
            // stored 2 (PluginError) thus keeps a plug-in that failed once from being tried again
            // until its status changes.
            if (stored == PluginEnabled)
                InitializePlugin(index);
            else
                mPlugins[static_cast<size_t>(index)]->mStatus = stored;
        }
    } catch (const Exception& error) {
        LogError(error.GetMessage());
        if (StatusManager* status = CoreImp::Get().GetStatusManager())
            status->ShowError(L"An error occurred while initializing the Plugin Manager");
    } catch (const std::exception& error) {
        LogError(L"Plugin Manager: " + Wide(error.what()));
        if (StatusManager* status = CoreImp::Get().GetStatusManager())
            status->ShowError(L"An error occurred while initializing the Plugin Manager");
    }
}

// Returns the new entry's index, or -1. Inside, result is 0 when the library described itself, -2
// when it has no describing function, and anything else for a failure; only the last kind is
// logged. The description record passes to the entry on success and is destroyed otherwise.
int PluginManager::LoadPluginInfo(const std::wstring& path)
{
    API::IInfoProvider* provider = CoreImp::Get().GetInfoProvider();
    if (provider == nullptr)
        return -1;
    const std::string bytes = sonvia::PathBytes(path);
    std::string why;
    if (!PluginTrust::IsTrustedFile(bytes, why)) {
        LogError(L"Plugin Manager: not loaded: " + Wide(why));
        return -1;
    }
    API::IPlugin* info = provider->CreateInfo(kPluginInfoKind);
    if (info == nullptr)
        return -1;

    int result = -1;
    // Raised before the library is opened, since loading already runs its static constructors, and
    // these may register an action group.
    mLoadingPlugin = true;
    mGroupRegistered = false;
    std::unique_ptr<PluginLibrary> library = PluginLibrary::Open(bytes, why);
    if (library != nullptr) {
        auto describe = library->FindFunction<API::PluginInfoFunction>(API::PluginInfoExport);
        if (describe == nullptr) {
            result = -2;
        } else {
            try {
                result = describe(info);
            } catch (...) {
                why = "its description ended in an exception";
                result = -1;
            }
        }
    }
    mLoadingPlugin = false;

    int index = -1;
    if (result == 0) {
        mPlugins.push_back(std::make_unique<PluginEntry>(path, info));
        index = static_cast<int>(mPlugins.size()) - 1;
    } else {
        if (result != -2) {
            LogError(L"Error Initializing plugin: " + path);
            if (!why.empty())
                LogDebug(L"Plugin Manager: " + Wide(why));
        }
        provider->DestroyInfo(info);
    }
    // The library is let go on success too; InitializePlugin opens it afresh.
    ReleaseLibrary(std::move(library));
    return index;
}

bool PluginManager::InitializePlugin(int index)
{
    if (index < 0 || index >= static_cast<int>(mPlugins.size()))
        return false;
    PluginEntry& entry = *mPlugins[static_cast<size_t>(index)];
    if (entry.mLibrary != nullptr) {
        entry.mStatus = PluginEnabled;
        return true;
    }

    const std::string bytes = sonvia::PathBytes(entry.mPath);
    std::string why;
    std::unique_ptr<PluginLibrary> library;
    int result = -1;
    mLoadingPlugin = true;
    mStarting = true;
    mCurrentPlugin = index;
    mGroupRegistered = false;
    // Checked again although LoadPluginInfo did so, because the file is opened anew and may have
    // changed in between.
    if (PluginTrust::IsTrustedFile(bytes, why))
        library = PluginLibrary::Open(bytes, why);
    if (library != nullptr) {
        auto start = library->FindFunction<API::PluginInitFunction>(API::PluginInitExport);
        if (start == nullptr) {
            why = "it has no start function";
        } else {
            try {
                result = start(&CoreImp::Get());
            } catch (...) {
                why = "its start ended in an exception";
                result = -1;
            }
        }
    }
    mLoadingPlugin = false;
    mStarting = false;

    if (result != 0) {
        entry.mStatus = PluginError;
        // The handler may have noted a group before the start failed. The entry must not offer it,
        // while ReleaseLibrary keeps the library loaded for whoever else holds the group.
        entry.mActionGroup = nullptr;
        LogError(L"Error Loading plugin: " + entry.mPath);
        if (!why.empty())
            LogDebug(L"Plugin Manager: " + Wide(why));
        ReleaseLibrary(std::move(library));
        return false;
    }
    entry.mLibrary = std::move(library);
    entry.mStatus = PluginEnabled;
    EventArgs args;
    // Fired last, so listeners find the entry already running and enabled.
    PluginsUpdated.Fire(&args, false);
    return true;
}

// Leaves the entry listed and its status unchanged, so closing down does not alter what is stored.
// A plug-in that is not running counts as closed.
bool PluginManager::UnloadPlugin(int index)
{
    if (index < 0 || index >= static_cast<int>(mPlugins.size()))
        return false;
    PluginEntry& entry = *mPlugins[static_cast<size_t>(index)];
    if (entry.mLibrary == nullptr)
        return true;
    bool closed = true;
    try {
        if (auto close = entry.mLibrary->FindFunction<API::PluginCloseFunction>(API::PluginCloseExport))
            close();
    } catch (...) {
        LogError(L"Error Unloading plugin: " + entry.mPath);
        closed = false;
    }
    entry.mActionGroup = nullptr;
    // Comes after the close function, whose code is in the library, and after the handler above,
    // which has by then destroyed any exception the plug-in threw. A failed close unloads it all
    // the same.
    entry.mLibrary.reset();
    return closed;
}

void PluginManager::ReleaseLibrary(std::unique_ptr<PluginLibrary> library)
{
    // A group registered during this load may have its code in the library, and unloading would
    // leave it pointing at nothing. Such a library stays loaded until ReleaseEverything; any other
    // is unloaded when this function returns.
    if (library != nullptr && mGroupRegistered)
        mRetained.push_back(std::move(library));
    mGroupRegistered = false;
}

// ---- statuses and settings ----------------------------------------------------

std::wstring PluginManager::StatusText(int status)
{
    switch (status) {
    case PluginEnabled:
        return L"Enabled";
    case PluginIncompatible:
        return L"InCompatible";
    case PluginError:
        return L"Error";
    case PluginDisabled:
        return L"Disabled";
    // PluginUninstall and unknown numbers have no text.
    default:
        return std::wstring();
    }
}

std::wstring PluginManager::GetStatusText(int index) const
{
    if (index < 0 || index >= static_cast<int>(mPlugins.size()))
        return std::wstring();
    return StatusText(mPlugins[static_cast<size_t>(index)]->mStatus);
}

int PluginManager::FindPlugin(const std::wstring& name) const
{
    for (size_t index = 0; index < mPlugins.size(); ++index) {
        const char* own = mPlugins[index]->mInfo->GetName();
        // Plug-ins without a name are passed over; among equal names the first listed wins.
        if (own != nullptr && EqualIgnoringCase(Helpers::FromUtf8(own), name))
            return static_cast<int>(index);
    }
    return -1;
}

void PluginManager::SetPluginUpdateInfo(int index, const std::wstring& url, const std::wstring& version,
                                        const std::wstring& appVersion)
{
    if (index < 0 || index >= static_cast<int>(mPlugins.size()))
        return;
    PluginEntry& entry = *mPlugins[static_cast<size_t>(index)];
    entry.mDownloadUrl = url;
    entry.mAvailableVersion = Version(version);
    entry.mRequiredVersion = Version(appVersion);
}

bool PluginManager::ShowPluginSettings(int index)
{
    if (index < 0 || index >= static_cast<int>(mPlugins.size()))
        return false;
    PluginEntry& entry = *mPlugins[static_cast<size_t>(index)];
    if (entry.mActionGroup == nullptr)
        return false;
    try {
        entry.mActionGroup->Execute(kSettingsAction);
    } catch (...) {
        LogError(L"Plugin Manager: the settings of " + entry.mPath + L" ended in an exception");
    }
    return true;
}

int PluginManager::StoredStatus(const std::wstring& path) const
{
    if (mSettings == nullptr)
        return PluginEnabled;
    const std::wstring text = mSettings->Get(path);
    wchar_t* end = nullptr;
    errno = 0;
    const long value = std::wcstol(text.c_str(), &end, 10);
    // Whatever does not start with a number that fits an int counts as enabled: an empty text or
    // "99999999999" gives 0. "3" gives 3, and "2x" gives 2, as trailing text is ignored. errno is
    // cleared beforehand because wcstol sets it only on error.
    if (end == text.c_str() || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return PluginEnabled;
    return static_cast<int>(value);
}

PropertyMap* PluginManager::Settings()
{
    ConfigurationManagerImpl* configuration = CoreImp::Get().GetConfiguration();
    return configuration != nullptr ? configuration->GetOptions().GetSection(L"plugins") : nullptr;
}

void PluginManager::OnOptionsUpdate(PropertyEventArgs* args)
{
    if (args == nullptr)
        return;
    if (args->Reason == 0) {
        mSettings = Settings();
    } else if (args->Reason == 1) {
        // Also when no options file was read yet: the first save keeps the statuses too.
        if (mSettings == nullptr)
            mSettings = Settings();
        if (mSettings == nullptr)
            return;
        // The section is written anew from the list, so a library that is no longer listed loses
        // its stored status.
        mSettings->Clear();
        for (const std::unique_ptr<PluginEntry>& entry : mPlugins)
            mSettings->Set(entry->mPath, std::to_wstring(entry->mStatus));
    }
}

void PluginManager::OnActionGroupRegistered(API::IEventArgs* args)
{
    // Groups registered while no plug-in library is being loaded, described or started are none of
    // this manager's concern.
    if (!mLoadingPlugin)
        return;
    mGroupRegistered = true;
    auto* registered = dynamic_cast<ActionEventArgs*>(args);
    // A group is tied to an entry only during a start; during a description just the flag above is
    // set, for ReleaseLibrary. If a plug-in registers several groups, the last one is kept.
    if (mStarting && registered != nullptr && mCurrentPlugin >= 0 && mCurrentPlugin < static_cast<int>(mPlugins.size()))
        mPlugins[static_cast<size_t>(mCurrentPlugin)]->mActionGroup = registered->Group;
}

int PluginManager::OnOptionsUpdateHandler::Invoke(API::IBase*, API::IEventArgs* args)
{
    // Arguments of another type become null here, which OnOptionsUpdate ignores.
    mOwner->OnOptionsUpdate(dynamic_cast<PropertyEventArgs*>(args));
    return 0;
}

int PluginManager::OnActionGroupRegisteredHandler::Invoke(API::IBase*, API::IEventArgs* args)
{
    mOwner->OnActionGroupRegistered(args);
    return 0;
}

}  // namespace Sonvia::Services
