/*
 * Runs one piece of work at a time on a thread that its owner can drop without waiting. Start
 * makes a ticket shared by the object and the thread; the thread marks it ended after the work has
 * returned, and IsWorking and Join read it. LetGo passes thread and ticket to ThreadReaper, and
 * both Start and the destructor go through it.
 */
#include "helpers/WorkerThread.h"

#include "errors/Exception.h"
#include "helpers/CoreLog.h"
#include "helpers/GuiThreadGuard.h"
#include "helpers/Utf8Text.h"

#include <exception>

namespace Sonvia::Helpers {
namespace {

void RunLogged(const std::function<void()>& work, const std::wstring& name)
{
    // An exception that left the thread's function would terminate the program, and the ticket
    // would not be ended.
    try {
        if (work)
            work();
    } catch (const Exception& error) {
        CoreLog::LogError(name + L": " + error.GetMessage());
    } catch (const std::exception& error) {
        CoreLog::LogError(name + L": " + FromUtf8(error.what()));
    } catch (...) {
        CoreLog::LogError(name + L": the work ended on an unexpected error.");
    }
}

}  // namespace

WorkerThread::WorkerThread(std::wstring name) : mName(std::move(name)) {}

WorkerThread::~WorkerThread()
{
    LetGo();
}

void WorkerThread::Start(std::function<void()> work)
{
    // Assigning to a std::thread that is still joinable terminates the program, so the old one
    // goes first.
    LetGo();
    std::shared_ptr<ThreadReaper::Ticket> ticket = ThreadReaper::Begin(mName);
    try {
        // The name is copied into the thread, as the work may outlive this object.
        mThread = std::thread([ticket, name = mName, work = std::move(work)]() mutable {
            RunLogged(work, name);
            // What the work held goes before its end is told: the end of the
            // program waits for that too.
            work = nullptr;
            ThreadReaper::End(*ticket);
        });
    } catch (...) {
        // No thread came to be, so the ticket is ended here.
        ThreadReaper::End(*ticket);
        throw;
    }
    mTicket = std::move(ticket);
}

void WorkerThread::LetGo()
{
    if (mThread.joinable())
        ThreadReaper::Adopt(std::move(mThread), mTicket);
}

void WorkerThread::Join()
{
    if (!mThread.joinable())
        return;
    // Its own thread cannot wait for itself: the reaper does.
    if (mThread.get_id() == std::this_thread::get_id()) {
        LetGo();
        return;
    }
    if (!ThreadReaper::HasEnded(*mTicket))
        GuiThreadGuard::Report(L"Worker Error: the GUI thread waits for the work \"" + mName +
                               L"\", which has not ended.");
    mThread.join();
}

bool WorkerThread::IsWorking() const
{
    return mTicket != nullptr && !ThreadReaper::HasEnded(*mTicket);
}

}  // namespace Sonvia::Helpers
