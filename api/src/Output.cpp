// The output device, its buffer size and the engine's run-time error.
#include "EngineAccess.h"

#include "JoinedText.h"
#include "ParameterIds.h"

using namespace sonvia::api;

namespace {

// The output module lists its devices (and starts PortAudio) only when asked,
// through item 1; a module without that item has listed them already.
int ListOutputDevices()
{
    try {
        return ApplyText(ids::kDeviceNames, L"", 1);
    } catch (kova::error::IKovaException&) {
        return 0;
    }
}

}  // namespace

extern "C" {

int SNV_SetOutputDevice(int device)
{
    if (!Connected())
        return 0;
    return Guarded(__func__, [&] { return Apply(ids::kOutputDevice, static_cast<float>(device), 0); });
}

int SNV_GetOutputDevice(int* device)
{
    if (device == nullptr)
        return kRefused;
    if (!Connected()) {
        *device = 0;
        return 0;
    }
    return Guarded(__func__, [&] { return ReadInt(ids::kOutputDevice, 0, *device); });
}

int SNV_GetOutputDeviceNamesSize(int* size)
{
    if (size == nullptr)
        return kRefused;
    if (!Connected())
        return 0;
    return Guarded(__func__, [&] {
        const std::vector<std::wstring>* names = nullptr;
        int status = ListOutputDevices();
        if (status == 0)
            status = ReadTextList(ids::kDeviceNames, 0, names);
        if (status == 0)
            *size = JoinedLength(*names);
        return status;
    });
}

int SNV_GetOutputDeviceNames(wchar_t* names)
{
    if (names == nullptr)
        return kRefused;
    if (!Connected())
        return 0;
    return Guarded(__func__, [&] {
        const std::vector<std::wstring>* list = nullptr;
        int status = ListOutputDevices();
        if (status == 0)
            status = ReadTextList(ids::kDeviceNames, 0, list);
        if (status == 0)
            WriteJoined(*list, L'^', names);
        return status;
    });
}

int SNV_SetOutputBufferSize(int size)
{
    if (!Connected())
        return 0;
    // A refused size is logged by the engine; callers read the size back.
    return Guarded(__func__, [&] {
        Stream().SetAudioBufferSize(size);
        return 0;
    });
}

int SNV_GetOutputBufferSize(int* size)
{
    if (size == nullptr)
        return kRefused;
    if (!Connected()) {
        *size = 0;
        return 0;
    }
    return Guarded(__func__, [&] { return ReadInt(ids::kAudioBufferSize, 0, *size); });
}

int SNV_GetRuntimeError()
{
    if (!Connected())
        return 0;
    return Guarded(__func__, [] {
        float error = 0.0f;
        return ReadValue(ids::kRuntimeError, 0, error);
    });
}

}  // extern "C"
