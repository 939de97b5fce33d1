#include "CPortAudioDevice.h"

#include "CSoundSystemThread.h"
#include "PortAudioLibrary.h"
#include "TextConversions.h"

#include <memory>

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
    const PaError result = pa::Pa_WriteStream(mStream, interleaved, static_cast<unsigned long>(frames));
    // An underflow only means the device ran dry before this block (after a pause).
    if (result == paNoError || result == paOutputUnderflowed)
        return true;
    mLastError = result;
    return false;
}

std::wstring CPortAudioDevice::LastError() const
{
    return errorText(mLastError);
}

void CPortAudioDevice::Close()
{
    if (mStream == nullptr)
        return;
    PaStream* stream = mStream;
    mStream = nullptr;
    // Abort, not stop: a stopped transport should go quiet at once. A sound
    // system that does not answer keeps the stream.
    CSoundSystemThread::Run([stream] {
        pa::Pa_AbortStream(stream);
        pa::Pa_CloseStream(stream);
    });
}
