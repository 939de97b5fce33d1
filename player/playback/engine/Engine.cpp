// The engine service: connection, life cycle, the error rule and the engine's
// callbacks turned into events on the GUI thread.
#include "engine/Engine.h"

#include "FileSystemPath.h"
#include "engine/CoreEngineHost.h"
#include "engine/EngineHost.h"
#include "engine/EngineLogLevel.h"
#include "engine/MetaEventArgs.h"
#include "engine/MotionEventArgs.h"
#include "engine/ParameterMarshallArgs.h"
#include "engine/SourceEventArgs.h"
#include "engine/StateChangeEventArgs.h"

#include "core/CoreImp.h"
#include "errors/AudioException.h"
#include "errors/SkinException.h"
#include "helpers/CoreLog.h"
#include "helpers/Utf8Text.h"
#include "settings/PropertyEventArgs.h"

#include "IAudioEngine.h"
#include "IParameterEditor.h"
#include "KovaErrors.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace Sonvia::Services {
namespace {

// Ids of parameters in the engine's parameter editor. Connect registers a callback for five of
// them; kInputReload is only written, after a runtime error.
constexpr int kAsyncLoadResult = 10;
constexpr int kStatusInfo = 11;
constexpr int kDisplayUpdate = 12;
constexpr int kInputReload = 110;
constexpr int kLxnStatus = 112;
constexpr int kDeviceNames = 602;
// "DeviceNames" item 2: empty, or why only "Null" plays until the next start.
constexpr int kNotAnsweringItem = 2;

const wchar_t* const kRuntimeErrorMessage = L"An error occurred and the audio has been stopped.";

IParameterEditor* Editor()
{
    // Asked for at each use instead of being kept. Null when there is no engine or it has no
    // editor, so callers test the result.
    IAudioEngine* engine = SNV_GetEngineInstance();
    return engine != nullptr ? engine->GetParameterEditor() : nullptr;
}

void LogFailure(const wchar_t* what, const std::exception_ptr& failure)
{
    std::wstring reason = L"unknown exception";
    try {
        // Rethrowing is the way to get at the type inside an exception_ptr. The pointer must not
        // be null, which holds for calls made from a catch block; a type not listed here is logged
        // as "unknown exception".
        std::rethrow_exception(failure);
    } catch (const Exception& error) {
        reason = error.GetMessage();
    } catch (kova::error::IKovaException& error) {
        reason = error.GetMessage();
    } catch (const std::exception& error) {
        reason = Helpers::FromUtf8(error.what());
    } catch (...) {
    }
    Helpers::CoreLog::LogError(std::wstring(L"Audio Engine: ") + what + L": " + reason);
}

}  // namespace

// mHost is bound to the object mOwnHost points to, so the class has to declare mOwnHost before
// mHost: members are initialised in that order, not in the order written here. The constructing
// thread is recorded as the GUI thread.
Engine::Engine(const std::wstring& applicationPath)
    : mOwnHost(std::make_unique<CoreEngineHost>(CoreImp::Get())),
      mApplicationPath(applicationPath),
      mHost(*mOwnHost),
      mGuiThread(std::this_thread::get_id())
{
}

// The host is borrowed and has to outlive the service.
Engine::Engine(const std::wstring& applicationPath, EngineHost& host)
    : mApplicationPath(applicationPath), mHost(host), mGuiThread(std::this_thread::get_id())
{
}

Engine::~Engine() = default;

// ---- IEngine ----------------------------------------------------------------

API::IEvent* Engine::GetSourceUpdatedEvent()
{
    return &SourceUpdated;
}

API::IEvent* Engine::GetStateChangeEvent()
{
    return &StateChange;
}

void Engine::GetPrimarySourceName(char* buffer, int size)
{
    if (buffer == nullptr || size < 1)
        return;
    const Source* source = FindSource(0);
    const std::string name = source != nullptr ? sonvia::PathBytes(source->path) : std::string();
    // One byte is kept for the terminator: with size 4, "song.wav" gives "son". The early return
    // above also keeps size - 1 from wrapping around for a size of 0.
    const size_t length = std::min(name.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, name.data(), length);
    buffer[length] = '\0';
}

void Engine::Notify()
{
}

// ---- life cycle ---------------------------------------------------------------

void Engine::Initialize()
{
    mSerializers.RegisterStandardSerializers({});
    // Kept so that Close can tell whether the host still hands out the same event.
    mSkinPreLoadEvent = mHost.GetSkinPreLoadEvent();
    if (mSkinPreLoadEvent != nullptr)
        mSkinPreLoadEvent->Subscribe(&mSkinPreLoadHandler);
    mHost.GetOptions().Changed.Subscribe(&mOptionsUpdateHandler);
    RuntimeError.Subscribe(&mRuntimeErrorHandler);
    MotionReload.Subscribe(&mMotionReloadHandler);
    ParameterMarshall.Subscribe(&mParameterMarshallHandler);

    // Follows the subscriptions because engine threads may call back as soon as Connect has
    // registered the callbacks. A failure leaves as an AudioException, and the steps below are not
    // reached.
    Connect();

    SNV_AudioFileChannels channels{};
    channels.count = 2;
    channels.channels[0] = 1;
    channels.channels[1] = 2;
    // Source 0 exists from the start, with an empty path and two channels, before a file is
    // loaded.
    StoreSource(0, L"", channels);
    SourceEventArgs added(0, L"");
    SourceAdded.Fire(&added, false);

    // Comes last, so an "ae" command finds the engine connected and source 0 in place.
    mHost.RegisterCommandGroup("ae", *this);
}

void Engine::Close()
{
    try {
        mSerializers.Clear();
        mHost.GetOptions().Changed.Unsubscribe(&mOptionsUpdateHandler);
        // The Echoverse manager closes (and goes) before this service: its
        // event is touched only while the host still hands it out.
        if (mSkinPreLoadEvent != nullptr && mHost.GetSkinPreLoadEvent() == mSkinPreLoadEvent)
            mSkinPreLoadEvent->Unsubscribe(&mSkinPreLoadHandler);
        mSkinPreLoadEvent = nullptr;
        // Callbacks from here on fire nothing; one already waiting for this
        // thread is let through, so the engine's threads can be joined.
        mRelay.Close([this] { mHost.RunPendingCalls(); });
        // The device thread calls the engine: it ends before the engine goes
        // (within the output module's time limit for the sound system).
        mDeviceWork.Close([this] { mHost.RunPendingCalls(); });
        Disconnect();
    } catch (...) {
        // Closing reports a failure in the log instead of throwing; the steps after the failing
        // one are not run.
        LogFailure(L"closing", std::current_exception());
    }
}

const char* Engine::GetName()
{
    return "Audio Engine";
}

void Engine::Connect()
{
    EnginePaths paths;
    paths.AppPath = mApplicationPath;
    paths.LogPath = mHost.GetLogFolder();
    paths.TempPath = mHost.GetTempFolder();
    // The setup calls depend on their order, and CheckResult throws at the first that fails,
    // leaving out those after it.
    CheckResult(SNV_Connect(&paths));

    const std::wstring level = mHost.GetConfiguration().GetSection(L"appSettings")->Get(L"LogLevel");
    // Set between connecting and initialising, so the configured level already holds while
    // SNV_Initialize runs.
    CheckResult(SNV_SetLogLevel(EngineLogLevel(level)));

    CheckResult(SNV_Initialize());
    CheckResult(SNV_SetContinuousPlay(true));
    CheckResult(SNV_SetPlayMotion(-1, true));
    CheckResult(SNV_SetRecordMotion(-1, false));

    if (IParameterEditor* editor = Editor()) {
        for (int id : {kDisplayUpdate, kStatusInfo, kAsyncLoadResult, kLxnStatus, kDeviceNames}) {
            // The try is inside the loop, so a parameter the graph lacks doesn't keep the
            // remaining ones from being registered.
            try {
                editor->RegisterParameterCallback(id, &Engine::OnParameterCallback, this);
            } catch (kova::error::IKovaException&) {
                // A graph without the parameter: nothing to hear of it.
            }
        }
    }

    // The static functions get this back as their user pointer, so the object must live as long as
    // the callbacks are registered. Disconnect removes these six by the same function addresses.
    CheckResult(SNV_RegisterLoadFileCallback(&Engine::OnLoadFileCallback, this));
    CheckResult(SNV_SetAudioStateCallback(&Engine::OnAudioStateCallback, this));
    CheckResult(SNV_SetRuntimeErrorCallback(&Engine::OnRuntimeErrorCallback, this));
    CheckResult(SNV_SetTranslationCallback(&Engine::OnTranslationCallback, this));
    CheckResult(SNV_SetListenerRotationCallback(&Engine::OnListenerRotationCallback, this));
    CheckResult(SNV_SetAudioTimeCallback(&Engine::OnAudioTimeCallback, this));
}

void Engine::Disconnect()
{
    // Results are not checked from here on: throwing at one of these calls would leave the later
    // ones undone, SNV_Disconnect among them.
    if (SNV_IsPlaying())
        SNV_Stop();
    SNV_RemoveLoadFileCallback(&Engine::OnLoadFileCallback);
    SNV_RemoveAudioStateCallback(&Engine::OnAudioStateCallback);
    SNV_RemoveRuntimeErrorCallback(&Engine::OnRuntimeErrorCallback);
    SNV_RemoveTranslationCallback(&Engine::OnTranslationCallback);
    SNV_RemoveListenerRotationCallback(&Engine::OnListenerRotationCallback);
    SNV_RemoveAudioTimeCallback(&Engine::OnAudioTimeCallback);
    SNV_Disconnect();
}

void Engine::CheckResult(int result)
{
    if (result == 0)
        return;
    // The load state is reset before the throw, so a failed call doesn't leave a load marked as
    // under way.
    mAsyncLoad = 0;
    mLoading = 0;
    const wchar_t* text = SNV_GetLastError();
    std::wstring message = text != nullptr ? text : L"";
    // Covers a null text and an empty one alike: code 7 then reads "Unknown error occured: code =
    // 7".
    if (message.empty())
        message = L"Unknown error occured: code = " + std::to_wstring(result);
    throw AudioException(message);
}

void Engine::Log(int level, const std::wstring& text)
{
    SNV_Log(level, text.c_str());
}

// ---- engine parameters, on the GUI thread -------------------------------------------

void Engine::OnParameterChanged(ParameterMarshallArgs* args)
{
    switch (args->Id) {
    case kLxnStatus:
        LxnStatus.Fire(nullptr, false);
        break;
    case kDisplayUpdate:
        OnDisplayUpdate(args->Index);
        break;
    case kStatusInfo:
        OnStatusInfo();
        break;
    case kAsyncLoadResult:
        CompleteAsyncLoad();
        break;
    case kDeviceNames:
        // Changes of the parameter's other items are ignored.
        if (args->Index == kNotAnsweringItem)
            OnSoundSystemNotAnswering();
        break;
    default:
        break;
    }
}

void Engine::OnDisplayUpdate(int index)
{
    const std::vector<std::wstring> titles = ReadTextList(kDisplayUpdate, index);
    API::MetaMap metadata;
    const API::Metadata_Type keys[] = {API::ARTIST, API::NAME, API::ALBUM};
    // The texts come in the order artist, name, album. A shorter list leaves the later keys out
    // instead of setting them empty: two texts give no ALBUM.
    for (size_t n = 0; n < 3 && n < titles.size(); ++n)
        metadata[keys[n]] = titles[n];
    MetaEventArgs args(L"", metadata);
    UpdateMeta.Fire(&args, false);
}

void Engine::OnStatusInfo()
{
    // The text as it is now: changes that came meanwhile may have emptied it
    // already, and a progress that never began is not ended.
    const std::wstring text = ReadText(kStatusInfo, 0);
    if (text.empty()) {
        ClearStatus();
        return;
    }
    // Replaces the text shown before. The index itself is not reset, so for a second text the test
    // below finds it at 0 or more and doesn't begin the progress again. For example, from -1 the
    // first text begins the progress and stores, say, 3; the next one clears 3 and stores its own
    // index.
    if (mStatusIndex >= 0)
        mHost.ClearStatus(mStatusIndex);
    if (mStatusIndex == -1)
        mHost.BeginProgress();
    mStatusIndex = mHost.PushStatus(text);
}

void Engine::OnRuntimeError()
{
    mHost.ShowMessage(kRuntimeErrorMessage);
    if (IParameterEditor* editor = Editor()) {
        try {
            // A graph without this parameter throws; catching that here lets the Stop below still
            // run.
            editor->SetParameterValue(kInputReload, 1.0f, 0, false);
        } catch (kova::error::IKovaException&) {
            // No input module to reload.
        }
    }
    Stop();
}

void Engine::ReloadCurrentSkin()
{
    try {
        // Only SkinException ends here; other exceptions go on to the caller.
        mHost.ReloadCurrentSkin();
    } catch (const SkinException&) {
        // The song plays without its Echoverse.
    }
}

// ---- callbacks, on engine threads -------------------------------------------------

void Engine::FireOnGuiThread(SnEvent& event, API::IEventArgs* args) noexcept
{
    try {
        // Both event and args are captured by address, and the callbacks keep args on their own
        // stack. This relies on Run not returning while the call can still be made.
        mRelay.Run([&event, args] { event.Fire(args, false); });
    } catch (...) {
        // The function is noexcept, so an exception that got past this point would end the
        // program. A failing handler therefore costs just a log entry, and nothing is thrown into
        // the engine's thread.
        LogFailure(L"an event handler failed", std::current_exception());
    }
}

void Engine::OnParameterCallback(int id, int index, void* user)
{
    auto* engine = static_cast<Engine*>(user);
    ParameterMarshallArgs args(id, index);
    engine->FireOnGuiThread(engine->ParameterMarshall, &args);
}

void Engine::OnLoadFileCallback(int, int, void* user)
{
    auto* engine = static_cast<Engine*>(user);
    // Tested here because the first branch below acts on the engine directly, without going
    // through the relay.
    if (engine->mRelay.IsClosed())
        return;
    // There are three outcomes, and mAutoAdvance is asked first. At 0 the engine is paused on this
    // thread and mHeldNext records the held step; otherwise a nonzero mCallbackMode stops playing,
    // and zero fires LoadNext.
    if (engine->mAutoAdvance == 0) {
        SNV_Pause();
        engine->mHeldNext = 1;
    } else if (engine->mCallbackMode != 0) {
        // Stop may load an empty file and fire SourceUpdated: GUI thread work.
        try {
            engine->mRelay.Run([engine] { engine->Stop(); });
        } catch (...) {
            LogFailure(L"stopping at the end of the song", std::current_exception());
        }
    } else {
        engine->FireOnGuiThread(engine->LoadNext, nullptr);
    }
}

void Engine::OnAudioStateCallback(int, int, void* user)
{
    auto* engine = static_cast<Engine*>(user);
    if (engine->mRelay.IsClosed())
        return;
    // Read on the engine's thread before the relay, so handlers get the state at the time of the
    // callback: 1 playing, 2 paused, 0 neither.
    const int state = SNV_IsPlaying() ? 1 : SNV_IsPaused() ? 2 : 0;
    StateChangeEventArgs args(state);
    engine->FireOnGuiThread(engine->StateChange, &args);
}

void Engine::OnRuntimeErrorCallback(int, int, void* user)
{
    auto* engine = static_cast<Engine*>(user);
    engine->FireOnGuiThread(engine->RuntimeError, nullptr);
}

void Engine::OnTranslationCallback(int, int index, void* user)
{
    auto* engine = static_cast<Engine*>(user);
    // The callback brings just an index. The three floats are fixed at -1.0f, so handlers can't
    // take a position from them.
    MotionEventArgs args(index, -1.0f, -1.0f, -1.0f);
    engine->FireOnGuiThread(engine->TranslationUpdate, &args);
}

void Engine::OnListenerRotationCallback(int, int, void* user)
{
    auto* engine = static_cast<Engine*>(user);
    engine->FireOnGuiThread(engine->RotationUpdate, nullptr);
}

void Engine::OnAudioTimeCallback(int, int, void* user)
{
    auto* engine = static_cast<Engine*>(user);
    engine->FireOnGuiThread(engine->TimeChange, nullptr);
}

// ---- handlers -------------------------------------------------------------------

int Engine::OnSkinPreLoadHandler::Invoke(API::IBase*, API::IEventArgs*)
{
    mOwner->OnSkinPreLoad();
    return 0;
}

int Engine::OnOptionsUpdateHandler::Invoke(API::IBase*, API::IEventArgs* args)
{
    // The cast is unchecked: this handler may only be subscribed to an event that fires
    // PropertyEventArgs.
    mOwner->OnOptionsUpdate(static_cast<PropertyEventArgs*>(args));
    return 0;
}

int Engine::OnRuntimeErrorHandler::Invoke(API::IBase*, API::IEventArgs*)
{
    mOwner->OnRuntimeError();
    return 0;
}

int Engine::OnMotionReloadHandler::Invoke(API::IBase*, API::IEventArgs*)
{
    mOwner->ReloadCurrentSkin();
    return 0;
}

int Engine::OnParameterMarshallHandler::Invoke(API::IBase*, API::IEventArgs* args)
{
    // Also unchecked; it holds because OnParameterCallback fires ParameterMarshall with exactly
    // this type.
    mOwner->OnParameterChanged(static_cast<ParameterMarshallArgs*>(args));
    return 0;
}

// ---- parameters through the engine's parameter editor ---------------------------------

std::vector<std::wstring> Engine::ReadTextList(int id, int item)
{
    IParameterEditor* editor = Editor();
    if (editor == nullptr)
        return {};
    try {
        const std::vector<std::wstring>* texts = nullptr;
        editor->GetParameterStringVector(id, texts, item);
        // The list is copied, so the result doesn't depend on the storage the editor pointed to. A
        // null pointer, a missing parameter and an empty list look the same to the caller.
        if (texts != nullptr)
            return *texts;
    } catch (kova::error::IKovaException&) {
        // No such parameter or item: nothing to read.
    }
    return {};
}

std::wstring Engine::ReadText(int id, int item)
{
    IParameterEditor* editor = Editor();
    if (editor == nullptr)
        return {};
    try {
        const wchar_t* text = nullptr;
        editor->GetParameterString(id, text, item);
        // Tested because building a wstring from a null pointer is undefined.
        if (text != nullptr)
            return text;
    } catch (kova::error::IKovaException&) {
    }
    return {};
}

float Engine::ReadValue(int id, int item)
{
    float value = 0.0f;
    if (IParameterEditor* editor = Editor()) {
        try {
            editor->GetParameterValue(id, value, item);
        } catch (kova::error::IKovaException&) {
            // Reset in case the call wrote to value before it threw, so a failed read gives 0.
            value = 0.0f;
        }
    }
    return value;
}

}  // namespace Sonvia::Services
