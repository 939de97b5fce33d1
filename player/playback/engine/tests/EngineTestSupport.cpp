#include "EngineTestSupport.h"

#include "FileSystemPath.h"
#include "engine/MessageEventArgs.h"
#include "engine/MetaEventArgs.h"
#include "engine/MotionEventArgs.h"
#include "engine/SourceEventArgs.h"
#include "engine/StateChangeEventArgs.h"

#include "errors/SkinException.h"
#include "events/EventDelivery.h"
#include "helpers/Utf8Text.h"
#include "metadata/MetaMap.h"

#include "ApiEngine.h"
#include "AudioFixtures.h"
#include "EngineFolders.h"
#include "IAudioEngine.h"
#include "IParameter.h"
#include "IParameterEditor.h"
#include "TestMedia.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace Sonvia::Testing {
namespace {

constexpr int kSaveOutputMode = 600;

const char* const kHomeVariables[] = {"HOME",           "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                     "XDG_CACHE_HOME", "XDG_STATE_HOME",  "SONVIA_MACHINE_DATA"};

IParameterEditor& Editor()
{
    return *SNV_GetEngineInstance()->GetParameterEditor();
}

// The engine's own object of a parameter, for writing as its module does.
IParameter* FindParameter(int id)
{
    IInfoIterator<IParameterInfo*>* listing = Editor().GetParameters(-1);
    for (listing->First(); !listing->IsDone(); listing->Next()) {
        IParameterInfo* info = listing->GetCurrent();
        if (info != nullptr && info->GetParameterID() == id)
            return static_cast<IParameter*>(info);
    }
    return nullptr;
}

}  // namespace

// ---- TemporaryHome ---------------------------------------------------------------

TemporaryHome::TemporaryHome()
{
    std::string pattern = (fs::temp_directory_path() / "sonvia-engine-service-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        ADD_FAILURE() << "mkdtemp failed";
    mRoot = pattern;
    for (const char* folder : {"config", "data", "cache", "state", "machine", "Log", "Temp", "files"})
        fs::create_directories(fs::path(mRoot) / folder);
    const std::string values[] = {mRoot,           mRoot + "/config", mRoot + "/data",
                                  mRoot + "/cache", mRoot + "/state",  mRoot + "/machine"};
    for (size_t n = 0; n < std::size(kHomeVariables); ++n) {
        const char* old = std::getenv(kHomeVariables[n]);
        mSaved.emplace_back(kHomeVariables[n], old != nullptr ? old : "");
        setenv(kHomeVariables[n], values[n].c_str(), 1);
    }
}

TemporaryHome::~TemporaryHome()
{
    for (const auto& [name, value] : mSaved) {
        if (value.empty())
            unsetenv(name.c_str());
        else
            setenv(name.c_str(), value.c_str(), 1);
    }
    std::error_code ignored;
    fs::remove_all(mRoot, ignored);
}

// ---- TestEngineHost ---------------------------------------------------------------

TestEngineHost::TestEngineHost(const std::string& logFolder, const std::string& tempFolder)
    : mLogFolder(sonvia::PathText(logFolder)), mTempFolder(sonvia::PathText(tempFolder))
{
}

int TestEngineHost::PushStatus(const std::wstring& text)
{
    std::lock_guard<std::mutex> guard(mLock);
    const int index = mNextStatus++;
    mStatusCalls.push_back(L"push:" + text + L"=" + std::to_wstring(index));
    return index;
}

void TestEngineHost::ClearStatus(int index)
{
    std::lock_guard<std::mutex> guard(mLock);
    mStatusCalls.push_back(L"clear:" + std::to_wstring(index));
}

void TestEngineHost::BeginProgress()
{
    std::lock_guard<std::mutex> guard(mLock);
    mStatusCalls.push_back(L"begin");
}

void TestEngineHost::EndProgress()
{
    std::lock_guard<std::mutex> guard(mLock);
    mStatusCalls.push_back(L"end");
}

void TestEngineHost::ShowMessage(const std::wstring& text)
{
    std::lock_guard<std::mutex> guard(mLock);
    mMessages.push_back(text);
}

void TestEngineHost::RegisterCommandGroup(const std::string& prefix, Services::ICommandGroup& group)
{
    registeredPrefix = prefix;
    registeredGroup = &group;
}

void TestEngineHost::PlayCurrentEntry(bool withSkin)
{
    std::lock_guard<std::mutex> guard(mLock);
    mPlayCurrentEntry.push_back(withSkin);
}

bool TestEngineHost::GetCurrentEntry(std::wstring& location, bool& isProtected)
{
    location = currentLocation;
    isProtected = currentProtected;
    return hasCurrentEntry;
}

std::wstring TestEngineHost::FetchRemotePlaylist(const std::wstring& location)
{
    fetched.push_back(location);
    return L"";
}

void TestEngineHost::ReloadCurrentSkin()
{
    {
        std::lock_guard<std::mutex> guard(mLock);
        ++mSkinReloads;
    }
    if (skinReloadFails)
        throw Services::SkinException(L"Echoverse Manager: the package cannot be read", 0);
}

void TestEngineHost::RunPendingCalls()
{
    if (marshaller != nullptr)
        marshaller->RunPending();
}

std::vector<std::wstring> TestEngineHost::StatusCalls()
{
    std::lock_guard<std::mutex> guard(mLock);
    return mStatusCalls;
}

std::vector<std::wstring> TestEngineHost::Messages()
{
    std::lock_guard<std::mutex> guard(mLock);
    return mMessages;
}

std::vector<bool> TestEngineHost::PlayCurrentEntryCalls()
{
    std::lock_guard<std::mutex> guard(mLock);
    return mPlayCurrentEntry;
}

int TestEngineHost::SkinReloads()
{
    std::lock_guard<std::mutex> guard(mLock);
    return mSkinReloads;
}

// ---- EventRecorder --------------------------------------------------------------------

EventRecorder::EventRecorder(API::IEvent& event, Keep keep) : mEvent(event), mKeep(std::move(keep))
{
    mEvent.Subscribe(this);
}

EventRecorder::~EventRecorder()
{
    mEvent.Unsubscribe(this);
}

int EventRecorder::Invoke(API::IBase*, API::IEventArgs* args)
{
    std::wstring value = mKeep ? mKeep(args) : L"";
    std::lock_guard<std::mutex> guard(mLock);
    mValues.push_back(std::move(value));
    mThreads.push_back(std::this_thread::get_id());
    return 0;
}

int EventRecorder::Count()
{
    std::lock_guard<std::mutex> guard(mLock);
    return static_cast<int>(mValues.size());
}

std::vector<std::wstring> EventRecorder::Values()
{
    std::lock_guard<std::mutex> guard(mLock);
    return mValues;
}

bool EventRecorder::AllOn(std::thread::id thread)
{
    std::lock_guard<std::mutex> guard(mLock);
    for (std::thread::id ran : mThreads) {
        if (ran != thread)
            return false;
    }
    return true;
}

std::wstring KeepState(API::IEventArgs* args)
{
    return std::to_wstring(static_cast<Services::StateChangeEventArgs*>(args)->GetState());
}

std::wstring KeepSource(API::IEventArgs* args)
{
    auto* source = static_cast<Services::SourceEventArgs*>(args);
    return std::to_wstring(source->GetSource()) + L":" + Helpers::FromUtf8(source->GetSourceName());
}

std::wstring KeepMessage(API::IEventArgs* args)
{
    return static_cast<Services::MessageEventArgs*>(args)->Message;
}

std::wstring KeepMotion(API::IEventArgs* args)
{
    auto* motion = static_cast<Services::MotionEventArgs*>(args);
    std::wostringstream text;
    text << motion->Channel << L" " << motion->X << L" " << motion->Y << L" " << motion->Z;
    return text.str();
}

std::wstring KeepMeta(API::IEventArgs* args)
{
    auto* meta = static_cast<Services::MetaEventArgs*>(args);
    std::wstring text = meta->Location;
    for (const auto& [key, value] : meta->Metadata)
        text += L"|" + API::MetaMap::GetNameFromType(key) + L"=" + value;
    return text;
}

// ---- EngineTest ----------------------------------------------------------------------

EngineTest::EngineTest() : host(home.Path("Log"), home.Path("Temp"))
{
    EventDelivery::SetMarshaller(&marshaller);
    EventDelivery::SetExiting(false);
    host.marshaller = &marshaller;
    API::MetaMap::InitTables();
    engine = std::make_unique<Services::Engine>(Helpers::FromUtf8(EngineFolders::ExecutableFolder()), host);
}

EngineTest::~EngineTest()
{
    if (started)
        engine->Close();
    engine.reset();
    EventDelivery::SetMarshaller(nullptr);
    EventDelivery::SetExiting(false);
}

void EngineTest::Start()
{
    engine->Initialize();
    started = true;
    engine->SetOutputDevice(L"Null");
    ASSERT_EQ(L"Null", engine->GetOutputDeviceName());
}

void EngineTest::RenderToFile()
{
    ASSERT_EQ(0, Editor().SetParameterValueAndWait(kSaveOutputMode, 2.0f, 0, false));
}

bool EngineTest::PumpUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (marshaller.RunPending() > 0)
            continue;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void EngineTest::PumpEngineQueue()
{
    ASSERT_TRUE(DrainEngineParameterQueue([this](const std::function<bool()>& done) { return PumpUntil(done); }));
}

bool EngineTest::EngineQueueDrainsUnaided()
{
    return DrainEngineParameterQueue([](const std::function<bool()>& done) { return WaitFor(done); });
}

std::string EngineTest::WriteWav(const std::string& name, int channels, double seconds, float amplitude)
{
    const std::string path = home.Path("files/" + name);
    const long frames = static_cast<long>(seconds * 44100.0);
    EXPECT_TRUE(WriteAudioFile(path, AudioFormat::Wav, channels, 44100, frames, [&](long frame, int) {
        return amplitude * static_cast<float>(std::sin(2.0 * 3.14159265358979 * 440.0 * frame / 44100.0));
    }));
    return path;
}

std::string EngineTest::WriteTaggedMp3(const std::string& name, const std::string& title, const std::string& artist,
                                       const std::string& album)
{
    const std::string path = home.Path("files/" + name);
    const std::vector<float> signal = sonvia::input::test::MakeSignal(44100, 2);
    const std::string error = sonvia::input::test::WriteMp3(path, signal, 2, 44100,
                                                             {{"title", title}, {"artist", artist}, {"album", album}}, 3);
    EXPECT_EQ("", error);
    return path;
}

void WriteModuleTexts(int id, int item, const std::vector<std::wstring>& texts)
{
    IParameter* parameter = FindParameter(id);
    ASSERT_NE(nullptr, parameter) << "no parameter " << id;
    parameter->SetParameterStringVector(&texts, item);
}

void WriteModuleText(int id, int item, const std::wstring& text)
{
    IParameter* parameter = FindParameter(id);
    ASSERT_NE(nullptr, parameter) << "no parameter " << id;
    parameter->SetParameterString(text.c_str(), item, false, true);
}

}  // namespace Sonvia::Testing
