/*
 * Registers the engine's own parameters with the manager under fixed ids and keeps the pointers it
 * hands back. Construction does all the work: every create call names this object as the observer,
 * and the parameters that get an extra item or batched delivery receive it right after their
 * creation.
 */
#include "CSystemParameters.h"

#include "CParameterManager.h"

using namespace sonvia::parameters;

CSystemParameters::CSystemParameters(CParameterManager* manager)
{
    manager->CreateParameter(L"AudioBufferSize", 2048.0f, this, mAudioBufferSize, kAudioBufferSize, true);
    manager->CreateParameter(L"AudioGainControl", 0.0f, this, mAudioGainControl, kAudioGainControl, true);
    // The pointer starts as null and is filled by the create call above, so this line cannot move
    // before it.
    mAudioGainControl->AddParameterItem(1.0f);
    manager->CreateParameter(L"AudioSeekControl", 0.0f, this, mAudioSeekControl, kAudioSeekControl, true);
    manager->CreateParameter(L"AudioLoopControl", 0.0f, this, mAudioLoopControl, kAudioLoopControl, true);
    mAudioLoopControl->AddParameterItem(0.0f);
    manager->CreateParameter(L"AudioMuteControl", 0.0f, this, mAudioMuteControl, kAudioMuteControl, true);
    manager->CreateParameter(L"AudioPlayTime", 0.0f, this, mAudioPlayTime, kAudioPlayTime, true);
    // Published after every block: a render faster than real time would
    // otherwise wake the update thread once per block.
    if (CParameter* playTime = manager->GetParameter(kAudioPlayTime))
        playTime->SetBatched(true);
    manager->CreateParameter(L"AudioPlayState", 0.0f, this, mAudioPlayState, kAudioPlayState, true);
    manager->CreateParameter(L"LoadFile", 0.0f, this, mLoadFile, kLoadFile, true);
    // The std::wstring argument selects the string overload; a 0.0f here would create a float
    // parameter.
    manager->CreateParameter(L"DisplayUpdate", std::wstring(), this, mDisplayUpdate, kDisplayUpdate, true);
    manager->CreateParameter(L"StatusInfo", std::wstring(), this, mStatusInfo, kStatusInfo, true);
    manager->CreateParameter(L"AsyncLoadResult", std::wstring(), this, mAsyncLoadResult, kAsyncLoadResult, true);
    manager->CreateParameter(L"ModuleReset", 0.0f, this, mModuleReset, kModuleReset, true);
}
