/*
 * Holds the settings of one source and forwards playback calls to its decoder, which is chosen
 * once from the name. The decoder reads gain, mute, loop and lead-in back through the IAudioInfo
 * interface. The decoder pointer can be null, from the start or after a refused Close, and each
 * forwarding call then answers as a source that has ended.
 */
#include "CAudioSource.h"

#include "CBassDecoder.h"
#include "CBassStreamingDecoder.h"
#include "SourceName.h"

#include <climits>
#include <cmath>

namespace {

// The name of a source that has no decoder in this system.
constexpr const wchar_t* kNoDecoderName = L"LXN";

}  // namespace

// The decoder is created in the body, not in the initializer list: CBassDecoder asks for the
// module id in its constructor, and mDecoder is declared before mModuleId.
CAudioSource::CAudioSource(int moduleId, const std::wstring& name) : mFilename(name), mModuleId(moduleId)
{
    if (name == kNoDecoderName)
        return;
    if (sonvia::input::IsStreamName(name))
        mDecoder = std::make_unique<CBassStreamingDecoder>(this);
    else
        mDecoder = std::make_unique<CBassDecoder>(this);
}

CAudioSource::~CAudioSource()
{
    // A decoder that refuses to close belongs to its worker from then on.
    if (mDecoder && !mDecoder->Close())
        mDecoder.release();
}

bool CAudioSource::Create()
{
    return mDecoder && mDecoder->Create();
}

bool CAudioSource::Close()
{
    if (!mDecoder)
        return false;
    if (mDecoder->Close())
        return true;
    // Its worker deletes it.
    mDecoder.release();
    // From here on the source behaves like one without a decoder, and the destructor will not
    // close it again.
    return false;
}

void CAudioSource::Flush()
{
    if (mDecoder)
        mDecoder->Flush();
}

void CAudioSource::Stop()
{
    if (mDecoder)
        mDecoder->Stop();
}

bool CAudioSource::Initialize(int32_t blockSize, int keptChannels)
{
    return mDecoder && mDecoder->Initialize(blockSize, keptChannels);
}

bool CAudioSource::IsStopped()
{
    return !mDecoder || mDecoder->IsStopped();
}

bool CAudioSource::IsCreated()
{
    return mDecoder && mDecoder->IsCreated();
}

bool CAudioSource::IsDataAvailable()
{
    return mDecoder && mDecoder->IsDataAvailable();
}

int CAudioSource::EndInLastBlock()
{
    return mDecoder ? mDecoder->EndInLastBlock() : 0;
}

void CAudioSource::GetMetaData(std::vector<std::wstring>& list)
{
    if (mDecoder)
        mDecoder->GetMetaData(list);
}

void CAudioSource::GetBuffer(int channel, float* output)
{
    if (mDecoder)
        mDecoder->GetBuffer(channel, output);
}

int32_t CAudioSource::Seek(int32_t milliseconds, bool relative)
{
    // Without a decoder the requested time is returned as if it had been reached.
    return mDecoder ? mDecoder->Seek(milliseconds, relative) : milliseconds;
}

int CAudioSource::GetChannelCount()
{
    return mDecoder ? mDecoder->GetChannels() : 0;
}

int CAudioSource::GetPlayTime()
{
    return mDecoder ? mDecoder->GetDuration() : 0;
}

int CAudioSource::GetSampleRate()
{
    return mDecoder ? mDecoder->GetSampleRate() : 0;
}

void CAudioSource::SetGain(int decibels)
{
    // Decibels to an amplitude factor: -20 gives 0.1, -6 about 0.501.
    mGain = decibels <= 0 ? std::pow(10.0f, static_cast<float>(decibels) / 20.0f) : 1.0f;
}

void CAudioSource::SetLeadInTime(long milliseconds)
{
    // long can be wider than 32 bits, so the value is limited before the cast.
    mLeadInTime = static_cast<int32_t>(milliseconds < 0 ? 0 : milliseconds > INT32_MAX ? INT32_MAX : milliseconds);
}
