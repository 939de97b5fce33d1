#include "CMediaManager.h"

#include "CDirector.h"
#include "CParameterManager.h"
#include "CPortManager.h"
#include "CRenderManager.h"
#include "CSystemParameters.h"
#include "KovaLog.h"
#include "KovaThread.h"

#include <algorithm>

CMediaManager::CMediaManager()
{
    mThread.reset(kova::thread::CreateThread(&CMediaManager::NonBlockingThreadFunc, this));
}

CMediaManager::~CMediaManager()
{
    StopThread();
}

void CMediaManager::StopThread()
{
    {
        std::lock_guard<std::mutex> lock(mEventMutex);
        if (mThreadStopped)
            return;
        mThreadStopped = true;
        mPendingEvent = EXIT;
    }
    mEventCondition.notify_one();
    mThread->Wait();
}

void CMediaManager::SetThreadEvent(int event)
{
    {
        std::lock_guard<std::mutex> lock(mEventMutex);
        if (mThreadStopped)
            return;
        mPendingEvent = event;
    }
    mEventCondition.notify_one();
}

void* CMediaManager::NonBlockingThreadFunc(void* self)
{
    auto* manager = static_cast<CMediaManager*>(self);
    kova::log::Trace(L"Starting media controls thread.");
    for (;;) {
        int event;
        {
            std::unique_lock<std::mutex> lock(manager->mEventMutex);
            manager->mEventCondition.wait(lock, [manager] { return manager->mPendingEvent != NONE; });
            event = manager->mPendingEvent;
            manager->mPendingEvent = NONE;
        }
        if (event == EXIT)
            break;
        try {
            if (event == PLAY)
                manager->DoPlay(true);
            else if (event == PAUSE)
                manager->DoPause(true);
            else if (event == STOP)
                manager->DoStop(true);
        } catch (...) {
            kova::log::Error(L"An unknown error occurred in the media controls thread");
        }
    }
    kova::log::Trace(L"Exiting the media controls thread.");
    return nullptr;
}

void CMediaManager::WritePlayState(float state)
{
    if (CParameterManager* parameters = CDirector::GetInstance()->GetParameterManager()) {
        if (CParameter* playState = parameters->GetParameter(sonvia::parameters::kAudioPlayState))
            playState->SetParameterValue(state, 0, false, true);
    }
}

std::unique_lock<std::mutex> CMediaManager::TakeStateLock(bool wait)
{
    std::unique_lock<std::mutex> lock(mStateMutex, std::defer_lock);
    if (wait)
        lock.lock();
    else
        lock.try_lock();
    return lock;
}

void CMediaManager::Play(bool posted)
{
    if (posted)
        SetThreadEvent(PLAY);
    else
        DoPlay(false);
}

void CMediaManager::DoPlay(bool wait)
{
    std::unique_lock<std::mutex> lock = TakeStateLock(wait);
    if (!lock.owns_lock())
        return;
    const int state = mState;
    if (state == PLAYING) {
        kova::log::Info(L"Already playing!");
        return;
    }
    if (state == PAUSED) {
        lock.unlock();
        DoPause(wait);
        return;
    }
    mState = PLAYING;
    CDirector* director = CDirector::GetInstance();
    CPortManager* ports = director->GetPortManager();
    if (ports == nullptr || !ports->CheckConnections()) {
        mState = NOT_CONNECTED;
        kova::log::Error(L"Rendering could not be started because of missing connections between modules.");
        return;
    }
    if (director->GetRenderManager()->Start() != 0) {
        mState = STOPPED;
        return;
    }
    WritePlayState(1.0f);
}

void CMediaManager::Pause(bool posted)
{
    if (posted)
        SetThreadEvent(PAUSE);
    else
        DoPause(false);
}

void CMediaManager::DoPause(bool wait)
{
    std::unique_lock<std::mutex> lock = TakeStateLock(wait);
    if (!lock.owns_lock())
        return;
    const int state = mState;
    if (state != PLAYING && state != PAUSED)
        return;
    const int next = state == PLAYING ? PAUSED : PLAYING;
    CDirector::GetInstance()->GetRenderManager()->Pause();
    mState = next;
    WritePlayState(next == PLAYING ? 1.0f : 2.0f);
}

void CMediaManager::Stop(bool posted)
{
    if (posted)
        SetThreadEvent(STOP);
    else
        DoStop(false);
}

void CMediaManager::DoStop(bool wait)
{
    std::unique_lock<std::mutex> lock = TakeStateLock(wait);
    if (!lock.owns_lock())
        return;
    const int state = mState;
    if (state != PLAYING && state != PAUSED)
        return;
    CDirector* director = CDirector::GetInstance();
    director->GetRenderManager()->Stop();
    if (CPortManager* ports = director->GetPortManager())
        ports->DeallocatePorts();
    mAudioStream.Reset();
    // Stopped only once everything is torn down, so a caller that sees it can
    // play again at once.
    mState = STOPPED;
    WritePlayState(0.0f);
}

void CMediaManager::Seek(long milliseconds)
{
    if (mState != PLAYING)
        return;
    if (CParameterManager* parameters = CDirector::GetInstance()->GetParameterManager()) {
        if (CParameter* seek = parameters->GetParameter(sonvia::parameters::kAudioSeekControl))
            seek->SetParameterValue(static_cast<float>(milliseconds), 0, false, true);
    }
}

void CMediaManager::SetVolume(float decibels)
{
    mVolume = std::min(decibels, 0.0f);
}
