// Whole motion recordings in and out of the engine as blocks of floats. A
// request is an item write on the module's data parameter: item 0 save, 1 load,
// 2 size; the samples travel in items 3 (and 4). The rotation is the head
// tracker's 307 (request value 1.0), a translation the room's 213 (request
// value = motion channel: 0 the listener, else a source's room channel).
//
// Every request, the load too, is answered on the calling thread: the data
// items are shared by all requests of a parameter, so a load left to the
// update thread would find them overwritten by a save or size request made
// meanwhile, and would load that block in place of the one given.
#include "EngineAccess.h"

#include "EngineEntryPoints.h"
#include "ParameterIds.h"
#include "SourceChannel.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace sonvia::api;

namespace {

constexpr int kSaveRequest = 0;
constexpr int kLoadRequest = 1;
constexpr int kSizeRequest = 2;
constexpr int kFirstData = 3;
constexpr int kSecondData = 4;

constexpr float kRotationRequest = 1.0f;
constexpr float kListenerChannel = 0.0f;

int QuerySize(int id, float request, int& count)
{
    // The module answers on this thread, replacing the request by the count;
    // the request's own status does not matter, the read tells.
    Apply(id, request, kSizeRequest, true);
    return ReadInt(id, kSizeRequest, count);
}

// `second` is null for the one-list rotation block. The outputs point into
// the data items the module has just filled.
int FetchBlock(int id, float request, const float*& first, const float** second, int& count)
{
    int status = Apply(id, request, kSaveRequest, true);
    if (status != 0)
        return status;
    const float* values = nullptr;
    int length = 0;
    status = ReadValuesInPlace(id, kFirstData, values, length);
    if (status != 0)
        return status;
    if (length > 0)
        first = values;
    if (second != nullptr) {
        status = ReadValuesInPlace(id, kSecondData, values, length);
        if (status != 0)
            return status;
        if (length > 0)
            *second = values;
    }
    count = length;
    return 0;
}

// The module takes the block out of the data items when it loads: the engine
// then holds the samples once, in the recorder.
int LoadBlock(int id, float request, std::vector<float>&& first, std::vector<float>* second)
{
    int status = ApplyValueList(id, std::move(first), kFirstData);
    if (status == 0 && second != nullptr)
        status = ApplyValueList(id, std::move(*second), kSecondData);
    if (status != 0)
        return status;
    return Apply(id, request, kLoadRequest, true);
}

// More samples than a block may hold: told as the last error, nothing changes.
bool TooLong(int count)
{
    if (count <= SNV_MAX_MOTION_SAMPLES)
        return false;
    const std::wstring text = L"A motion block of " + std::to_wstring(count) + L" samples was refused: the engine holds " +
                              std::to_wstring(SNV_MAX_MOTION_SAMPLES) + L" at most.";
    WriteToLog(5, text.c_str());
    return true;
}

int LoadTranslation(const char* function, const float* x, const float* y, int count,
                    const SNV_AudioFileChannels* record, int source)
{
    if (count <= 0)
        return kRefused;
    if (x == nullptr || y == nullptr)
        return kRefused;
    if (record != nullptr && !IsSourceIndex(source))
        return kRefused;
    return Guarded(function, [&] {
        if (TooLong(count))
            return kRefused;
        std::vector<float> xs(x, x + count);
        std::vector<float> ys(y, y + count);
        if (!Connected())
            return 0;
        const float channel = record != nullptr ? static_cast<float>(RoomChannel(*record, source)) : kListenerChannel;
        return LoadBlock(ids::kMotionSerialize, channel, std::move(xs), &ys);
    });
}

}  // namespace

extern "C" {

int SNV_GetListenerRotationDataSize(int* count)
{
    if (count == nullptr)
        return kRefused;
    if (!Connected())
        return 0;
    return Guarded(__func__, [&] { return QuerySize(ids::kMotionData, kRotationRequest, *count); });
}

int SNV_GetListenerTranslationDataSize(int* count)
{
    if (count == nullptr)
        return kRefused;
    if (!Connected())
        return 0;
    return Guarded(__func__, [&] { return QuerySize(ids::kMotionSerialize, kListenerChannel, *count); });
}

int SNV_GetSourceTranslationDataSize(SNV_AudioFileChannels* channels, int source, int* count)
{
    if (channels == nullptr || !IsSourceIndex(source) || count == nullptr)
        return kRefused;
    if (!Connected())
        return 0;
    return Guarded(__func__, [&] {
        return QuerySize(ids::kMotionSerialize, static_cast<float>(RoomChannel(*channels, source)), *count);
    });
}

int SNV_GetListenerRotationData2(const float** data, int* count)
{
    if (data == nullptr || count == nullptr)
        return kRefused;
    if (!Connected())
        return 0;
    return Guarded(__func__, [&] { return FetchBlock(ids::kMotionData, kRotationRequest, *data, nullptr, *count); });
}

int SNV_GetListenerTranslationData2(const float** x, const float** y, int* count)
{
    if (x == nullptr || y == nullptr || count == nullptr)
        return kRefused;
    if (!Connected())
        return 0;
    return Guarded(__func__, [&] { return FetchBlock(ids::kMotionSerialize, kListenerChannel, *x, y, *count); });
}

int SNV_GetSourceTranslationData2(SNV_AudioFileChannels* channels, int source, const float** x, const float** y,
                                  int* count)
{
    if (channels == nullptr || !IsSourceIndex(source) || x == nullptr || y == nullptr || count == nullptr)
        return kRefused;
    if (!Connected())
        return 0;
    return Guarded(__func__, [&] {
        return FetchBlock(ids::kMotionSerialize, static_cast<float>(RoomChannel(*channels, source)), *x, y, *count);
    });
}

int SNV_LoadListenerRotationData(const float* data, int count)
{
    if (count <= 0) {
        std::fputs("Invalid data size in call to load rotation data.\n", stdout);
        std::fflush(stdout);
        return kRefused;
    }
    if (data == nullptr)
        return kRefused;
    return Guarded(__func__, [&] {
        if (TooLong(count))
            return kRefused;
        std::vector<float> samples(data, data + count);
        if (!Connected())
            return 0;
        return LoadBlock(ids::kMotionData, kRotationRequest, std::move(samples), nullptr);
    });
}

int SNV_LoadListenerTranslationData(const float* x, const float* y, int count)
{
    return LoadTranslation(__func__, x, y, count, nullptr, 0);
}

int SNV_LoadSourceTranslationData(SNV_AudioFileChannels* channels, int source, const float* x, const float* y,
                                  int count)
{
    if (count > 0 && channels == nullptr)
        return kRefused;
    return LoadTranslation(__func__, x, y, count, channels, source);
}

int SNV_SetListenerRotationData(const float* data, int count)
{
    return SNV_LoadListenerRotationData(data, count);
}

int SNV_SetListenerTranslationData(const float* x, const float* y, int count)
{
    return SNV_LoadListenerTranslationData(x, y, count);
}

int SNV_SetSourceTranslationData(SNV_AudioFileChannels* channels, int source, const float* x, const float* y,
                                 int count)
{
    return SNV_LoadSourceTranslationData(channels, source, x, y, count);
}

int SNV_GetListenerRotationData(float*)
{
    const float* data = nullptr;
    int count = 0;
    return SNV_GetListenerRotationData2(&data, &count);
}

int SNV_GetListenerTranslationData(float*, float*)
{
    const float* x = nullptr;
    const float* y = nullptr;
    int count = 0;
    return SNV_GetListenerTranslationData2(&x, &y, &count);
}

int SNV_GetSourceTranslationData(SNV_AudioFileChannels* channels, int source, float* x, float* y)
{
    // Loads nothing (a count of 0) and so answers 1; the Data2 form reads.
    return SNV_LoadSourceTranslationData(channels, source, x, y, 0);
}

}  // extern "C"
