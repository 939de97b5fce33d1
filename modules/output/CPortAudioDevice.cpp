#include "CPortAudioDevice.h"

#include "CSoundSystemThread.h"
#include "PortAudioLibrary.h"
#include "TextConversions.h"

#include <algorithm>
#include <memory>
#include <thread>

namespace {

std::wstring errorText(PaError error)
{
    std::wstring text = Utf8ToUtf16(pa::Pa_GetErrorText(error), -1);
    // The host API's own words say more than "Unanticipated host error".
    if (error == paUnanticipatedHostError) {
        if (const PaHostErrorInfo* host = pa::Pa_GetLastHostErrorInfo(); host != nullptr && host->errorText != nullptr)
            text += L": " + Utf8ToUtf16(host->errorText, -1);
    }
    return text;
}

struct Opening {
    PaStream* stream = nullptr;
    std::wstring error;
};

}  // namespace

CPortAudioDevice::~CPortAudioDevice()
{
    Close();
}

bool CPortAudioDevice::Open(int sampleRate, int framesPerBlock, std::wstring& error)
{
    Close();
    auto opening = std::make_shared<Opening>();
    const int device = mDeviceIndex;
    const bool answered = CSoundSystemThread::Run([opening, device, sampleRate, framesPerBlock] {
        const PaDeviceInfo* info = pa::Pa_GetDeviceInfo(device);
        if (info == nullptr) {
            opening->error = errorText(paInvalidDevice);
            return;
        }
        PaStreamParameters output{};
        output.device = device;
        output.channelCount = 2;
        output.sampleFormat = paFloat32;
        // The engine hands over whole blocks; high latency leaves room for them.
        output.suggestedLatency = info->defaultHighOutputLatency;
        PaStream* stream = nullptr;
        PaError result = pa::Pa_OpenStream(&stream, nullptr, &output, sampleRate,
                                           static_cast<unsigned long>(framesPerBlock), paNoFlag, nullptr, nullptr);
        if (result == paNoError) {
            result = pa::Pa_StartStream(stream);
            if (result != paNoError)
                pa::Pa_CloseStream(stream);
        }
        if (result != paNoError) {
            opening->error = errorText(result);
            return;
        }
        opening->stream = stream;
    });
    if (!answered) {
        error = CSoundSystemThread::NotAnsweringText();
        return false;
    }
    if (opening->stream == nullptr) {
        error = opening->error;
        return false;
    }
    mStream = opening->stream;
    mLastError = paNoError;
    return true;
}

bool CPortAudioDevice::Write(const float* interleaved, int frames)
{
    if (mStream == nullptr) {
        mLastError = paBadStreamPtr;
        return false;
    }
    // Written as the device makes room, never more than there is: a device
    // that stops taking sound (its sound server gone or hung) fails the play
    // after kStallLimit instead of holding the render thread, and every stop
    // and close waiting for it, for ever.
    auto lastProgress = std::chrono::steady_clock::now();
    while (frames > 0) {
        signed long room = pa::Pa_GetStreamWriteAvailable(mStream);
        // The device ran dry (after a pause): it takes the whole block.
        if (room == paOutputUnderflowed)
            room = frames;
        if (room < 0) {
            mLastError = static_cast<int>(room);
            return false;
        }
        if (room == 0) {
            if (std::chrono::steady_clock::now() - lastProgress >= kStallLimit) {
                mLastError = kStalled;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        const int part = static_cast<int>(std::min<signed long>(room, frames));
        const PaError result = pa::Pa_WriteStream(mStream, interleaved, static_cast<unsigned long>(part));
        // An underflow only means the device ran dry before this block (after a pause).
        if (result != paNoError && result != paOutputUnderflowed) {
            mLastError = result;
            return false;
        }
        interleaved += 2 * static_cast<size_t>(part);
        frames -= part;
        lastProgress = std::chrono::steady_clock::now();
    }
    return true;
}

std::wstring CPortAudioDevice::LastError() const
{
    if (mLastError == kStalled)
        return L"the device took no sound for " + std::to_wstring(kStallLimit.count()) + L" seconds";
    return errorText(mLastError);
}

void CPortAudioDevice::Close()
{
    if (mStream == nullptr)
        return;
    PaStream* stream = mStream;
    mStream = nullptr;
    // Abort, not stop: a stopped transport should go quiet at once. Nobody
    // waits for it (a stop, a close): the next call does, behind it. A sound
    // system that does not answer keeps the stream.
    CSoundSystemThread::Post([stream] {
        pa::Pa_AbortStream(stream);
        pa::Pa_CloseStream(stream);
    });
}
