#pragma once

#include "errors/Exception.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <type_traits>
#include <unistd.h>

// What one job cost: its time and its peak resident size; and what it left
// resident when it ended.
struct JobMeasure {
    double seconds = 0.0;
    double peakMb = 0.0;
    double endMb = 0.0;
};

inline double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A "Name:" field of /proc/self/status, in kB.
inline long SelfStatusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0)
            return std::stol(line.substr(length + 1));
    return 0;
}

// The job in a child process of its own, so that its peak is its own: the
// peak resident size above the size before the job. `prepare` runs first in
// the child, outside the measure, and the job is given what it returns. A
// job may return false to fail; a failure throws std::runtime_error naming
// `what`.
template <typename Prepare, typename Job>
JobMeasure MeasureJobInChild(const char* what, Prepare prepare, Job job)
{
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        JobMeasure measure;
        // Large buffers come from and go back to the system, so the peak is the job's.
        mallopt(M_MMAP_THRESHOLD, 256 * 1024);
        try {
            auto&& prepared = prepare();
            malloc_trim(0);
            const long before = SelfStatusKb("VmRSS:");
            std::ofstream("/proc/self/clear_refs") << "5";
            const double start = SteadySeconds();
            if constexpr (std::is_same_v<decltype(job(prepared)), bool>) {
                if (!job(prepared))
                    _exit(1);
            } else {
                job(prepared);
            }
            measure.seconds = SteadySeconds() - start;
            measure.peakMb = static_cast<double>(SelfStatusKb("VmHWM:") - before) / 1024.0;
            measure.endMb = static_cast<double>(SelfStatusKb("VmRSS:") - before) / 1024.0;
        } catch (const Sonvia::Exception& error) {
            std::fprintf(stderr, "%s: %s\n", what, error.GetMessageUtf8().c_str());
            _exit(1);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s: %s\n", what, error.what());
            _exit(1);
        } catch (...) {
            _exit(1);
        }
        const ssize_t written = write(fds[1], &measure, sizeof measure);
        _exit(written == static_cast<ssize_t>(sizeof measure) ? 0 : 1);
    }
    close(fds[1]);
    JobMeasure measure;
    const ssize_t got = read(fds[0], &measure, sizeof measure);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (child < 0 || got != static_cast<ssize_t>(sizeof measure) || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(std::string("the ") + what + " job failed");
    return measure;
}

template <typename Job>
JobMeasure MeasureJobInChild(const char* what, Job job)
{
    return MeasureJobInChild(what, [] { return 0; }, [&job](int) { return job(); });
}
