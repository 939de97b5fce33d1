/*
 * Stands in for the program around the playlist manager, so that it can run without windows, skins
 * or network. Questions about the library, the engine and the folders are answered from what the
 * constructor and the setters were given, and messages are collected instead of shown. The skin,
 * import, download and upload calls do nothing or give a fixed answer. Nothing passed in is owned:
 * the library, the engine and the marshaller must live as long as the host may be asked for them.
 */
#pragma once

#include "Library.h"
#include "engine/Engine.h"
#include "events/QueuedEventMarshaller.h"
#include "manager/PlaylistHost.h"

#include <string>
#include <utility>
#include <vector>

// The playlist manager's neighbours in a benchmark: the library, the engine
// service (connected or not) and a root folder for temporary files, Music and
// Echoverses; no Echoverses, no web. The messages the user would see are
// kept; the marshaller, when given, runs the calls other threads hand the
// GUI thread while the manager waits for them.
class BenchPlaylistHost : public Sonvia::Services::PlaylistHost {
public:
    // The library is held by pointer because SetLibrary can change it later, while the engine
    // stays the same for the host's life. Without a root the folder calls give empty strings.
    BenchPlaylistHost(Sonvia::Services::Library& library, Sonvia::Services::Engine& engine, std::wstring root = {})
        : mLibrary(&library), mEngine(engine), mRoot(std::move(root))
    {
    }
    void SetLibrary(Sonvia::Services::Library& library) { mLibrary = &library; }
    // Null is allowed and turns RunPendingCalls into a call that does nothing.
    void SetMarshaller(Sonvia::Helpers::QueuedEventMarshaller* marshaller) { mMarshaller = marshaller; }

    Sonvia::Services::Library* GetLibrary() override { return mLibrary; }
    Sonvia::Services::Engine* GetEngine() override { return &mEngine; }
    std::wstring GetTempFolder() override { return mRoot; }
    void ShowMessage(const std::wstring& text) override { messages.push_back(text); }
    // An empty root must stay empty here: with the suffix added it would become "/Music", a folder
    // at the top of the file system.
    std::wstring GetMusicFolder() override { return mRoot.empty() ? mRoot : mRoot + L"/Music"; }
    // A bare name, not a path under the root like its neighbours.
    std::wstring GetApplicationFolderName() override { return mRoot.empty() ? mRoot : L"SONVIA"; }
    std::wstring GetSkinsFolder() override { return mRoot.empty() ? mRoot : mRoot + L"/Skins"; }
    std::wstring GetAppSetting(const std::wstring&) override { return std::wstring(); }
    void ShowTask(int) override {}
    int PushStatus(const std::wstring&) override { return 0; }
    void ClearStatus(int) override {}
    void RunPendingCalls() override
    {
        if (mMarshaller != nullptr)
            mMarshaller->RunPending();
    }
    Sonvia::API::IEvent* GetSkinRemovedEvent() override { return nullptr; }
    std::wstring GetSkinForUnmatchedSong() override { return std::wstring(); }
    int CheckForChanges() override { return 0; }
    bool LoadSkin(const std::wstring&, bool, bool) override { return false; }
    void ClearSkin() override {}
    std::wstring GetCurrentSkinLocation() override { return std::wstring(); }
    bool IsCurrentSkinAudioLocked() override { return false; }
    int AddSkinFromMetadata(Sonvia::API::MetaMap&) override { return -1; }
    void RemoveSkin(const std::wstring&) override {}
    void AddSkin(const std::wstring&, const std::wstring&) override {}
    void SetSkinShared(const std::wstring&, int) override {}
    std::wstring FindLocalSkin(const std::wstring&) override { return std::wstring(); }
    // Unlike the other text answers of the skin calls this one is not empty: it says why nothing
    // was read.
    std::wstring CheckSkinPackageFile(int) override { return L"no Echoverse is read here"; }
    Sonvia::API::IEvent* GetImportDoneEvent() override { return nullptr; }
    Sonvia::API::IEvent* GetImportProgressEvent() override { return nullptr; }
    bool DownloadFile(const std::wstring&, const std::wstring&, std::size_t, const std::atomic<bool>*) override
    {
        return false;
    }
    bool QueuePlaylistUpload(const std::wstring&, const std::wstring&, bool) override { return false; }
    // done is called before this returns, on the caller's thread and with an empty result, so
    // nobody is left waiting for an answer. A caller must not hold a lock that done takes as well.
    void FetchPackage(const std::wstring&, const std::wstring&, Sonvia::Helpers::FetchDone done) override
    {
        done(Sonvia::Helpers::FetchedFile());
    }

    // In the order shown. Nothing here empties the list, so a benchmark that reads it between
    // steps has to clear it itself.
    std::vector<std::wstring> messages;

private:
    Sonvia::Services::Library* mLibrary;
    Sonvia::Services::Engine& mEngine;
    std::wstring mRoot;
    Sonvia::Helpers::QueuedEventMarshaller* mMarshaller = nullptr;
};
