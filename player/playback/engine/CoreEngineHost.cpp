/*
 * Passes the engine's requests on to the managers of the core object. A manager is looked up at
 * every call, so one that appears or goes in between is noticed; without it, a request does
 * nothing or answers with an empty text, null, false or -1. RunPendingCalls differs: it prefers a
 * runner shared by the whole program and falls back to the core.
 */
#include "engine/CoreEngineHost.h"

#include "core/CoreImp.h"
#include "engine/EngineSkinSource.h"
#include "manager/PlaylistManager.h"
#include "services/CommandManager.h"
#include "services/ConfigurationManagerImpl.h"
#include "services/PathManager.h"
#include "services/StatusManager.h"

#include <mutex>

namespace Sonvia::Services {
namespace {

// Guards gPendingCallRunner, which can be replaced on one thread while another is about to run it.
std::mutex gRunnerLock;
std::function<void()> gPendingCallRunner;

}  // namespace

void CoreEngineHost::SetPendingCallRunner(std::function<void()> runner)
{
    std::lock_guard<std::mutex> guard(gRunnerLock);
    gPendingCallRunner = std::move(runner);
}

CoreEngineHost::CoreEngineHost(CoreImp& core) : mCore(core) {}

std::wstring CoreEngineHost::GetLogFolder()
{
    PathManager* paths = mCore.GetPathManager();
    return paths != nullptr ? paths->GetLogFolder() : std::wstring();
}

std::wstring CoreEngineHost::GetTempFolder()
{
    PathManager* paths = mCore.GetPathManager();
    return paths != nullptr ? paths->GetTempFolder() : std::wstring();
}

PropertyCollection& CoreEngineHost::GetConfiguration()
{
    ConfigurationManagerImpl* configuration = mCore.GetConfiguration();
    return configuration != nullptr ? configuration->GetConfiguration() : mNoConfiguration;
}

PropertyCollection& CoreEngineHost::GetOptions()
{
    ConfigurationManagerImpl* configuration = mCore.GetConfiguration();
    return configuration != nullptr ? configuration->GetOptions() : mNoOptions;
}

int CoreEngineHost::PushStatus(const std::wstring& text)
{
    StatusManager* status = mCore.GetStatusManager();
    // Engine keeps this number as its status index, where -1 stands for no status shown.
    return status != nullptr ? status->PushStatus(text) : -1;
}

void CoreEngineHost::ClearStatus(int index)
{
    if (StatusManager* status = mCore.GetStatusManager())
        status->ClearStatus(index);
}

void CoreEngineHost::BeginProgress()
{
    if (StatusManager* status = mCore.GetStatusManager())
        status->BeginProgress(nullptr);
}

void CoreEngineHost::EndProgress()
{
    if (StatusManager* status = mCore.GetStatusManager())
        status->EndProgress(nullptr);
}

void CoreEngineHost::ShowMessage(const std::wstring& text)
{
    if (StatusManager* status = mCore.GetStatusManager())
        status->ShowMessage(text);
}

void CoreEngineHost::RegisterCommandGroup(const std::string& prefix, ICommandGroup& group)
{
    if (CommandManager* commands = mCore.GetCommandManager())
        commands->RegisterCommandGroup(prefix.c_str(), &group);
}

void CoreEngineHost::PlayCurrentEntry(bool withSkin)
{
    if (PlaylistManager* playlists = mCore.GetPlaylistManager())
        playlists->PlayCurrentEntry(withSkin);
}

void CoreEngineHost::ChoosePlaying()
{
    if (PlaylistManager* playlists = mCore.GetPlaylistManager())
        playlists->ChooseNow();
}

bool CoreEngineHost::GetCurrentEntry(std::wstring& location, bool& isProtected)
{
    PlaylistManager* playlists = mCore.GetPlaylistManager();
    // Without a playlist manager both output arguments keep the values the caller gave them.
    return playlists != nullptr && playlists->GetCurrentEntry(location, isProtected);
}

std::wstring CoreEngineHost::FetchRemotePlaylist(const std::wstring& location)
{
    PlaylistManager* playlists = mCore.GetPlaylistManager();
    return playlists != nullptr ? playlists->FetchRemotePlaylist(location) : std::wstring();
}

API::IEvent* CoreEngineHost::GetSkinPreLoadEvent()
{
    // The cast gives null for a missing service as well as for one of another type, so one test
    // covers both.
    auto* skins = dynamic_cast<EngineSkinSource*>(mCore.GetSkinManagerService());
    return skins != nullptr ? skins->GetPreLoadEvent() : nullptr;
}

void CoreEngineHost::ReloadCurrentSkin()
{
    if (auto* skins = dynamic_cast<EngineSkinSource*>(mCore.GetSkinManagerService()))
        skins->ReloadCurrentSkin();
}

void CoreEngineHost::RunPendingCalls()
{
    std::function<void()> runner;
    {
        // Only the copy is made under the lock. The mutex isn't recursive, so a runner that set a
        // new runner would deadlock if it were called with the lock held.
        std::lock_guard<std::mutex> guard(gRunnerLock);
        runner = gPendingCallRunner;
    }
    if (runner)
        runner();
    else
        mCore.ProcessPendingEvents();
}

}  // namespace Sonvia::Services
