/*
 * Connects the module to the engine's parameters, creates its own, and turns each change into an
 * action. Create first attaches the engine's parameters and then creates the module's; after that
 * the engine reports a change by id to UpdateParameter, which matches it against the stored
 * pointers. For per-source parameters the index of the changed item is the slot, and thus the key
 * into mAudioSources. Loading, seeking and tags are handed on to the methods that work on the
 * sources.
 */
#include "CBassInput.h"

#include "KdxApi.h"
#include "SourceName.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kTrace = 1;
// Ids under which the engine already holds these parameters. They are looked up, not created, so
// the numbers have to match the engine's.
constexpr int kAudioSeekControl = 4;
constexpr int kAudioLoopControl = 5;
constexpr int kLoadFile = 9;
constexpr int kAsyncLoadResult = 10;
// Bounds the items a host can ask for; the program uses three.
constexpr int kMaxSources = 64;
// The compiled-in configuration's text for a source slot without a file.
constexpr const wchar_t* kNoFilePlaceholder = L"temp";

// Cuts toward zero: 2.9 gives 2 and -2.9 gives -2. Converting NaN, an infinity or an out-of-range
// float to int is undefined in C++, hence the check and the clamp. The bound is the largest float
// below 2 to the power 31; the next one up would not fit an int.
int Truncated(float value)
{
    if (!std::isfinite(value))
        return 0;
    return static_cast<int>(std::clamp(value, -2147483520.0f, 2147483520.0f));
}

}  // namespace

int CBassInput::AttachEngineParameters()
{
    struct Attachment {
        int id;
        // A reference to the member pointer, so that writing through the table fills the member
        // itself.
        IParameter*& parameter;
        const wchar_t* failure;
    };
    const Attachment attachments[] = {
        {kAudioSeekControl, mSeekControl, L"Could not get audio seek parameter."},
        {kAudioLoopControl, mLoopControl, L"Could not get the audio loop parameter."},
        {kLoadFile, mLoadFile, L"Could not get the load next file parameter."},
    };
    for (const Attachment& a : attachments) {
        // The result of the lookup is not tested; a pointer that is still null afterwards is what
        // signals failure.
        a.parameter = nullptr;
        KDX_GetParameter(mModuleId, a.id, this, a.parameter);
        if (a.parameter == nullptr) {
            KDX_Error(mModuleId, a.failure);
            return 1;
        }
    }
    return 0;
}

// Creates the parameters in table order and stops at the first failure. Create then fails too and
// mCreated stays false, so a partly filled set of members is not acted on.
int CBassInput::CreateParameters()
{
    struct Definition {
        IParameter*& parameter;
        const wchar_t* name;
        // The kind selects the creating call. kTextWithoutItem is used for the file names, whose
        // items GrowSourceSlots adds once the host has asked for slots.
        enum { kFloat, kText, kTextWithoutItem } kind;
        const wchar_t* description;
    };
    const Definition definitions[] = {
        {mNumSources, L"Num Sources", Definition::kFloat, L"The number of mAudioSources."},
        {mSourceFullName, L"Source FullName", Definition::kTextWithoutItem, L"The audio source filenames"},
        {mSourceLoop, L"Source Loop", Definition::kFloat, L"Loops the given source."},
        {mSourceDelay, L"Source Delay", Definition::kFloat, L"Holds the individual delay of mAudioSources."},
        {mSourceGain, L"Source Gain", Definition::kFloat, L"Holds the individual gain of mAudioSources."},
        {mSourceMute, L"Source Mute", Definition::kFloat, L"Enables/Disables muting of an audio source"},
        {mChannelsOut, L"Audio File Channels Out", Definition::kFloat, L"Returns the # of channels for each audio file."},
        {mLengthOut, L"Audio File Length Out", Definition::kFloat, L"Returns the length of each audio file."},
        {mAudioFileInfo, L"Audio File Info", Definition::kText, L"Returns info about the audio file."},
        {mPlaylistInfo, L"Playlist Info", Definition::kText, nullptr},
        {mInputReload, L"Input Reload", Definition::kFloat, nullptr},
        {mFileTypes, L"File Types", Definition::kText, nullptr},
        {mLxnStatus, L"LXN Status", Definition::kFloat, nullptr},
    };
    for (const Definition& d : definitions) {
        if (d.parameter == mInputReload) {
            // The streaming decoder completes a load through this one.
            mAsyncLoadResult = nullptr;
            KDX_GetParameter(mModuleId, kAsyncLoadResult, this, mAsyncLoadResult);
        }
        // Created into a local first, so the member is only written once the call has succeeded.
        IParameter* parameter = nullptr;
        int result = 0;
        switch (d.kind) {
        case Definition::kFloat: result = KDX_CreateParameter(mModuleId, d.name, 0.0f, this, parameter, true); break;
        case Definition::kText: result = KDX_CreateParameter(mModuleId, d.name, L"", this, parameter, true); break;
        case Definition::kTextWithoutItem: result = KDX_CreateStringParameter(mModuleId, d.name, this, parameter); break;
        }
        // The engine has said why.
        if (result != 0 || parameter == nullptr)
            return 1;
        if (d.description != nullptr)
            parameter->SetDescription(d.description);
        d.parameter = parameter;
    }
    // Two items are added to make room for the three lists at indexes 0 to 2. LoadPlugins has run
    // by now, so the lists already include the add-ons' types.
    mFileTypes->AddParameterItem();
    mFileTypes->AddParameterItem();
    mFileTypes->SetParameterStringVector(&mDecodableTypes, 0);
    mFileTypes->SetParameterStringVector(&mLinkTypes, 1);
    mFileTypes->SetParameterStringVector(&mPlaylistTypes, 2);
    return 0;
}

std::vector<IParameter*> CBassInput::PerSourceParameters() const
{
    // Channel count and length belong here although the module writes them itself: ReportFormat
    // stores them at the source's index, so they need an item per slot as well.
    return {mSourceFullName, mSourceDelay, mSourceLoop, mSourceMute, mSourceGain, mChannelsOut, mLengthOut};
}

// Every per-source parameter gets an item for each slot the host wants, the
// file names included; items are never taken away.
void CBassInput::GrowSourceSlots()
{
    // A request for 100 slots is cut to 64. A value that is negative, zero or not finite adds
    // nothing.
    const int wanted = std::min(Truncated(mNumSources->GetParameterValue(0)), kMaxSources);
    for (IParameter* parameter : PerSourceParameters()) {
        while (parameter->GetParameterItemCount() < wanted) {
            if (parameter == mSourceFullName)
                parameter->AddParameterItem(L"");
            else
                parameter->AddParameterItem(0.0f);
        }
    }
}

bool CBassInput::IsParameter(IParameter* parameter, int id)
{
    // Accepts null because creation does not insist on mAsyncLoadResult being found.
    return parameter != nullptr && parameter->GetParameterID() == id;
}

bool CBassInput::LogPasses(int level) const
{
    return KDX_LogPasses(mModuleId, level);
}

// Only a change of file name can return something other than 0: LoadSource gives 1 for a file that
// could not be loaded and 2 for one that does not fit the running layout. Unknown ids are ignored.
int CBassInput::UpdateParameter(int id)
{
    if (LogPasses(kTrace))
        KDX_Log(mModuleId, kTrace, L"updating parameter %d", id);
    // Changes queued while Create ran arrive after it; a failed Create left
    // parameters missing.
    if (!mCreated)
        return 0;

    if (IsParameter(mNumSources, id)) {
        GrowSourceSlots();
        return 0;
    }
    if (IsParameter(mSourceFullName, id)) {
        // The changed item is the slot to load. An empty name empties the slot.
        const int k = mSourceFullName->GetChangedParameterIndex();
        const std::wstring name = mSourceFullName->GetParameterString(k);
        // The configuration's placeholder names no file: the slot stays as it is.
        if (name == kNoFilePlaceholder)
            return 0;
        return LoadSource(name, k);
    }
    if (IsParameter(mAsyncLoadResult, id)) {
        const int k = mAsyncLoadResult->GetChangedParameterIndex();
        // Only whether there is a text matters here; an empty one does not complete the stream.
        const std::wstring text = mAsyncLoadResult->GetParameterString(k);
        if (!text.empty())
            CompleteStream(k);
        return 0;
    }
    if (IsParameter(mLoadFile, id))
        return 0;

    if (IsParameter(mSourceLoop, id) || IsParameter(mSourceDelay, id) || IsParameter(mSourceGain, id) ||
        IsParameter(mSourceMute, id)) {
        // The condition above leaves four candidates, so what remains at the end of the chain is
        // mute.
        IParameter* parameter = IsParameter(mSourceLoop, id)    ? mSourceLoop
                                : IsParameter(mSourceDelay, id) ? mSourceDelay
                                : IsParameter(mSourceGain, id)  ? mSourceGain
                                                                : mSourceMute;
        const int k = parameter->GetChangedParameterIndex();
        const float value = parameter->GetParameterValue(k);
        // A change for a slot without a source is not an error; it is dropped with result 0.
        const auto found = mAudioSources.find(k);
        if (found == mAudioSources.end()) {
            if (parameter != mSourceMute && LogPasses(kTrace))
                KDX_Log(mModuleId, kTrace, L"An invalid index was used, %d", k);
            return 0;
        }
        CAudioSource& source = *found->second;
        if (parameter == mSourceLoop) {
            // Any value but zero loops, whereas mute is truncated first: 0.5 turns looping on but
            // does not mute.
            source.SetLoop(value != 0.0f);
        } else if (parameter == mSourceDelay) {
            source.SetLeadInTime(Truncated(value));
            if (LogPasses(kTrace))
                KDX_Log(mModuleId, kTrace, L"Set lead-in time to %d for source %s", source.GetLeadInTime(),
                        source.GetFilename());
            // The lead-in goes into the total play time; gain and mute do not, so they need no
            // recalculation.
            RecalculateTotalPlayTime();
        } else if (parameter == mSourceGain) {
            source.SetGain(Truncated(value));
        } else {
            if (LogPasses(kTrace))
                KDX_Log(mModuleId, kTrace, L"Setting mute parameter: source=%d, mute=%d", k, Truncated(value));
            source.SetMute(Truncated(value) != 0);
        }
        return 0;
    }
    if (IsParameter(mLoopControl, id)) {
        // Sets all loaded sources alike without writing to mSourceLoop, so that parameter can
        // differ from the state of the sources until its next change.
        const bool looped = mLoopControl->GetParameterValue(0) != 0.0f;
        for (auto& [index, source] : mAudioSources) {
            (void)index;
            source->SetLoop(looped);
        }
        return 0;
    }
    if (IsParameter(mSeekControl, id)) {
        SeekToControl();
        return 0;
    }
    if (IsParameter(mAudioFileInfo, id)) {
        const int k = mAudioFileInfo->GetChangedParameterIndex();
        const std::wstring text = mAudioFileInfo->GetParameterString(0);
        // A stream name is answered from its text alone, while a local file is opened to read its
        // tags.
        if (sonvia::input::IsStreamName(text))
            GetRemoteTag(text, k);
        else
            GetLocalTag(text, k);
        return 0;
    }
    if (IsParameter(mInputReload, id)) {
        // An add-on that can be loaded now extends mDecodableTypes, so LoadSource accepts its
        // files from here on.
        LoadPlugins();
        mInputReload->SetParameterValue(0.0f, 0, false, true);
        return 0;
    }
    return 0;
}
