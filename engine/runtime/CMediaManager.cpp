/*
 * Carries out play, pause and stop of the render graph, either in the caller's thread or, when
 * posted, on a media controls thread. A posted request goes into a single slot under mEventMutex
 * together with the current playback count; the thread takes it out and calls the same Do method
 * that a direct request uses. Those methods serialise on mStateMutex and mirror a completed change
 * into the play state parameter. The destructor ends the thread first, because it works on this
 * object's members.
 */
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
    // Started in the body, once the members are initialised, since the new thread uses the mutex
    // and the slot at once.
    mThread.reset(kova::thread::CreateThread(&CMediaManager::NonBlockingThreadFunc, this));
}

CMediaManager::~CMediaManager()
{
    StopThread();
}

// EXIT replaces a request still waiting in the slot, while an operation already running is waited
// for. Only the first call does this; later ones return at once.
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

// The slot is not a queue: a PLAY still pending when STOP is posted is overwritten and does not
// run. The playback count is taken at posting time, so a stop that completes before the thread
// gets here makes the request stale.
void CMediaManager::SetThreadEvent(int event)
{
    {
        std::lock_guard<std::mutex> lock(mEventMutex);
        if (mThreadStopped)
            return;
        mPendingEvent = event;
        mPendingPlayback = mPlayback;
    }
    mEventCondition.notify_one();
}

void* CMediaManager::NonBlockingThreadFunc(void* self)
{
    auto* manager = static_cast<CMediaManager*>(self);
    kova::log::Trace(L"Starting media controls thread.");
    for (;;) {
        int event;
        unsigned playback;
        {
            std::unique_lock<std::mutex> lock(manager->mEventMutex);
            // The predicate catches a request posted before the wait began, and ignores spurious
            // wakeups.
            manager->mEventCondition.wait(lock, [manager] { return manager->mPendingEvent != NONE; });
            event = manager->mPendingEvent;
            playback = manager->mPendingPlayback;
            // Emptied before the operation runs, so a request posted meanwhile is kept for the
            // next round.
            manager->mPendingEvent = NONE;
        }
        if (event == EXIT)
            break;
        // An exception leaving this function would end the thread's loop, and later posted
        // requests would go unserved.
        try {
            if (event == PLAY)
                manager->DoPlay(playback);
            else if (event == PAUSE)
                manager->DoPause(playback);
            else if (event == STOP)
                manager->DoStop(playback);
        } catch (...) {
            kova::log::Error(L"An unknown error occurred in the media controls thread");
        }
    }
    kova::log::Trace(L"Exiting the media controls thread.");
    return nullptr;
}

// Writes 0 for stopped, 1 for playing and 2 for paused; does nothing when the manager or the
// parameter is absent.
void CMediaManager::WritePlayState(float state)
{
    if (CParameterManager* parameters = CDirector::GetInstance()->GetParameterManager()) {
        if (CParameter* playState = parameters->GetParameter(sonvia::parameters::kAudioPlayState))
            playState->SetParameterValue(state, 0, false, true);
    }
}

// The count is compared only once the lock is held, because a stop in progress raises it under the
// same lock. A STOP posted at count 4 is dropped when the count has reached 5.
bool CMediaManager::TakeStateLock(std::unique_lock<std::mutex>& lock, unsigned playback)
{
    lock = std::unique_lock<std::mutex>(mStateMutex);
    if (playback == kAnyPlayback || playback == mPlayback)
        return true;
    kova::log::Trace(L"A request made during a playback that has since been stopped was dropped.");
    return false;
}

void CMediaManager::Play(bool posted)
{
    if (posted)
        SetThreadEvent(PLAY);
    else
        DoPlay(kAnyPlayback);
}

// Starts rendering from STOPPED or NOT_CONNECTED, and resumes from PAUSED.
void CMediaManager::DoPlay(unsigned playback)
{
    std::unique_lock<std::mutex> lock;
    if (!TakeStateLock(lock, playback))
        return;
    const int state = mState;
    if (state == PLAYING) {
        kova::log::Info(L"Already playing!");
        return;
    }
    if (state == PAUSED) {
        // DoPause takes mStateMutex itself, and a std::mutex cannot be locked twice by one thread.
        lock.unlock();
        DoPause(playback);
        return;
    }
    // Set before the start, so GetState already reports PLAYING while Start runs; both failure
    // paths below replace it.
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
        DoPause(kAnyPlayback);
}

// A toggle: pauses when playing, resumes when paused, and is ignored in the other states.
void CMediaManager::DoPause(unsigned playback)
{
    std::unique_lock<std::mutex> lock;
    if (!TakeStateLock(lock, playback))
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
        DoStop(kAnyPlayback);
}

void CMediaManager::DoStop(unsigned playback)
{
    std::unique_lock<std::mutex> lock;
    if (!TakeStateLock(lock, playback))
        return;
    const int state = mState;
    if (state != PLAYING && state != PAUSED)
        return;
    CDirector* director = CDirector::GetInstance();
    director->GetRenderManager()->Stop();
    // Ports are released only after the render manager has stopped, since running render threads
    // would still use their buffers.
    if (CPortManager* ports = director->GetPortManager())
        ports->DeallocatePorts();
    mAudioStream.Reset();
    // The render threads are joined: whatever they posted belongs to the
    // playback that ends here.
    ++mPlayback;
    // Stopped only once everything is torn down, so a caller that sees it can
    // play again at once.
    mState = STOPPED;
    WritePlayState(0.0f);
}

// Passes the position on as a float parameter, which holds whole milliseconds exactly up to
// 16,777,216, about 4.6 hours.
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
    // 0 dB is the ceiling: 6 becomes 0, while -12 is kept.
    mVolume = std::min(decibels, 0.0f);
}
