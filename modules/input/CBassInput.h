#pragma once

#include "CAudioSource.h"
#include "CBassSession.h"
#include "EnginePaths.h"
#include "IModuleBase.h"
#include "IParameter.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class IAudioStream;
class ITransportControls;

// The engine module "SourceFileIn" (sn_input): decodes up to "Num Sources"
// files or streams and writes one block of every source's channels, side by
// side, into "Source Out" per render step. Driven by its parameters: file
// names, per-source loop, lead-in, gain and mute; reports channel counts,
// lengths, metadata and the playable file types; follows the engine's seek
// and loop controls and keeps the total play time.
class CBassInput : public IModuleBase, public IParameterUpdate {
public:
    explicit CBassInput(int moduleId);
    ~CBassInput() override;
    CBassInput(const CBassInput&) = delete;
    CBassInput& operator=(const CBassInput&) = delete;

    int Create() override;
    int Destroy() override;
    int InitializeRun() override;
    int Run() override;
    int ExitRun() override;
    int UpdateParameter(int id) override;

private:
    using SourceMap = std::map<int, std::shared_ptr<CAudioSource>>;

    // CBassInput.cpp: set-up, add-ons and rendering.
    void LoadPlugins();
    // BASS_OK when the add-on was loaded, otherwise BASS's error code.
    int LoadPlugin(const char* fileName);
    int CheckSampleRates();
    // Where the song's data ends, once every source has ended, to the stream.
    void PublishEnd();
    // The song's frames now start again at the stream's current play time.
    void RestartFrameCount();

    // CBassInputParameters.cpp: parameters and their changes.
    int AttachEngineParameters();
    int CreateParameters();
    void GrowSourceSlots();
    std::vector<IParameter*> PerSourceParameters() const;
    static bool IsParameter(IParameter* parameter, int id);
    bool LogPasses(int level) const;

    // CBassInputSources.cpp: loading, tags, play time and seeking.
    int LoadSource(const std::wstring& name, int index);
    int LoadNewSource(const std::wstring& name, int index, bool active);
    void ReportFormat(CAudioSource& source, int index);
    // Where the source at index would start in "Source Out": the channels of
    // the sources before it.
    int FirstChannelOf(int index) const;
    // How many channels the reader of "Source Out" takes; -1: every channel.
    int ChannelsHeard() const;
    // An error naming the channels of the source at index that no one hears.
    void ReportUnheardChannels(CAudioSource& source, int index);
    // Of the source at index, the channels within the heard part of the port.
    int KeptChannelsOf(CAudioSource& source, int index) const;
    int RecalculateTotalPlayTime();
    void SeekToControl();
    void SeekAbsolute(int32_t milliseconds);
    void SeekRelative(int32_t milliseconds);
    void GetLocalTag(const std::wstring& path, int index);
    void GetRemoteTag(const std::wstring& url, int index);
    void CompleteStream(int index);
    bool IsActive();

    const int mModuleId;
    // Every parameter exists: changes are acted on.
    bool mCreated = false;
    int mSourceOutPort = 0;
    int mGainPort = 0;
    int mOutputChannels = 0;
    // The channels of "Source Out" while playing: mOutputChannels, or fewer
    // when its reader takes fewer.
    int mPortChannels = 0;
    int mBlockSize = 32768;
    // Frame of the song at which the next block written starts.
    long long mBlockStartFrame = 0;
    // Before the sources: they are released before BASS ends.
    CBassSession mBass;
    SourceMap mAudioSources;
    std::vector<std::wstring> mDecodableTypes;
    std::vector<std::wstring> mLinkTypes;
    std::vector<std::wstring> mPlaylistTypes;
    ITransportControls* mTransport = nullptr;
    IAudioStream* mAudioStream = nullptr;
    EnginePaths mPaths;

    IParameter* mSeekControl = nullptr;
    IParameter* mLoopControl = nullptr;
    IParameter* mLoadFile = nullptr;
    IParameter* mAsyncLoadResult = nullptr;
    IParameter* mNumSources = nullptr;
    IParameter* mSourceFullName = nullptr;
    IParameter* mSourceLoop = nullptr;
    IParameter* mSourceDelay = nullptr;
    IParameter* mSourceGain = nullptr;
    IParameter* mSourceMute = nullptr;
    IParameter* mChannelsOut = nullptr;
    IParameter* mLengthOut = nullptr;
    IParameter* mAudioFileInfo = nullptr;
    IParameter* mPlaylistInfo = nullptr;
    IParameter* mInputReload = nullptr;
    IParameter* mFileTypes = nullptr;
    IParameter* mLxnStatus = nullptr;
};
