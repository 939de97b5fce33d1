/*
 * Logs API callbacks as they arrive and lets a test wait for a given number. Record fetches the
 * value itself, because the callback brings only id and index; without an engine it logs 0.
 */
#include "CallbackLog.h"

#include "SonviaAPI.h"

#include "IParameterEditor.h"

#include <chrono>

void CallbackLog::Record(int id, int index, void* user)
{
    auto* log = static_cast<CallbackLog*>(user);
    float value = 0.0f;
    if (IAudioEngine* engine = SNV_GetEngineInstance())
        engine->GetParameterEditor()->GetParameterValue(id, value, index);
    {
        std::lock_guard<std::mutex> lock(log->mMutex);
        log->mCalls.push_back({id, index, value, std::this_thread::get_id()});
    }
    log->mArrived.notify_all();
}

std::vector<CallbackCall> CallbackLog::Calls()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mCalls;
}

bool CallbackLog::WaitForCalls(size_t count)
{
    std::unique_lock<std::mutex> lock(mMutex);
    // Calls that arrived before the wait count too, so nothing is missed.
    return mArrived.wait_for(lock, std::chrono::seconds(20), [&] { return mCalls.size() >= count; });
}
