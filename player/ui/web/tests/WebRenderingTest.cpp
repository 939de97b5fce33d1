// The compositor switch is an environment variable: it is set only while no
// other thread of the program runs, which might read the environment then.
#include "WebRendering.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Sonvia::UI::Controls::WebRendering;

long ThisThread()
{
    return static_cast<long>(::syscall(SYS_gettid));
}

// A thread that runs until the object goes, named `name` when one is given.
class RunningThread {
public:
    explicit RunningThread(const char* name = nullptr)
        : mThread([this, name] {
              if (name != nullptr)
                  pthread_setname_np(pthread_self(), name);
              std::unique_lock<std::mutex> lock(mLock);
              mId = ThisThread();
              mChanged.notify_all();
              mChanged.wait(lock, [this] { return mEnd; });
          })
    {
        std::unique_lock<std::mutex> lock(mLock);
        mChanged.wait(lock, [this] { return mId != 0; });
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

    long Id() const { return mId; }

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    long mId = 0;
    bool mEnd = false;
    std::thread mThread;
};

bool Counted(long id)
{
    const std::vector<long> ids = WebRendering::ProgramThreadsBesidesThis();
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Only the threads the test starts are looked at: libraries start unnamed
// threads of their own and end them when they like (the name lookups' helpers
// a second after their last lookup, the web engine's memory scavenger when it
// idles), so how many there are besides them is anybody's guess.
TEST(WebRendering, ThreadsOfTheProgramAreCountedAndTheToolkitsAreNot)
{
    long program = 0;
    {
        RunningThread programs;
        RunningThread toolkits("gdbus");
        program = programs.Id();
        EXPECT_TRUE(Counted(program));
        EXPECT_FALSE(Counted(toolkits.Id()));
        EXPECT_FALSE(Counted(ThisThread())) << "the asking thread";
    }
    EXPECT_FALSE(Counted(program)) << "ended";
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
