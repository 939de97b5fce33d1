#pragma once

// The playlist manager over the real engine service (Null device) and a real
// "SONVIA.db" in the private XDG data folder of the engine tests' fixture,
// with a host that stands in for the Echoverse manager, the import manager
// and the upload queue and records what the manager asks of them. Remote
// files come from a server on 127.0.0.1 through the program's web client.
#include "EngineTestSupport.h"

#include "Library.h"
#include "SkinPackageInfo.h"
#include "manager/PlaylistHost.h"
#include "manager/PlaylistManager.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Sonvia::Testing {

class TestPlaylistHost : public Services::PlaylistHost {
public:
    Services::Library* GetLibrary() override { return library; }
    Services::Engine* GetEngine() override { return engine; }
    std::wstring GetTempFolder() override { return tempFolder; }
    void ShowMessage(const std::wstring& text) override { messages.push_back(text); }
    std::wstring GetMusicFolder() override { return tempFolder + L"/Music"; }
    std::wstring GetApplicationFolderName() override { return L"SONVIA"; }
    std::wstring GetSkinsFolder() override { return tempFolder + L"/Skins"; }
    std::wstring GetAppSetting(const std::wstring& key) override { return settings[key]; }
    void ShowTask(int taskId) override { tasks.push_back(taskId); }
    int PushStatus(const std::wstring& text) override;
    void ClearStatus(int index) override;
    // The test's marshaller, whose thread plays the GUI thread.
    void RunPendingCalls() override;

    API::IEvent* GetSkinRemovedEvent() override { return &SkinRemoved; }
    std::wstring GetSkinForUnmatchedSong() override;
    int CheckForChanges() override;
    // Records the path and makes it current; throws the exception set in skinFailure.
    bool LoadSkin(const std::wstring& path, bool checkChanges, bool playStream) override;
    void ClearSkin() override;
    std::wstring GetCurrentSkinLocation() override { return currentSkin; }
    bool IsCurrentSkinAudioLocked() override { return audioLocked; }
    // As the Echoverse manager does: the library's row for the record;
    // skinAsked (when set) is told first.
    int AddSkinFromMetadata(API::MetaMap& record) override;
    // The library row goes, then SkinRemoved.
    void RemoveSkin(const std::wstring& path) override;
    // As the Echoverse manager does: the library's row (when the library reads the package).
    void AddSkin(const std::wstring& path, const std::wstring& referrer) override;
    void SetSkinShared(const std::wstring& path, int shared) override;
    std::wstring FindLocalSkin(const std::wstring& name) override;
    // checkSkinFile's answer; without one no Echoverse is read here.
    std::wstring CheckSkinPackageFile(int descriptor) override;

    API::IEvent* GetImportDoneEvent() override { return &ImportDone; }
    API::IEvent* GetImportProgressEvent() override { return &ImportProgress; }

    // Through the program's throwing web client; on the list-import thread too.
    bool DownloadFile(const std::wstring& url, const std::wstring& path, std::size_t maxBytes,
                      const std::atomic<bool>* stop) override;
    bool QueuePlaylistUpload(const std::wstring& name, const std::wstring& path, bool isPrivate) override;
    // Nothing to fetch: answers at once with nothing.
    void FetchPackage(const std::wstring& url, const std::wstring& referrer, Helpers::FetchDone done) override;

    Services::Library* library = nullptr;
    Services::Engine* engine = nullptr;
    Helpers::QueuedEventMarshaller* marshaller = nullptr;
    std::wstring tempFolder;

    std::vector<std::wstring> messages;
    std::map<std::wstring, std::wstring> settings;
    std::vector<int> tasks;
    // "push:<text>" and "clear:<index>", in order.
    std::vector<std::wstring> statusCalls;
    // What the Echoverse manager was asked, in order: "unmatched", "check",
    // "load:<path>", "clear", "remove:<path>", "add:<path>", "shared:<path>",
    // "find:<name>".
    std::vector<std::wstring> skinCalls;
    std::function<std::wstring(int descriptor)> checkSkinFile;
    std::wstring unmatchedSkin;
    std::function<void()> skinAsked;
    int changesAnswer = 0;
    std::wstring currentSkin;
    bool audioLocked = false;
    // Thrown by the next LoadSkin (message, flag) when the message is not empty.
    std::pair<std::wstring, int> skinFailure;
    std::vector<std::pair<std::wstring, std::wstring>> uploads;
    // (address, target path) of every download asked for.
    std::vector<std::pair<std::wstring, std::wstring>> downloads;
    std::mutex downloadsLock;

    SnEvent SkinRemoved;
    SnEvent ImportDone;
    SnEvent ImportProgress;
};

// Every event of the manager in the order fired, as "Name(id,index)", each
// followed by what the probe (when set) says at that moment.
class QueueEventLog {
public:
    explicit QueueEventLog(Services::PlaylistManager& manager);
    ~QueueEventLog();
    QueueEventLog(const QueueEventLog&) = delete;
    QueueEventLog& operator=(const QueueEventLog&) = delete;

    std::vector<std::wstring> Take();
    const std::vector<std::wstring>& Entries() const { return mEntries; }
    std::function<std::wstring()> probe;

private:
    class Recorder;
    std::vector<std::unique_ptr<Recorder>> mRecorders;
    std::vector<std::wstring> mEntries;
};

// "Name(id,index)".
std::wstring Queue(const std::wstring& name, int id, int index);

std::string ReadTextFile(const std::string& path);
void WriteTextFile(const std::string& path, const std::string& text);

class PlaylistManagerTest : public EngineTest {
protected:
    PlaylistManagerTest();
    ~PlaylistManagerTest() override;

    // The engine on the Null device, then the manager's Initialize.
    void StartAll();

    // A generated WAV in the private home.
    std::wstring Wav(const std::string& name, double seconds = 2.0);
    // A song in the library (and in -2) with the given values; its id.
    int AddSong(const std::wstring& location, std::map<API::Metadata_Type, std::wstring> values = {},
                bool intoLibraryPlaylist = true);
    int AppendEntry(int playlistId, int songId, int skinId = 0);
    int CreatePlaylistRow(const std::wstring& name);
    // A package the library can read; its SKIN id.
    int AddSkin(const std::wstring& location, const std::wstring& name, const std::wstring& uuid = L"");
    // Rows of a query through a connection of its own, each row's fields joined by "|".
    std::vector<std::string> Query(const std::string& sql);
    void Exec(const std::string& sql);

    // ImportPlaylistFile, this thread playing the GUI thread until the
    // playlist is made; its id, or -1 (also when it takes over 20 s).
    int ImportList(const std::wstring& location, const std::wstring& extension = L"",
                   const std::wstring& referrer = L"");
    // Runs the GUI thread's part until no playlist file is coming in.
    bool WaitForListImports();

    // The song names of the playlist's cached entries, in order.
    std::vector<std::wstring> Names(int playlistId);
    std::wstring NameAt(int playlistId, int index);

    std::string databasePath;
    std::map<std::wstring, Services::SkinPackageInfo> packages;
    std::unique_ptr<Services::Library> library;
    TestPlaylistHost playlistHost;
    std::unique_ptr<Services::PlaylistManager> manager;
};

}  // namespace Sonvia::Testing
