#include "CBassStreamingDecoder.h"

#include "IAudioInfo.h"
#include "KdxApi.h"

namespace {

constexpr int kAsyncLoadResult = 10;

}  // namespace

CBassStreamingDecoder::CBassStreamingDecoder(IAudioInfo* audioInfo) : CBassDecoder(audioInfo) {}

bool CBassStreamingDecoder::Create()
{
    ReportStreamError(BASS_ERROR_NOTAVAIL);
    return false;
}

void CBassStreamingDecoder::ReportStreamError(int code)
{
    const wchar_t* message = L"An unknown error occurred while connecting to the stream";
    switch (code) {
    case BASS_ERROR_FILEOPEN: message = L"Could not open the remote stream"; break;
    case BASS_ERROR_FORMAT: message = L"The file format is not supported"; break;
    case BASS_ERROR_ILLPARAM: message = L"Could not connect to the remote stream"; break;
    case BASS_ERROR_NONET: message = L"An internet connection was not found"; break;
    case BASS_ERROR_TIMEOUT: message = L"A timeout occurred while connecting to the remote stream"; break;
    case BASS_ERROR_FILEFORM: message = L"The file format is unknown or not supported"; break;
    case BASS_ERROR_CODEC: message = L"Unsupported format.  Could not find a suitable decoder."; break;
    default: break;
    }
    KDX_Error(mModuleId, L"%s,\n%s", message, mAudioInfo->GetFilename());
    // The host learns of a failed stream from the empty load result.
    IParameter* result = nullptr;
    if (KDX_GetParameter(mModuleId, kAsyncLoadResult, nullptr, result) == 0 && result != nullptr)
        result->SetParameterString(L"", 0, false, true);
}
