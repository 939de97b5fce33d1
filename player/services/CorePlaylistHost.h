#pragma once

#include "manager/PlaylistHost.h"

namespace Sonvia {

// The playlist manager's view of the program, answered by the core's
// services: its library and engine service, the path manager's temporary
// folder, the status manager, the Echoverse manager, the import manager's
// events, the program's web client and the synchronisation service's upload
// queue. Holds nothing; one program-wide instance.
class CorePlaylistHost : public Services::PlaylistHost {
public:
    static CorePlaylistHost& Get();

    Services::Library* GetLibrary() override;
    Services::Engine* GetEngine() override;
    std::wstring GetTempFolder() override;
    void ShowMessage(const std::wstring& text) override;
    std::wstring GetMusicFolder() override;
    std::wstring GetApplicationFolderName() override;
    std::wstring GetSkinsFolder() override;
    std::wstring GetAppSetting(const std::wstring& key) override;
    void ShowTask(int taskId) override;
    int PushStatus(const std::wstring& text) override;
    void ClearStatus(int index) override;
    // The core's event pump.
    void RunPendingCalls() override;

    API::IEvent* GetSkinRemovedEvent() override;
    std::wstring GetSkinForUnmatchedSong() override;
    int CheckForChanges() override;
    bool LoadSkin(const std::wstring& path, bool checkChanges, bool playStream) override;
    void ClearSkin() override;
    std::wstring GetCurrentSkinLocation() override;
    bool IsCurrentSkinAudioLocked() override;
    int AddSkinFromMetadata(API::MetaMap& record) override;
    void RemoveSkin(const std::wstring& path) override;
    void AddSkin(const std::wstring& path, const std::wstring& referrer) override;
    void SetSkinShared(const std::wstring& path, int shared) override;
    std::wstring FindLocalSkin(const std::wstring& name) override;
    std::wstring CheckSkinPackageFile(int descriptor) override;

    // None while the import manager's stand-in holds its place.
    API::IEvent* GetImportDoneEvent() override;
    API::IEvent* GetImportProgressEvent() override;

    // A throwing web client: a failed transfer raises WebException.
    bool DownloadFile(const std::wstring& url, const std::wstring& path, std::size_t maxBytes,
                      const std::atomic<bool>* stop) override;
    bool QueuePlaylistUpload(const std::wstring& name, const std::wstring& path, bool isPrivate) override;
    // Through the synchronisation service, which refuses local paths.
    void FetchPackage(const std::wstring& url, const std::wstring& referrer, Helpers::FetchDone done) override;
};

}  // namespace Sonvia
