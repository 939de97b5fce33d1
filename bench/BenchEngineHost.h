/*
 * Stands in for the host program when the engine service runs in a benchmark. Folder and settings
 * requests get real answers, while status, progress, message, playlist and skin requests do
 * nothing or report that there is nothing.
 */
#pragma once

#include "BenchFolders.h"

#include "engine/EngineHost.h"
#include "settings/PropertyCollection.h"

#include <string>

// What the engine service asks of the program, for a run without the core:
// the benchmark's folders and nothing else.
class BenchEngineHost : public Sonvia::Services::EngineHost {
public:
    // Copies both paths as wide text, so the reference is not kept. The folders on disk still go
    // away with the BenchFolders object, which should therefore outlive the engine's use of them.
    explicit BenchEngineHost(const BenchFolders& folders)
        : mLog(WideText(folders.Log())), mTemp(WideText(folders.Temp()))
    {
    }
    std::wstring GetLogFolder() override { return mLog; }
    std::wstring GetTempFolder() override { return mTemp; }
    // Hands out a reference to a member, so callers see each other's changes and must not use it
    // after the host is gone.
    Sonvia::PropertyCollection& GetConfiguration() override { return mConfiguration; }
    Sonvia::PropertyCollection& GetOptions() override { return mOptions; }
    int PushStatus(const std::wstring&) override { return 0; }
    void ClearStatus(int) override {}
    void BeginProgress() override {}
    void EndProgress() override {}
    void ShowMessage(const std::wstring&) override {}
    void RegisterCommandGroup(const std::string&, Sonvia::Services::ICommandGroup&) override {}
    void PlayCurrentEntry(bool) override {}
    void ChoosePlaying() override {}
    // False means no entry; both output arguments stay untouched.
    bool GetCurrentEntry(std::wstring&, bool&) override { return false; }
    std::wstring FetchRemotePlaylist(const std::wstring&) override { return {}; }
    Sonvia::API::IEvent* GetSkinPreLoadEvent() override { return nullptr; }
    void ReloadCurrentSkin() override {}
    void RunPendingCalls() override {}

private:
    std::wstring mLog;
    std::wstring mTemp;
    Sonvia::PropertyCollection mConfiguration{L"configuration"};
    Sonvia::PropertyCollection mOptions{L"options"};
};
