// The compositor switch is an environment variable: it is set only while no
// other thread of the program runs, which might read the environment then.
#include "WebRendering.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

using Sonvia::UI::Controls::WebRendering;

// A thread that runs until the object goes, named `name` when one is given.
class RunningThread {
public:
    explicit RunningThread(const char* name = nullptr)
        : mThread([this, name] {
              if (name != nullptr)
                  pthread_setname_np(pthread_self(), name);
              std::unique_lock<std::mutex> lock(mLock);
              mStarted = true;
              mChanged.notify_all();
              mChanged.wait(lock, [this] { return mEnd; });
          })
    {
        std::unique_lock<std::mutex> lock(mLock);
        mChanged.wait(lock, [this] { return mStarted; });
    }
    ~RunningThread()
    {
        {
            std::lock_guard<std::mutex> lock(mLock);
            mEnd = true;
        }
        mChanged.notify_all();
        mThread.join();
    }

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    bool mStarted = false;
    bool mEnd = false;
    std::thread mThread;
};

TEST(WebRendering, ThreadsOfTheProgramAreCountedAndTheToolkitsAreNot)
{
    const int before = WebRendering::ProgramThreadsBesidesThis();
    {
        RunningThread program;
        EXPECT_EQ(before + 1, WebRendering::ProgramThreadsBesidesThis());
        RunningThread toolkit("gdbus");
        EXPECT_EQ(before + 1, WebRendering::ProgramThreadsBesidesThis());
    }
    EXPECT_EQ(before, WebRendering::ProgramThreadsBesidesThis());
}

TEST(WebRendering, AskedWhileAThreadOfTheProgramRunsItLeavesTheEnvironmentAsItIs)
{
    if (std::getenv("WEBKIT_DISABLE_COMPOSITING_MODE") != nullptr)
        GTEST_SKIP() << "the switch is given from outside";
    RunningThread program;
    // On this display's software renderer the switch would be set otherwise.
    WebRendering::Choose();
    EXPECT_EQ(nullptr, std::getenv("WEBKIT_DISABLE_COMPOSITING_MODE"));
}

}  // namespace
