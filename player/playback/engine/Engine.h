#pragma once

#include "engine/GuiThreadRelay.h"
#include "engine/IEngine.h"
#include "engine/OutputDeviceWork.h"

#include "formats/PlaylistSerializerRegistry.h"

#include "SonviaAPI.h"
#include "api/ICommandGroup.h"
#include "api/IMetadata.h"
#include "api/IService.h"
#include "events/SnEvent.h"
#include "metadata/MetaMap.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Sonvia {
class PropertyEventArgs;
}

namespace Sonvia::Services {

class EngineHost;
class ParameterMarshallArgs;

// The program's only gateway to the audio engine: connects to it through the
// flat API while the services start, loads and plays the song (source 0),
// places the listener and the song's channels, moves motion recordings, keeps
// the output options, answers the "ae" text commands, and turns the engine's
// callbacks (on engine threads) into events delivered on the GUI thread.
//
// Every operation runs on the GUI thread. The exceptions: the engine's
// callbacks, which only hand their work to the GUI thread; GetAudioFileInfo,
// which the import worker calls; and ExecuteCommand, which other threads may
// call and which then runs on the GUI thread while they wait. A failed engine
// call throws AudioException and nothing else.
class Engine : public API::IEngine, public API::IService, public ICommandGroup {
public:
    // The load callback of LoadFileWithCallback: result 0 success (empty
    // message), 1 failure; the metadata of the loaded stream.
    using LoadCallback = void (*)(int result, const std::wstring& message, API::MetaMap* metadata, void* user);

    // applicationPath: the folder of the executable, whose "Modules" folder
    // holds the engine's modules. The first form serves the program's core
    // object (CoreEngineHost); the second takes the services it uses from host.
    explicit Engine(const std::wstring& applicationPath);
    Engine(const std::wstring& applicationPath, EngineHost& host);
    ~Engine() override;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // ---- IEngine ------------------------------------------------------------
    API::IEvent* GetSourceUpdatedEvent() override;
    API::IEvent* GetStateChangeEvent() override;
    void GetPrimarySourceName(char* buffer, int size) override;
    void GetPrimarySourceTranslation(int channel, float* x, float* y) override;
    void MoveSource(int channel, float x, float y) override;
    void GetListenerTranslation(float* x, float* y) override;
    void TranslateListener(float x, float y) override;
    void RotateListener(float degrees) override;
    void GetListenerRotation(float* degrees) override;
    void ResetMotion() override;
    void Notify() override;

    // ---- IService -----------------------------------------------------------
    // Connects to the engine, adds source 0 and registers the "ae" group.
    void Initialize() override;
    // Stops playback and disconnects; never throws.
    void Close() override;
    const char* GetName() override;

    SONVIA_RESERVED_SLOTS

    // Stops playback; drops a stream still being opened.
    virtual void Stop();

    // ---- connection ---------------------------------------------------------
    // Throws AudioException for a non-zero result: the engine's last error, or
    // "Unknown error occured: code = N" when it gives none.
    void CheckResult(int result);
    // Writes a line into the engine's log.
    void Log(int level, const std::wstring& text);

    // ---- loading and transport ----------------------------------------------
    // Loads the location and plays it: a local file at once, an internet
    // location as a stream that completes later (LoadResult), a playlist file
    // by its first entry. An empty path unloads the song and plays nothing.
    void LoadFile(std::wstring path);
    // LoadFile, with the result of a stream reported to the callback.
    void LoadFileWithCallback(const std::wstring& path, LoadCallback callback, void* user);
    void LoadFileAsync(const std::wstring& path);
    int Play();
    int Pause();
    bool IsPlaying();
    bool IsPaused();
    // Play positions and lengths in the engine's unit (milliseconds).
    int GetCurrentTime();
    void SetCurrentTime(int position);
    int GetTotalTime();
    // The volume slider: 0 to 50.
    int GetVolumeRange(int* min, int* max);
    int GetVolume();
    void SetVolume(int value, bool notify);
    // Set by whoever loads the special input source "LXN" right after it did;
    // every LoadFile clears it first.
    bool LxnSourceLoaded = false;
    // Off: the end of a song pauses and holds the request for the next one
    // until switched on again.
    void SetAutoAdvance(bool on);
    bool GetAutoAdvance() const { return mAutoAdvance != 0; }
    // A load is under way, and whether it is a stream being opened.
    bool IsLoading() const { return mLoading != 0; }
    bool IsAsyncLoad() const { return mAsyncLoad != 0; }
    // The playlist file formats by extension; LoadFile plays a playlist file's first entry.
    PlaylistSerializerRegistry& GetPlaylistSerializers() { return mSerializers; }

    // ---- listener, sources, motion and room ---------------------------------
    void GetListenerPosition(float* x, float* y);
    int GetSourceCount() const;
    int GetSourceChannelCount(int source) const;
    std::wstring GetSourceName(int source) const;
    void TranslateSource(int source, int channel, float x, float y, bool absolute);
    void GetSourceTranslation(int source, int channel, float* x, float* y);
    void SetPlayMotion(bool on);
    bool GetPlayMotion() const { return mPlayMotion != 0; }
    bool GetRecordMode() const { return mRecordMode != 0; }
    bool GetRecordMotion(int target);
    // Arms (enable) or disarms recording of one motion target.
    void SetRecordEnable(int target, bool enable);
    // Asks the engine whether any motion with more than one sample is loaded,
    // and tells UpdateMotionStatus.
    void RefreshMotionStatus();
    bool IsMotionDataPresent() const { return mMotionDataPresent != 0; }
    // The getters hand out engine memory, valid until the next engine call.
    void GetListenerRotationData(const float** data, int* count);
    void LoadListenerRotationData(const float* data, int count);
    void GetListenerTranslationData(const float** x, const float** y, int* count);
    void LoadListenerTranslationData(const float* x, const float* y, int count);
    void GetSourceTranslationData(int source, int channel, const float** x, const float** y, int* count);
    void LoadSourceTranslationData(int source, int channel, const float* x, const float* y, int count);
    int SetRoomModel(bool on);
    void SetRoomEnvironment(int preset);
    int GetRoomEnvironment() const { return mRoomEnvironment; }
    // The value users see is 2 above the engine's reverb intensity.
    void SetRoomIntensity(int value);
    int GetRoomIntensity() const { return mRoomIntensity + 2; }

    // ---- output, file information, options ----------------------------------
    // Buffer steps: 1 = 1024, 2 = 2048, 3 = 4096, 4 = 8192 frames; 0 for any other size.
    void GetOutputBufferSizeRange(int* min, int* max);
    int GetOutputBufferSize();
    void SetOutputBufferSize(int step);
    // The output devices come from the sound system, which may take its time
    // or never answer: they are listed, and a device is opened, on a thread
    // of their own (OutputDeviceWork). What is known of them now:
    enum class OutputDevices {
        Unknown,       // not asked for yet
        Listing,       // asked for
        Listed,        // the list is in
        NotAnswering,  // the sound system did not answer: only "Null" plays until the next start
    };
    OutputDevices GetOutputDevicesState() const { return mDevicesState; }
    // Asks for the list when nothing is known of it yet, and opens the
    // device the options name when that waits (the options are read before
    // the window is up, and opening their device waits for it);
    // OutputDevicesChanged tells when the list is in. Without an event
    // marshaller (no window) the job runs at once.
    void RequestOutputDevices();
    // The shell, once the window is up: opens the device the options name,
    // or lists the devices when they name none, so that a sound system that
    // does not answer is told now rather than at the first song. Nothing for
    // "Null", which needs no sound system.
    void StartOutputDevice();
    // The position of the device in use in the list as it was last listed
    // ("Null" chosen: its position there); -1 when not in it.
    int GetOutputDevice();
    // The names as last listed, in the engine's order; asks for them when
    // nothing is known yet.
    void GetOutputDeviceNames(std::vector<std::wstring>& names);
    std::wstring GetOutputDeviceName();
    // By name, exactly; the last of equal names. An unknown name changes
    // nothing. A known one is the user's choice the options keep from then on.
    // Returns at once: "Null" is taken at once (it needs no sound system)
    // unless a device job is under way, and then once that has ended; any
    // other name once the device thread has listed the devices and opened it.
    // The last choice is the one that plays, whatever an earlier one's job met.
    void SetOutputDevice(const std::wstring& name);
    // An index outside the list changes nothing.
    void SetOutputDeviceIndex(int index);
    void OnOptionsUpdate(PropertyEventArgs* args);
    // Makes the input module load its decoders again.
    void ReloadInputModule();
    void GetImportFileTypes(std::vector<std::wstring>& types);
    void GetLinkFileTypes(std::vector<std::wstring>& types);
    // The tags of a file that is not playing. Any thread.
    void GetAudioFileInfo(const std::wstring& path, API::IMetadata* out);
    // True when the engine opens the local file as audio (it reports
    // channels for every file it opens), its tags then in `tags`; anything
    // but a plain file is not opened. Any thread.
    bool OpensAsAudio(const std::wstring& path, API::MetaMap& tags);
    // The tags of a loaded source.
    void ReadSourceInfo(API::IMetadata* out, int source);
    // What a stream that opened as source 0 tells of itself: a title only
    // when it sent one, and no length.
    void ReadStreamInfo(API::IMetadata* out);

    // The position of the last name in the list equal to name; -1 when none.
    static int FindOutputDevice(const std::vector<std::wstring>& names, const std::wstring& name);
    // Alternating names and values; names that are metadata keys fill out.
    static void FillMetadata(const std::vector<std::wstring>& list, API::IMetadata* out);

    // ---- ICommandGroup: the "ae" commands ---------------------------------------
    // True when the command is one of the group's. From another thread the
    // command runs on the GUI thread while the caller waits (false while the
    // program is exiting); an AudioException reaches the caller.
    bool ExecuteCommand(const std::wstring& command, const std::vector<std::wstring>& arguments) override;
    // No named command: false, the map untouched.
    bool ExecuteCommand(const std::wstring& command, std::map<std::wstring, std::wstring>& parameters) override;
    bool ExecuteNamedCommand(const std::wstring& command, std::map<std::wstring, std::wstring>& parameters)
    {
        return ExecuteCommand(command, parameters);
    }

    // ---- events ---------------------------------------------------------------
    SnEvent LoadResult;          // MessageEventArgs: "" success, else why the stream failed
    SnEvent RuntimeError;        // marshalled
    SnEvent TranslationUpdate;   // MotionEventArgs, marshalled
    SnEvent RotationUpdate;      // marshalled
    SnEvent MotionReload;        // the song's channels changed: reload the Echoverse
    SnEvent LoadNext;            // the song ended: play the next one; marshalled
    SnEvent SourceAdded;         // SourceEventArgs
    SnEvent SourceRemoved;       // SourceEventArgs; never fired by this service
    SnEvent SourceUpdated;       // SourceEventArgs
    SnEvent UpdateMeta;          // MetaEventArgs
    SnEvent UpdateMotionStatus;
    SnEvent StateChange;         // StateChangeEventArgs, marshalled
    SnEvent TimeChange;          // marshalled
    SnEvent VolumeChange;
    SnEvent LxnStatus;
    SnEvent ParameterMarshall;   // ParameterMarshallArgs, marshalled
    SnEvent OutputDevicesChanged; // on the GUI thread: a device job ended (the list, its state, the device)

private:
    struct Source {
        std::wstring path;
        SNV_AudioFileChannels channels{};
    };

    class OnSkinPreLoadHandler : public API::IEventHandler {
    public:
        explicit OnSkinPreLoadHandler(Engine* owner) : mOwner(owner) {}
        int Invoke(API::IBase*, API::IEventArgs*) override;
        SONVIA_RESERVED_SLOTS
    private:
        Engine* mOwner;
    };
    class OnOptionsUpdateHandler : public API::IEventHandler {
    public:
        explicit OnOptionsUpdateHandler(Engine* owner) : mOwner(owner) {}
        int Invoke(API::IBase*, API::IEventArgs* args) override;
        SONVIA_RESERVED_SLOTS
    private:
        Engine* mOwner;
    };
    class OnRuntimeErrorHandler : public API::IEventHandler {
    public:
        explicit OnRuntimeErrorHandler(Engine* owner) : mOwner(owner) {}
        int Invoke(API::IBase*, API::IEventArgs*) override;
        SONVIA_RESERVED_SLOTS
    private:
        Engine* mOwner;
    };
    class OnMotionReloadHandler : public API::IEventHandler {
    public:
        explicit OnMotionReloadHandler(Engine* owner) : mOwner(owner) {}
        int Invoke(API::IBase*, API::IEventArgs*) override;
        SONVIA_RESERVED_SLOTS
    private:
        Engine* mOwner;
    };
    class OnParameterMarshallHandler : public API::IEventHandler {
    public:
        explicit OnParameterMarshallHandler(Engine* owner) : mOwner(owner) {}
        int Invoke(API::IBase*, API::IEventArgs* args) override;
        SONVIA_RESERVED_SLOTS
    private:
        Engine* mOwner;
    };

    // connection and engine events
    void Connect();
    void Disconnect();
    void OnParameterChanged(ParameterMarshallArgs* args);
    void OnStatusInfo();
    void OnDisplayUpdate(int index);
    void OnRuntimeError();
    void ReloadCurrentSkin();
    // From an engine thread: fires the event on the GUI thread and waits.
    void FireOnGuiThread(SnEvent& event, API::IEventArgs* args) noexcept;

    static void OnParameterCallback(int id, int index, void* user);
    static void OnLoadFileCallback(int id, int index, void* user);
    static void OnAudioStateCallback(int id, int index, void* user);
    static void OnRuntimeErrorCallback(int id, int index, void* user);
    static void OnTranslationCallback(int id, int index, void* user);
    static void OnListenerRotationCallback(int id, int index, void* user);
    static void OnAudioTimeCallback(int id, int index, void* user);

    // loading
    void ClearStatus();
    void CompleteAsyncLoad();
    std::wstring ProtectedStreamText(const std::wstring& error);
    void StoreSource(int index, const std::wstring& path, const SNV_AudioFileChannels& channels);

    // motion
    void OnSkinPreLoad();
    void UpdateMotionFlag(int count);
    Source* FindSource(int source);
    const Source* FindSource(int source) const;

    // output devices: a job of the device thread lists them and, when asked,
    // opens the one named; what it found reaches the GUI thread.
    struct DeviceJob {
        enum class Kind {
            List,    // the list alone
            Choose,  // the list, and the device named opened ("Null": no list)
            Played,  // a play found the sound system not answering
        };
        Kind kind = Kind::List;
        std::wstring name;
        bool usersChoice = false;
        unsigned choice = 0;
        // Played: the engine's device then.
        int played = -1;
    };
    void PostDeviceJob(const DeviceJob& job);
    static bool IsNullChoice(const DeviceJob& job);
    void RunDeviceJob(const DeviceJob& job);
    std::vector<std::wstring> ListOutputDevicesNow(bool& notAnswering);
    bool SoundSystemNotAnswering();
    void OnSoundSystemNotAnswering();
    void UseNullDevice();
    // GUI thread, the job's last step: names null for a job that listed nothing.
    void EndDeviceJob(const DeviceJob& job, std::vector<std::wstring>* names, bool notAnswering, bool chosen);
    // What the job asked the sound system for, as the user is told it.
    std::wstring AskedFor(const DeviceJob& job) const;

    // commands
    bool RunCommand(const std::wstring& command, const std::vector<std::wstring>& arguments);

    // parameters read and written through the engine's parameter editor
    std::vector<std::wstring> ReadTextList(int id, int item);
    std::wstring ReadText(int id, int item);
    float ReadValue(int id, int item);

    std::unique_ptr<EngineHost> mOwnHost;
    std::map<int, Source> mSources;
    const std::wstring mApplicationPath;
    EngineHost& mHost;
    int mPlayMotion = 1;
    int mRecordMode = 0;
    int mRoomIntensity = 0;
    int mRoomEnvironment = 1;
    // The output device the options keep: the saved one, until the user chooses.
    std::wstring mChosenOutputDevice;
    // GUI thread: the devices as last listed, and each choice's number, so
    // that a job for an earlier choice does not open its device after a later one.
    std::vector<std::wstring> mDeviceNames;
    OutputDevices mDevicesState = OutputDevices::Unknown;
    unsigned mDeviceChoice = 0;
    // Jobs posted and not yet ended.
    int mDeviceJobsPending = 0;
    // A job stopped the song for its choice: the last choice's job plays it again.
    bool mRestartOwed = false;
    bool mStartChoicePending = false;
    bool mToldNotAnswering = false;
    int mStatusIndex = -1;
    std::atomic<int> mAsyncLoad{0};
    std::atomic<int> mCallbackMode{0};
    int mMotionDataPresent = 0;
    std::atomic<int> mLoading{0};
    LoadCallback mLoadCallback = nullptr;
    void* mLoadCallbackUser = nullptr;
    std::wstring mAsyncPath;
    PlaylistSerializerRegistry mSerializers;
    std::atomic<int> mAutoAdvance{1};
    std::atomic<int> mHeldNext{0};

    OnSkinPreLoadHandler mSkinPreLoadHandler{this};
    OnOptionsUpdateHandler mOptionsUpdateHandler{this};
    OnRuntimeErrorHandler mRuntimeErrorHandler{this};
    OnMotionReloadHandler mMotionReloadHandler{this};
    OnParameterMarshallHandler mParameterMarshallHandler{this};

    // Engine threads reach the GUI thread through it; closed first at Close.
    GuiThreadRelay mRelay;
    // Closed before the engine goes: its jobs call the engine.
    OutputDeviceWork mDeviceWork;
    const std::thread::id mGuiThread;
    API::IEvent* mSkinPreLoadEvent = nullptr;
    // One set-and-read of "Audio File Info" at a time: the import worker and
    // the GUI thread share its item 0.
    std::mutex mFileInfoLock;
};

}  // namespace Sonvia::Services
