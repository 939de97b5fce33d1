// The engine service: output device and buffer size with their options, the
// file types of the input module and the tags of files.
#include "engine/Engine.h"

#include "FileSystemPath.h"
#include "engine/EngineHost.h"

#include "events/EventDelivery.h"
#include "helpers/CoreLog.h"
#include "helpers/Utf8Text.h"
#include "settings/PropertyEventArgs.h"

#include "IAudioEngine.h"
#include "IParameterEditor.h"
#include "KovaErrors.h"

#include <climits>
#include <cwchar>
#include <sys/stat.h>

namespace Sonvia::Services {
namespace {

constexpr int kAudioFileInfo = 108;
constexpr int kInputReload = 110;
constexpr int kFileTypes = 111;
constexpr int kDeviceNames = 602;
constexpr int kDeviceListRequest = 1;
// Empty, or why only "Null" plays until the next start.
constexpr int kNotAnsweringItem = 2;
// "OutputDevice" -1: the Null device, which needs no sound system.
constexpr int kNullChoice = -1;
const wchar_t* const kNullDevice = L"Null";

const wchar_t* const kAudioSection = L"audio";
const wchar_t* const kOutputDeviceKey = L"OutputDevice";
const wchar_t* const kOutputBufferSizeKey = L"OutputBufferSize";

// A size or rate the input module knows: a whole number below the unsigned -1
// it gives for none; a rate of 0 is none too.
bool IsKnownCount(const std::wstring& text, bool zeroIsNone)
{
    if (text.empty() || text.find_first_not_of(L"0123456789") != std::wstring::npos)
        return false;
    const unsigned long long value = std::wcstoull(text.c_str(), nullptr, 10);
    return value < 4294967295ULL && (value > 0 || !zeroIsNone);
}

int BufferSizeOfStep(int step)
{
    switch (step) {
    case 1: return 1024;
    case 3: return 4096;
    case 4: return 8192;
    default: return 2048;
    }
}

// A decimal number as the options file holds it; 0 when there is none.
int StepOfText(const std::wstring& text)
{
    const long value = std::wcstol(text.c_str(), nullptr, 10);
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

}  // namespace

void Engine::GetOutputBufferSizeRange(int* min, int* max)
{
    if (min != nullptr)
        *min = 2;
    if (max != nullptr)
        *max = 3;
}

int Engine::GetOutputBufferSize()
{
    int size = 0;
    SNV_GetOutputBufferSize(&size);
    switch (size) {
    case 1024: return 1;
    case 2048: return 2;
    case 4096: return 3;
    case 8192: return 4;
    default: return 0;
    }
}

void Engine::SetOutputBufferSize(int step)
{
    bool restart = false;
    if ((SNV_IsPlaying() || SNV_IsPaused()) && GetOutputBufferSize() != step) {
        Stop();
        restart = true;
    }
    SNV_SetOutputBufferSize(BufferSizeOfStep(step));
    if (restart)
        mHost.PlayCurrentEntry(false);
}

int Engine::GetOutputDevice()
{
    int device = 0;
    SNV_GetOutputDevice(&device);
    if (device == kNullChoice)
        return FindOutputDevice(mDeviceNames, kNullDevice);
    return device;
}

void Engine::GetOutputDeviceNames(std::vector<std::wstring>& names)
{
    if (SNV_GetEngineInstance() == nullptr)
        return;
    RequestOutputDevices();
    names.insert(names.end(), mDeviceNames.begin(), mDeviceNames.end());
}

std::wstring Engine::GetOutputDeviceName()
{
    if (SNV_GetEngineInstance() == nullptr)
        return L"";
    int device = 0;
    SNV_GetOutputDevice(&device);
    if (device == kNullChoice)
        return kNullDevice;
    if (device < 0 || device >= static_cast<int>(mDeviceNames.size()))
        return L"";
    return mDeviceNames[static_cast<size_t>(device)];
}

int Engine::FindOutputDevice(const std::vector<std::wstring>& names, const std::wstring& name)
{
    for (size_t n = names.size(); n > 0; --n) {
        if (names[n - 1] == name)
            return static_cast<int>(n - 1);
    }
    return -1;
}

void Engine::RequestOutputDevices()
{
    if (SNV_GetEngineInstance() == nullptr)
        return;
    if (mStartChoicePending) {
        mStartChoicePending = false;
        PostDeviceJob(DeviceJob{DeviceJob::Kind::Choose, mChosenOutputDevice, false, mDeviceChoice});
    } else if (mDevicesState == OutputDevices::Unknown) {
        PostDeviceJob(DeviceJob{});
    }
}

void Engine::StartOutputDevice()
{
    if (mChosenOutputDevice != kNullDevice)
        RequestOutputDevices();
}

void Engine::SetOutputDevice(const std::wstring& name)
{
    if (SNV_GetEngineInstance() == nullptr)
        return;
    ++mDeviceChoice;
    mStartChoicePending = false;
    if (name == kNullDevice) {
        mChosenOutputDevice = name;
        // A job under way may hold the output module for as long as the
        // sound system takes: "Null" then follows it on the device thread.
        if (mDeviceJobsPending == 0) {
            UseNullDevice();
            return;
        }
    }
    PostDeviceJob(DeviceJob{DeviceJob::Kind::Choose, name, true, mDeviceChoice});
}

void Engine::SetOutputDeviceIndex(int index)
{
    if (index < 0 || index >= static_cast<int>(mDeviceNames.size()))
        return;
    SetOutputDevice(mDeviceNames[static_cast<size_t>(index)]);
}

void Engine::UseNullDevice()
{
    int current = 0;
    SNV_GetOutputDevice(&current);
    bool restart = false;
    if ((SNV_IsPlaying() || SNV_IsPaused()) && current != kNullChoice) {
        Stop();
        restart = true;
    }
    SNV_SetOutputDevice(kNullChoice);
    if (restart)
        mHost.PlayCurrentEntry(false);
}

void Engine::PostDeviceJob(const DeviceJob& job)
{
    if (mDevicesState != OutputDevices::Listed && mDevicesState != OutputDevices::NotAnswering &&
        !IsNullChoice(job))
        mDevicesState = OutputDevices::Listing;
    ++mDeviceJobsPending;
    mDeviceWork.Post([this, job] { RunDeviceJob(job); });
}

bool Engine::IsNullChoice(const DeviceJob& job)
{
    return job.kind == DeviceJob::Kind::Choose && job.name == kNullDevice;
}

// On the device thread.
void Engine::RunDeviceJob(const DeviceJob& job)
{
    // "Null" needs no sound system: nothing is listed for it.
    const bool null = IsNullChoice(job);
    bool notAnswering = false;
    std::vector<std::wstring> names;
    if (!null)
        names = ListOutputDevicesNow(notAnswering);
    int device = kNullChoice;
    if (!null && job.kind == DeviceJob::Kind::Choose && !notAnswering)
        device = FindOutputDevice(names, job.name);
    bool chosen = false;
    if (null || device >= 0) {
        bool current = false;
        mDeviceWork.RunOnGuiThread([&] {
            // A later choice has a job of its own after this one.
            current = job.choice == mDeviceChoice;
            int now = 0;
            SNV_GetOutputDevice(&now);
            if (current && (SNV_IsPlaying() || SNV_IsPaused()) && now != device) {
                Stop();
                mRestartOwed = true;
            }
        });
        // Opening it is what may wait on the sound system.
        if (current && !mDeviceWork.IsClosing()) {
            chosen = SNV_SetOutputDevice(device) == 0;
            if (!null)
                notAnswering = SoundSystemNotAnswering();
        }
    }
    mDeviceWork.RunOnGuiThread([&] { EndDeviceJob(job, null ? nullptr : &names, notAnswering, chosen); });
}

// On the device thread.
std::vector<std::wstring> Engine::ListOutputDevicesNow(bool& notAnswering)
{
    notAnswering = false;
    IAudioEngine* engine = SNV_GetEngineInstance();
    if (engine == nullptr)
        return {};
    try {
        // The output module makes its list (and starts the sound system) when
        // asked through item 1; one without that item has made it already.
        engine->GetParameterEditor()->SetParameterStringAndWait(kDeviceNames, L"", kDeviceListRequest, false);
    } catch (kova::error::IKovaException&) {
    }
    notAnswering = SoundSystemNotAnswering();
    return ReadTextList(kDeviceNames, 0);
}

bool Engine::SoundSystemNotAnswering()
{
    // An output module without the item never gives up on the sound system.
    return !ReadText(kDeviceNames, kNotAnsweringItem).empty();
}

void Engine::OnSoundSystemNotAnswering()
{
    if (mDevicesState == OutputDevices::NotAnswering || !SoundSystemNotAnswering())
        return;
    // A play gave up opening the device in use: the device thread's list
    // tells it, naming that device.
    DeviceJob job;
    job.kind = DeviceJob::Kind::Played;
    SNV_GetOutputDevice(&job.played);
    PostDeviceJob(job);
}

void Engine::EndDeviceJob(const DeviceJob& job, std::vector<std::wstring>* names, bool notAnswering, bool chosen)
{
    --mDeviceJobsPending;
    const bool current = job.kind == DeviceJob::Kind::Choose && job.choice == mDeviceChoice;
    if (chosen && current && job.usersChoice)
        mChosenOutputDevice = job.name;
    // A song stopped for a choice plays again on the last choice's device.
    if (mRestartOwed && (current || mDeviceJobsPending == 0)) {
        mRestartOwed = false;
        if (!SNV_IsPlaying() && !SNV_IsPaused())
            mHost.PlayCurrentEntry(false);
    }
    if (names != nullptr) {
        mDeviceNames = std::move(*names);
        mDevicesState = notAnswering ? OutputDevices::NotAnswering : OutputDevices::Listed;
    }
    OutputDevicesChanged.Fire(nullptr, false);
    if (!notAnswering || mToldNotAnswering)
        return;
    mToldNotAnswering = true;
    const std::wstring text =
        L"The sound system did not answer when Sonvia asked for " + AskedFor(job) +
        L". Sonvia plays to no device until it is started again.";
    Helpers::CoreLog::LogError(L"Audio Engine: " + text);
    mHost.ShowMessage(text);
}

std::wstring Engine::AskedFor(const DeviceJob& job) const
{
    std::wstring device;
    switch (job.kind) {
    case DeviceJob::Kind::List:
        return L"the list of output devices";
    case DeviceJob::Kind::Choose:
        device = job.name;
        break;
    case DeviceJob::Kind::Played:
        if (job.played < 0 || job.played >= static_cast<int>(mDeviceNames.size()))
            return L"the output device it played on";
        device = mDeviceNames[static_cast<size_t>(job.played)];
        break;
    }
    return device.empty() ? L"the default output device" : L"the output device \"" + device + L"\"";
}

void Engine::OnOptionsUpdate(PropertyEventArgs* args)
{
    if (args == nullptr)
        return;
    PropertyMap* audio = mHost.GetOptions().GetSection(kAudioSection);
    if (args->Reason == 0) {
        // Kept even when the device is missing now (a USB device unplugged
        // for this run): only the user's own choice replaces it. "Null" needs
        // no sound system at all: nothing of it is started.
        const std::wstring saved = audio->Get(kOutputDeviceKey);
        if (saved == kNullDevice) {
            SetOutputDevice(saved);
        } else {
            mChosenOutputDevice = saved;
            ++mDeviceChoice;
            // Opened on the device thread once the window can hear of it: at
            // start the options are read before the window is there.
            mStartChoicePending = true;
            if (EventDelivery::GetMarshaller() != nullptr)
                RequestOutputDevices();
        }
        SetOutputBufferSize(StepOfText(audio->Get(kOutputBufferSizeKey)));
    } else if (args->Reason == 1) {
        // A list that is not in, or only "Null" while the sound system does
        // not answer, is no choice to keep: the next start tries again.
        std::wstring device = mChosenOutputDevice;
        if (device.empty() && mDevicesState == OutputDevices::Listed)
            device = GetOutputDeviceName();
        audio->Clear();
        audio->Set(kOutputDeviceKey, device);
        audio->Set(kOutputBufferSizeKey, std::to_wstring(GetOutputBufferSize()));
    }
}

void Engine::ReloadInputModule()
{
    IAudioEngine* engine = SNV_GetEngineInstance();
    if (engine == nullptr)
        return;
    try {
        engine->GetParameterEditor()->SetParameterValue(kInputReload, 1.0f, 0, false);
    } catch (kova::error::IKovaException&) {
        // No input module to reload.
    }
}

void Engine::GetImportFileTypes(std::vector<std::wstring>& types)
{
    if (SNV_GetEngineInstance() == nullptr)
        return;
    const std::vector<std::wstring> list = ReadTextList(kFileTypes, 0);
    types.insert(types.end(), list.begin(), list.end());
}

void Engine::GetLinkFileTypes(std::vector<std::wstring>& types)
{
    if (SNV_GetEngineInstance() == nullptr)
        return;
    const std::vector<std::wstring> list = ReadTextList(kFileTypes, 1);
    types.insert(types.end(), list.begin(), list.end());
}

void Engine::GetAudioFileInfo(const std::wstring& path, API::IMetadata* out)
{
    if (out == nullptr)
        return;
    std::lock_guard<std::mutex> guard(mFileInfoLock);
    IAudioEngine* engine = SNV_GetEngineInstance();
    if (engine == nullptr)
        return;
    try {
        engine->GetParameterEditor()->SetParameterStringAndWait(kAudioFileInfo, path.c_str(), 0, false);
    } catch (kova::error::IKovaException&) {
        return;
    }
    FillMetadata(ReadTextList(kAudioFileInfo, 0), out);
}

bool Engine::OpensAsAudio(const std::wstring& path, API::MetaMap& tags)
{
    // A pipe or a device would keep the engine's read waiting.
    struct stat info;
    if (stat(sonvia::PathBytes(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    GetAudioFileInfo(path, &tags);
    const auto channels = tags.find(API::CHANNELS);
    return channels != tags.end() && std::wcstol(channels->second.c_str(), nullptr, 10) > 0;
}

void Engine::ReadSourceInfo(API::IMetadata* out, int source)
{
    if (out == nullptr)
        return;
    std::lock_guard<std::mutex> guard(mFileInfoLock);
    FillMetadata(ReadTextList(kAudioFileInfo, source), out);
}

void Engine::ReadStreamInfo(API::IMetadata* out)
{
    if (out == nullptr)
        return;
    std::vector<std::wstring> list;
    {
        std::lock_guard<std::mutex> guard(mFileInfoLock);
        list = ReadTextList(kAudioFileInfo, 0);
    }
    // The input module names a stream after its address first (".../live"
    // is "live"): only a later NAME is a title the stream sent (a tag in its
    // first bytes, the station's name). Its TIME is the length of the bytes
    // fetched, which is not the stream's. A live stream has no size: the
    // module gives the unsigned -1 for it, and a rate of 0 (or the top of the
    // range) for the rate it cannot work out; neither is stored.
    std::vector<std::wstring> sent;
    for (size_t n = 0; n + 1 < list.size(); n += 2) {
        if (list[n] == L"TIME" || (n == 0 && list[n] == L"NAME"))
            continue;
        if ((list[n] == L"SIZE" || list[n] == L"BIT_RATE") && !IsKnownCount(list[n + 1], list[n] == L"BIT_RATE"))
            continue;
        sent.push_back(list[n]);
        sent.push_back(list[n + 1]);
    }
    FillMetadata(sent, out);
}

void Engine::FillMetadata(const std::vector<std::wstring>& list, API::IMetadata* out)
{
    for (size_t n = 0; n + 1 < list.size(); n += 2) {
        const API::Metadata_Type key = API::MetaMap::GetTypeFromName(list[n]);
        if (key != API::METADATA_NONE)
            out->SetValue(key, Helpers::ToUtf8(list[n + 1]).c_str());
    }
}

}  // namespace Sonvia::Services
