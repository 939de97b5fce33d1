/*
 * Pairs BASS_Init with BASS_Free, with mStarted recording who owns the setup.
 */
#include "CBassSession.h"

#include "bass.h"

bool CBassSession::Start(int& code)
{
    code = BASS_OK;
    if (mStarted)
        return true;
    if (BASS_Init(BASS_DEVICE_NOSOUND, 0, 0, nullptr, nullptr)) {
        mStarted = true;
        return true;
    }
    code = BASS_ErrorGetCode();
    // mStarted stays false, so End leaves BASS running.
    return code == BASS_ERROR_ALREADY;
}

void CBassSession::End()
{
    if (!mStarted)
        return;
    // Handle 0 unloads every plugin.
    BASS_PluginFree(0);
    BASS_Free();
    mStarted = false;
}
