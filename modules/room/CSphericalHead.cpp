/*
 * Renders the sound sources in a room to two ear signals and keeps the engine's parameters, the
 * room model and the motion recorders in step. UpdateParameter routes a change by its id to the
 * model or a recorder; Run first lets UpdateMotion play or record positions for the block, then
 * passes the input channels through the model. Create must come first, as it makes the ports,
 * parameters and listener recorder used elsewhere, and InitializeRun sets the channel count and
 * block size Run relies on. Position mirrors, recorders and per-source parameter items depend on
 * the source count and must grow and shrink together.
 */
#include "CSphericalHead.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>

#include "EngineRoomLog.h"
#include "KdxApi.h"
#include "PortTypes.h"

using sonvia::room::kLogDebug;
using sonvia::room::kLogTrace;

namespace {

constexpr int kSeekControlParameter = 4;
constexpr int kLoopControlParameter = 5;
constexpr int kReflectionCount = 7;
constexpr int kTransportPlaying = 1;
// The rate the room's tables are built for; used while no source has set one.
constexpr int kFallbackSampleRate = 44100;
constexpr float kMillisecondsPerSecond = 1000.0f;
constexpr int kReferenceBlock = 2048;

// "MotionSerialize" items: three requests naming a recorder, then the data.
constexpr int kSaveItem = 0;
constexpr int kLoadItem = 1;
constexpr int kSizeItem = 2;
// On a save or load, the first item holds the x samples and the second the y samples, index for
// index.
constexpr int kFirstValuesItem = 3;
constexpr int kSecondValuesItem = 4;

// Toward zero, with non-finite and far-off values kept defined.
int Truncate(float value)
{
    // Casting NaN, infinity or an out-of-range float to int is undefined, hence the tests ahead of
    // the cast. NaN would also slip through both comparisons below, so it is caught here.
    if (!std::isfinite(value))
        return 0;
    // As a float, INT_MAX rounds up to 2147483648.0, which no int can hold, so equality must be
    // caught too. The next lower float, 2147483520.0, still fits and reaches the cast.
    if (value >= static_cast<float>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<float>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace

CSphericalHead::CSphericalHead(int moduleId) : moduleId(moduleId), model(moduleId, MakeEngineRoomLog(moduleId))
{
    // Starts from the model's own threshold, so that both agree until RefreshLogLevels first asks
    // the engine again.
    lowestLogged = model.GetLogThreshold();
}

CSphericalHead::~CSphericalHead() = default;

// Returns null when the engine supplies no parameter. Create tolerates that while it sets things
// up and fails at its end, so callers must check the pointer before using it directly.
IParameter* CSphericalHead::CreateParameter(const wchar_t* name, float value)
{
    IParameter* parameter = nullptr;
    KDX_CreateParameter(moduleId, name, value, this, parameter, true);
    return parameter;
}

// Stands in -1 for a missing parameter, so UpdateParameter can compare ids without testing
// pointers. The seek and loop controls need this, because Create does not insist on them.
int CSphericalHead::IdOf(IParameter* parameter)
{
    return parameter != nullptr ? parameter->GetParameterID() : -1;
}

int CSphericalHead::Create()
{
    KDX_Log(moduleId, kLogTrace, L"Creating Spherical Head");

    audioInPort = KDX_CreateInputPort(moduleId, PORT_TYPE_RING_BUFFER, L"AudioIn");
    headInPort = KDX_CreateInputPort(moduleId, PORT_TYPE_ISENSE_HT, L"HeadIn");
    gainAdjustReverbPort = KDX_CreateInputPort(moduleId, PORT_TYPE_DYN_ROOM_GAIN_ADJ_GLOBAL, L"Gain Adjust Reverb");
    gainAdjustSourcePort = KDX_CreateInputPort(moduleId, PORT_TYPE_SOURCE_GAIN_GLOBAL, L"Gain Adjust Source");
    outLPort = KDX_CreateOutputPort(moduleId, PORT_TYPE_SINGLE_BUFFER, L"OutL");
    outRPort = KDX_CreateOutputPort(moduleId, PORT_TYPE_SINGLE_BUFFER, L"OutR");
    // Needs the audio port's id from above. The model's source count sets the limit, and
    // SetSourceCount renews it after a change.
    LimitInput();

    enableParam = CreateParameter(L"Spherical Head Enable", 1.0f);
    if (enableParam != nullptr)
        enableParam->SetDescription(L"Enables the spherical head conversion.");

    // The room size becomes item 0 of the three position parameters, which is why they are created
    // with it as their first value.
    float width = 0.0f, length = 0.0f, height = 0.0f;
    model.GetRoomSize(width, length, height);
    IParameter* posXParam = CreateParameter(L"PosX", width);
    IParameter* posYParam = CreateParameter(L"PosY", length);
    IParameter* posZParam = CreateParameter(L"PosZ", height);
    sourceUpdateParam = CreateParameter(L"SourceUpdate", -1.0f);
    IParameter* sourceUpdateSingleParam = CreateParameter(L"SourceUpdateSingle", -1.0f);
    numSourcesParam = CreateParameter(L"NumSources", 0.0f);
    const struct {
        IParameter* parameter;
        const wchar_t* text;
    } descriptions[] = {
        {posXParam, L"Holds the X positions of the sources."},
        {posYParam, L"Holds the Y positions of the sources."},
        {posZParam, L"Holds the Z positions of the sources."},
        {sourceUpdateParam, L"Sends a signal to recalc reflections for a source."},
        {numSourcesParam, L"Counts the number of sources."},
        {sourceUpdateSingleParam, L"Sends a signal if any source was updated."},
    };
    for (const auto& d : descriptions) {
        if (d.parameter != nullptr)
            d.parameter->SetDescription(d.text);
    }
    // Binding copies the items present now, and Append does nothing on an unbound mirror, so this
    // has to precede the listener's values below.
    posX.Bind(posXParam);
    posY.Bind(posYParam);
    posZ.Bind(posZParam);
    sourceUpdateSingle.Bind(sourceUpdateSingleParam);

    float x = 0.0f, y = 0.0f, z = 0.0f;
    model.GetListenerPosition(x, y, z);
    posX.Append(x);
    posY.Append(y);
    posZ.Append(z);
    // Item 1 is the listener, matching the position items. "SourceUpdateSingle" keeps a single
    // item here because it is indexed by recorder, where the listener is 0.
    if (sourceUpdateParam != nullptr)
        sourceUpdateParam->AddParameterItem(-1.0f);

    IParameter* earPosParam = CreateParameter(L"EarPos", 90.0f);
    if (earPosParam != nullptr)
        earPosParam->SetDescription(L"Hold the positions of the L/R ears.");
    earPos.Bind(earPosParam);
    reflecCoeffParam = CreateParameter(L"ReflecCoeff", model.GetReflectionCoeff(0));
    if (reflecCoeffParam != nullptr) {
        reflecCoeffParam->SetDescription(L"Set the coeff of reflection in dB");
        // Creating the parameter already made item 0, so the loop starts at 1 and ends with seven
        // items, 0 to 6.
        for (int k = 1; k < kReflectionCount; ++k)
            reflecCoeffParam->AddParameterItem(model.GetReflectionCoeff(k));
    }

    motionLoopParam = CreateParameter(L"MotionLoop", 0.0f);
    motionClearParam = CreateParameter(L"MotionClear", 0.0f);
    motionResetParam = CreateParameter(L"MotionReset", 0.0f);
    motionPlayParam = CreateParameter(L"MotionPlay", 0.0f);
    motionRecordParam = CreateParameter(L"MotionRecord", 0.0f);
    // For play and record, item 0 addresses all recorders and item 1 the listener. "MotionLoop" is
    // left out because its item is the recorder index itself, so its one item already belongs to
    // the listener.
    for (IParameter* parameter : {motionClearParam, motionResetParam, motionPlayParam, motionRecordParam}) {
        if (parameter != nullptr)
            parameter->AddParameterItem(0.0f);
    }
    motionSerializeParam = CreateParameter(L"MotionSerialize", -1.0f);
    if (motionSerializeParam != nullptr) {
        for (int item = kLoadItem; item <= kSecondValuesItem; ++item)
            motionSerializeParam->AddParameterItem(-1.0f);
    }
    enableMaxResampleParam = CreateParameter(L"EnableMaxResample", 1.0f);

    // These two belong to the engine and are looked up by number rather than created. They are
    // absent from the check below, so the module still starts without them.
    KDX_GetParameter(moduleId, kSeekControlParameter, this, seekControlParam);
    KDX_GetParameter(moduleId, kLoopControlParameter, this, loopControlParam);

    // Every handler relies on its parameters; the engine has said why one is missing.
    for (IParameter* parameter :
         {enableParam, posXParam, posYParam, posZParam, sourceUpdateParam, sourceUpdateSingleParam, numSourcesParam,
          earPosParam, reflecCoeffParam, motionLoopParam, motionClearParam, motionResetParam, motionPlayParam,
          motionRecordParam, motionSerializeParam, enableMaxResampleParam}) {
        if (parameter == nullptr)
            return 1;
    }

    // Emptying the list first keeps a repeated Create from stacking recorders. The reserve only
    // spares reallocations and is no limit on sources. The listener's recorder takes its default
    // from item 1, so the positions must have been appended by now.
    recorders.clear();
    recorders.reserve(10);
    recorders.push_back(NewRecorder(1));

    KDX_GetAudioStreamInfo(audioStream);
    KDX_GetTransportControls(transport);
    KDX_Log(moduleId, kLogTrace, L"Done Creating");
    return 0;
}

int CSphericalHead::Destroy()
{
    while (!recorders.empty())
        recorders.pop_back();
    KDX_DestroyInputPort(audioInPort);
    KDX_DestroyInputPort(headInPort);
    KDX_DestroyInputPort(gainAdjustReverbPort);
    KDX_DestroyInputPort(gainAdjustSourcePort);
    KDX_DestroyOutputPort(outLPort);
    KDX_DestroyOutputPort(outRPort);
    return 0;
}

int CSphericalHead::InitializeRun()
{
    RefreshLogLevels();
    KDX_Log(moduleId, kLogTrace, L"Initializing...");

    // A negative channel count is treated as no input, which leaves the channel loop in Run empty
    // and lets RecordersWalked cover just the listener.
    inputChannels = std::max(KDX_GetInputPortChannels(audioInPort), 0);
    outputChannels = 2;
    bufferSize = audioStream != nullptr ? audioStream->GetAudioBufferSize() : 0;
    sampleRate = CurrentSampleRate();

    // The ears mirror each other about the front: the default of 90 gives 270 for the left and 90
    // for the right. A fraction is dropped, so 90.7 also gives 90.
    const int e = Truncate(earPos.Get(0));
    model.leftEarAngle = 360 - e;
    model.rightEarAngle = e;
    // What the parameters hold is what renders from the first block, whether
    // or not "SourceUpdate" has been sent for it.
    TakePositions();
    model.Initialize(inputChannels, outputChannels, bufferSize, sampleRate);

    // Relies on the channel count, block size and rate set above. The rate is set before the
    // reset, so playback starts over on the basis of this run.
    const int walked = RecordersWalked();
    for (int r = 0; r < walked; ++r) {
        recorders[static_cast<std::size_t>(r)]->SetRate(bufferSize, sampleRate);
        recorders[static_cast<std::size_t>(r)]->Reset();
    }

    KDX_InitializeOutputPort(outLPort, 1, bufferSize);
    KDX_InitializeOutputPort(outRPort, 1, bufferSize);
    // From here on NewRecorder gives a source added in mid-run the current block size and rate;
    // before this point the loop above does it.
    running = true;
    KDX_Log(moduleId, kLogTrace, L"Done initializing");
    return 0;
}

int CSphericalHead::Run()
{
    // Comes before any rendering, so that positions played back for this block are already in the
    // model when its sources are processed.
    UpdateMotion();

    float* left = nullptr;
    float* right = nullptr;
    KDX_PortWriteAddress(outLPort, 0, left);
    KDX_PortWriteAddress(outRPort, 0, right);
    if (left == nullptr || right == nullptr) {
        KDX_Error(moduleId, L"An output channel was NULL");
        return 1;
    }
    // Both outputs start as silence, so a block in which no channel has a source delivers zeros
    // instead of old buffer contents.
    std::fill(left, left + bufferSize, 0.0f);
    std::fill(right, right + bufferSize, 0.0f);

    // The tracker writes one value per channel; only its first sample counts.
    float* head = nullptr;
    KDX_PortReadAddress(headInPort, 0, head);
    // Without tracker data the rotation is 0. The ear angle is taken from the mirror for every
    // block, so a changed "EarPos" takes effect while rendering, without a new InitializeRun.
    const float rotation = head != nullptr ? head[0] : 0.0f;
    model.SetListenerRotation(rotation, earPos.Get(0));

    for (int s = 0; s < inputChannels; ++s) {
        float* input = nullptr;
        KDX_PortReadAddress(audioInPort, s, input);
        // A missing input buffer fails the block even if the channel has no source, because this
        // test comes before Renders.
        if (input == nullptr) {
            KDX_Error(moduleId, L"Input channel was NULL, channel=%d", s);
            return 1;
        }
        // A channel without a source (more channels than sources, or a source
        // removed while rendering) stays silent.
        if (!Renders(s))
            continue;
        // An exception from the model is turned into an error code here, so it does not travel out
        // of Run into the engine.
        try {
            model.ProcessSource(s, input, left, right);
        } catch (...) {
            KDX_Error(moduleId, L"An error occurred while rendering output for source channel %d", s);
            return 1;
        }
    }

    KDX_PortReadDone(audioInPort, bufferSize);
    KDX_PortReadDone(headInPort);
    KDX_PortWriteDone(outLPort, bufferSize);
    KDX_PortWriteDone(outRPort, bufferSize);
    return 0;
}

int CSphericalHead::ExitRun()
{
    // Cleared before the model shuts down, so the flag is down even if that fails and a recorder
    // made afterwards waits for the next InitializeRun to get its rate.
    running = false;
    try {
        model.Uninitialize();
    } catch (...) {
        KDX_Error(moduleId, L"An error occurred while shutting down the room model.");
        return 1;
    }
    return 0;
}

// Moves one sample per block between the recorders and the position items. Playback wins when a
// recorder has both flags set, so it does not record what it is playing. Only x and y take part; z
// stays as the parameter has it.
void CSphericalHead::UpdateMotion()
{
    bool changed = false;
    const int walked = RecordersWalked();
    for (int r = 0; r < walked; ++r) {
        Recorder& recorder = *recorders[static_cast<std::size_t>(r)];
        const int k = r + 1;
        const float x = posX.Get(k);
        const float y = posY.Get(k);
        if (recorder.playOn) {
            // Seeded with the present position, so if GetNext leaves the values alone nothing
            // counts as changed.
            float playedX = x, playedY = y;
            recorder.GetNext(playedX, playedY);
            if (playedX != x || playedY != y) {
                posX.Set(playedX, k);
                posY.Set(playedY, k);
                changed = true;
            }
            // Set does not call this module back, so the new position would not reach the model
            // through UpdateParameter and is passed on here.
            UpdateModel(k);
        } else if (recorder.recordOn) {
            recorder.Add(x, y);
        }
    }
    // One signal covers the whole block, however many positions moved.
    if (changed)
        ToggleSourceUpdated();
}

void CSphericalHead::TakePositions()
{
    // UpdateModel reads the mirrors, not the parameters, so they are refreshed first. The smallest
    // of the three counts bounds the loop, so no item lacking a coordinate is passed on as 0.0.
    posX.RefreshAll();
    posY.RefreshAll();
    posZ.RefreshAll();
    const int count = std::min({posX.Count(), posY.Count(), posZ.Count()});
    for (int k = 0; k < count; ++k)
        UpdateModel(k);
}

// The item index decides what the triple means: 0 is the room size, 1 the listener, and from 2 on
// a source, so item 5 moves source 3. It does not check k; callers pass an index known to exist.
void CSphericalHead::UpdateModel(int k)
{
    const float x = posX.Get(k);
    const float y = posY.Get(k);
    const float z = posZ.Get(k);
    if (k == 0) {
        model.SetRoomSize(x, y, z);
    } else if (k == 1) {
        model.SetListenerPosition(x, y, z);
        if (Logs(kLogTrace))
            KDX_Log(moduleId, kLogTrace, L"Listener position changed: x=%f, y=%f, z=%f", static_cast<double>(x),
                    static_cast<double>(y), static_cast<double>(z));
    } else {
        model.SetSourcePosition(k - 2, x, y, z);
        if (Logs(kLogTrace))
            KDX_Log(moduleId, kLogTrace, L"Source position changed, %d: x=%f, y=%f, z=%f", k - 2,
                    static_cast<double>(x), static_cast<double>(y), static_cast<double>(z));
    }
}

int CSphericalHead::UpdateParameter(int id)
{
    // Runs ahead of the dispatch, so a level changed since the last call already applies to the
    // lines logged below.
    RefreshLogLevels();

    auto changedItem = [](IParameter* parameter) { return parameter->GetChangedParameterIndex(); };
    auto valueOf = [](IParameter* parameter, int item) { return parameter->GetParameterValue(item); };

    if (id == IdOf(enableParam)) {
        // Only exactly 1.0 enables the conversion; any other value turns it off.
        model.enabled = valueOf(enableParam, 0) == 1.0f;
    } else if (id == IdOf(numSourcesParam)) {
        SetSourceCount();
    } else if (posX.Is(id) || posY.Is(id) || posZ.Is(id)) {
        ParameterItems& items = posX.Is(id) ? posX : posY.Is(id) ? posY : posZ;
        const int k = changedItem(items.Parameter());
        items.Refresh(k);
        // The item may have been removed between the change and its delivery. Refresh skips it
        // then, and this test keeps zeros from Get out of the model.
        if (k >= 0 && k < items.Count())
            UpdateModel(k);
    } else if (sourceUpdateSingle.Is(id)) {
        sourceUpdateSingle.Refresh(changedItem(sourceUpdateSingle.Parameter()));
    } else if (id == IdOf(sourceUpdateParam)) {
        return ApplySourceUpdate(changedItem(sourceUpdateParam));
    } else if (id == IdOf(reflecCoeffParam)) {
        const int item = changedItem(reflecCoeffParam);
        model.SetReflectionCoeff(static_cast<unsigned>(item), valueOf(reflecCoeffParam, item));
        if (Logs(kLogDebug))
            KDX_Log(moduleId, kLogDebug, L"ParamUpdate: Set ReflecCoeff %d to %f", item,
                    static_cast<double>(model.GetReflectionCoeff(item)));
    } else if (earPos.Is(id)) {
        earPos.Refresh(changedItem(earPos.Parameter()));
    } else if (id == IdOf(motionPlayParam)) {
        const int item = changedItem(motionPlayParam);
        return SetMotionFlag(item, valueOf(motionPlayParam, item), &Recorder::playOn);
    } else if (id == IdOf(motionRecordParam)) {
        const int item = changedItem(motionRecordParam);
        return SetMotionFlag(item, valueOf(motionRecordParam, item), &Recorder::recordOn);
    } else if (id == IdOf(motionClearParam)) {
        const int item = changedItem(motionClearParam);
        return ClearOrReset(item, valueOf(motionClearParam, item), true);
    } else if (id == IdOf(motionResetParam)) {
        const int item = changedItem(motionResetParam);
        return ClearOrReset(item, valueOf(motionResetParam, item), false);
    } else if (id == IdOf(motionSerializeParam)) {
        const int item = changedItem(motionSerializeParam);
        return ExchangeMotion(item, valueOf(motionSerializeParam, item));
    } else if (id == IdOf(motionLoopParam)) {
        // Here the item is the recorder itself.
        const int item = changedItem(motionLoopParam);
        if (item >= 0 && item < static_cast<int>(recorders.size()))
            recorders[static_cast<std::size_t>(item)]->loopOn = valueOf(motionLoopParam, item) == 1.0f;
    } else if (id == IdOf(seekControlParam)) {
        Seek();
    } else if (id == IdOf(loopControlParam)) {
        // Playback always wraps; the engine's loop control changes nothing here.
    } else if (id == IdOf(enableMaxResampleParam)) {
        model.LimitMaxResample(Truncate(valueOf(enableMaxResampleParam, 0)) > 0);
    }
    return 0;
}

// Brings the model, mirrors, parameter items and recorders to the requested source count. Going
// from 0 to 1 source adds position item 2, "SourceUpdate" item 2, "SourceUpdateSingle" item 1,
// play and record item 2, loop item 1 and recorder 1. A container left out of either branch would
// shift the indices of later sources.
void CSphericalHead::SetSourceCount()
{
    // A negative count would take the listener's items and recorder with it.
    auto requested = [this] { return std::max(Truncate(numSourcesParam->GetParameterValue(0)), 0); };
    int count = model.GetSourceCount();
    const int n = requested();
    if (n > count) {
        // Read anew on every pass, as a later change may already be stored.
        while (requested() > count) {
            int id = count;
            model.AddSource(&id);
            float x = 0.0f, y = 0.0f, z = 0.0f;
            // The model picks the new source's starting position, and the parameters take it over.
            model.GetSourcePosition(id, x, y, z);
            posX.Append(x);
            posY.Append(y);
            posZ.Append(z);
            sourceUpdateParam->AddParameterItem(-1.0f);
            sourceUpdateSingle.Append(0.0f);
            for (IParameter* parameter : {motionLoopParam, motionPlayParam, motionRecordParam})
                parameter->AddParameterItem(0.0f);
            // The position must have been appended already, as the recorder's default is read from
            // item count + 2. For the first source, count is 0 and the item is 2.
            recorders.push_back(NewRecorder(count + 2));
            ++count;
        }
    } else if (n < count) {
        // Sources leave from the top: with 3 present and 1 requested, ids 1 and 2 go, and two
        // items are dropped from the end of each list.
        for (int id = n; id < count; ++id) {
            model.RemoveSource(id);
            posX.RemoveLast();
            posY.RemoveLast();
            posZ.RemoveLast();
            sourceUpdateParam->RemoveParameterItem();
            sourceUpdateSingle.RemoveLast();
            for (IParameter* parameter : {motionLoopParam, motionPlayParam, motionRecordParam})
                parameter->RemoveParameterItem();
            // The first recorder is the listener's and outlives every source.
            if (recorders.size() > 1)
                recorders.pop_back();
        }
    }
    LimitInput();
}

// Channel s of "AudioIn" is source s; the decoder need not deliver channels
// beyond the last source.
void CSphericalHead::LimitInput()
{
    KDX_LimitInputPortChannels(audioInPort, model.GetSourceCount());
}

std::unique_ptr<CSphericalHead::Recorder> CSphericalHead::NewRecorder(int k)
{
    auto recorder = std::make_unique<Recorder>();
    recorder->SetDefault(posX.Get(k), posY.Get(k), true);
    // A source added while rendering records on the basis the others use.
    if (running)
        recorder->SetRate(bufferSize, sampleRate);
    return recorder;
}

// Item k uses recorder k - 1, so k may equal the number of recorders but not exceed it: with two
// recorders, 2 is the highest index. Items 0 and 1 need no source; from 2 on the model must still
// have source k - 2.
bool CSphericalHead::IsValidUpdateIndex(int k) const
{
    if (k < 0 || k >= posX.Count() || k > static_cast<int>(recorders.size()))
        return false;
    return k <= 1 || model.HasSource(k - 2);
}

int CSphericalHead::ApplySourceUpdate(int k)
{
    if (!IsValidUpdateIndex(k)) {
        KDX_Error(moduleId, L"An invalid update index was used, index = %d", k);
        return 1;
    }
    UpdateModel(k);
    // Item 0 is the room size and has no recorder. A recorder that is recording is left alone,
    // since UpdateMotion adds the current position to it for each block anyway.
    if (k >= 1) {
        // A position set by hand replaces the sample under the cursor.
        Recorder& recorder = *recorders[static_cast<std::size_t>(k - 1)];
        if (!recorder.recordOn)
            recorder.SetCurrent(posX.Get(k), posY.Get(k));
    }
    return 0;
}

// Sets one boolean member, chosen by the caller, for one recorder or for all. Item 0 means all, 1
// the listener and 2 source 0, hence the item - 1. An item beyond the list is ignored and still
// returns 0.
int CSphericalHead::SetMotionFlag(int item, float value, bool Recorder::*flag)
{
    const bool on = value != 0.0f;
    if (item == 0) {
        for (auto& recorder : recorders)
            (*recorder).*flag = on;
    } else if (item >= 1 && item <= static_cast<int>(recorders.size())) {
        (*recorders[static_cast<std::size_t>(item - 1)]).*flag = on;
    }
    return 0;
}

// Here the value names the recorder and the item selects the variant, unlike in SetMotionFlag.
// With three recorders, -1 covers 0 to 2, 2 covers only source 1, and 3 is an error. When
// clearing, item 0 leaves the published position alone, while another item asks Clear to restore
// and publishes the result. A reset ignores the item.
int CSphericalHead::ClearOrReset(int item, float value, bool clear)
{
    const int target = Truncate(value);
    const int count = static_cast<int>(recorders.size());
    if (target != -1 && (target < 0 || target >= count)) {
        KDX_Error(moduleId, L"An invalid update index was used, index = %d", target);
        return 1;
    }
    const bool restore = item != 0;
    const int first = target == -1 ? 0 : target;
    const int last = target == -1 ? count - 1 : target;
    for (int r = first; r <= last; ++r) {
        Recorder& recorder = *recorders[static_cast<std::size_t>(r)];
        if (clear) {
            recorder.Clear(restore);
            if (restore && MayPublish(recorder))
                Publish(r);
        } else {
            recorder.Reset();
            if (MayPublish(recorder))
                Publish(r);
        }
    }
    return 0;
}

int CSphericalHead::ExchangeMotion(int item, float value)
{
    // Storing samples in the two value items triggers nothing by itself. They are picked up when
    // the load item is written, so a host has to fill them first.
    if (item > kSizeItem)
        return 0;
    const int target = Truncate(value);
    Recorder* recorder = nullptr;
    try {
        // A negative target turns into a huge unsigned index, so the bounds check of at() rejects
        // it along with one that is too large.
        recorder = recorders.at(static_cast<std::size_t>(target)).get();
    } catch (const std::out_of_range& error) {
        KDX_Error(moduleId, L"Invalid index during motion data load, index = %d\n%s", target,
                  toWideString(error.what(), -1).c_str());
        return 1;
    }
    const int k = target + 1;

    if (item == kSaveItem) {
        std::vector<float> first, second;
        recorder->Save(first, second);
        const int saved = static_cast<int>(first.size());
        // An empty recording is handed over as one sample, the present position. The count was
        // taken before, so the log still says 0.
        if (first.empty()) {
            first.assign(1, posX.Get(k));
            second.assign(1, posY.Get(k));
        }
        motionSerializeParam->SetParameterValueVector(std::move(first), kFirstValuesItem);
        motionSerializeParam->SetParameterValueVector(std::move(second), kSecondValuesItem);
        if (Logs(kLogDebug))
            KDX_Log(moduleId, kLogDebug, L"Saved %d motion samples for channel %d", saved, target);
    } else if (item == kLoadItem) {
        // The block moves into the recorder: held once, not also in the items.
        std::vector<float> first, second;
        motionSerializeParam->TakeParameterValueVector(first, kFirstValuesItem);
        motionSerializeParam->TakeParameterValueVector(second, kSecondValuesItem);
        // Counted before the move, which leaves the vector's contents unspecified.
        const int loaded = static_cast<int>(first.size());
        recorder->Load(std::move(first), std::move(second));
        if (Logs(kLogDebug))
            KDX_Log(moduleId, kLogDebug, L"Loaded %d motion samples for channel %d", loaded, target);
        // Puts the request back to its idle -1 without calling this module, which would otherwise
        // see another change to the load item.
        motionSerializeParam->SetParameterValue(-1.0f, kLoadItem, false, true);
        // While the transport is stopped, no block may come to show the loaded motion, so its
        // current sample is published at once. It is skipped only if the recorder plays back and
        // the position already matches.
        if (!IsPlaying()) {
            float x = 0.0f, y = 0.0f;
            recorder->GetCurrent(x, y);
            if (x != posX.Get(k) || y != posY.Get(k) || !recorder->playOn) {
                posX.Set(x, k);
                posY.Set(y, k);
                // Only a signal of 0 is raised to 1; another value is written back as it is, which
                // still reports it to the host.
                const float signal = sourceUpdateSingle.Get(target);
                sourceUpdateSingle.Set(signal == 0.0f ? 1.0f : signal, target);
            }
        }
    } else {
        // Counted on the basis the recording is held at.
        motionSerializeParam->SetParameterValue(static_cast<float>(recorder->GetSampleCount()), kSizeItem, false,
                                                true);
    }
    return 0;
}

// Converts the seek time from milliseconds into whole blocks of 2048 samples, whatever the actual
// buffer size. At 44100 Hz such a block lasts about 46.44 ms, so a seek to 1000 ms gives 21.53 and
// moves the recorders to block 21.
void CSphericalHead::Seek()
{
    const float blockMilliseconds =
        static_cast<float>(kReferenceBlock) / static_cast<float>(CurrentSampleRate()) * kMillisecondsPerSecond;
    const int blocks = Truncate(std::floor(seekControlParam->GetParameterValue(0) / blockMilliseconds));
    if (Logs(kLogDebug))
        KDX_Log(moduleId, kLogDebug, L"Got Seek Event: %d buffers", blocks);
    for (auto& recorder : recorders)
        recorder->Seek(blocks);
}

bool CSphericalHead::IsPlaying() const
{
    return transport != nullptr && transport->GetState() == kTransportPlaying;
}

// While the transport plays, a recorder that plays back is published by every
// block instead.
bool CSphericalHead::MayPublish(const Recorder& recorder) const
{
    return !(recorder.playOn && IsPlaying());
}

// Recorder r owns position item r + 1 but signal item r. Source 0 is recorder 1, so it writes
// position item 2 and signal item 1.
void CSphericalHead::Publish(int r)
{
    float x = 0.0f, y = 0.0f;
    recorders[static_cast<std::size_t>(r)]->GetCurrent(x, y);
    posX.Set(x, r + 1);
    posY.Set(y, r + 1);
    sourceUpdateSingle.Set(1.0f, r);
}

void CSphericalHead::ToggleSourceUpdated()
{
    // Flips item 0 between 0 and 1 so that its value differs after each call. From its initial -1
    // it goes to 0, then 1, then 0 again.
    sourceUpdateSingle.Set(sourceUpdateSingle.Get(0) == 0.0f ? 1.0f : 0.0f, 0);
}

// The listener's recorder and one per input channel, but never more than
// there are: the input may carry more channels than the room has sources.
int CSphericalHead::RecordersWalked() const
{
    // With 8 channels and 3 sources this is min(9, 4) = 4, which keeps the loops from indexing
    // past the last recorder.
    return std::min(inputChannels + 1, static_cast<int>(recorders.size()));
}

bool CSphericalHead::Renders(int source) const
{
    return model.HasSource(source) && source < model.GetNumSources();
}

int CSphericalHead::CurrentSampleRate() const
{
    const int rate = audioStream != nullptr ? audioStream->GetSampleRate() : 0;
    // The result is always above zero, which Seek depends on because it divides by it.
    return rate > 0 ? rate : kFallbackSampleRate;
}

void CSphericalHead::RefreshLogLevels()
{
    lowestLogged = LowestLoggedLevel(moduleId);
    model.SetLogThreshold(lowestLogged);
}
