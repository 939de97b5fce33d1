// fuzzer_leak_check_probe: a leak check, as libFuzzer runs them, while a
// thread keeps a heap block in the thread-local storage of a library loaded
// with dlopen. It must finish and find no leak; without the fuzzers' own
// sanitizer settings this compiler's runtime crashes in it.
#include <sanitizer/lsan_interface.h>

#include <condition_variable>
#include <cstdio>
#include <dlfcn.h>
#include <mutex>
#include <thread>

int main()
{
    void* library = dlopen(SONVIA_PROBE_LIBRARY, RTLD_NOW);
    if (library == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    const auto hold = reinterpret_cast<void (*)()>(dlsym(library, "HoldBlock"));
    if (hold == nullptr) {
        std::fprintf(stderr, "HoldBlock is missing\n");
        return 1;
    }
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    bool done = false;
    std::thread holder([&] {
        hold();
        std::unique_lock<std::mutex> lock(mutex);
        held = true;
        changed.notify_all();
        changed.wait(lock, [&] { return done; });
    });
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return held; });
    const int leaked = __lsan_do_recoverable_leak_check();
    done = true;
    changed.notify_all();
    lock.unlock();
    holder.join();
    if (leaked != 0) {
        std::fprintf(stderr, "the leak check took a block kept in thread-local storage for a leak\n");
        return 1;
    }
    std::puts("the leak check finished with a library's thread-local block held");
    return 0;
}
