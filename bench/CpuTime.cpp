/*
 * Reads this process's own figures from the kernel: times from clock_gettime and getrusage, and
 * threads, nice values, memory and open files from /proc/self. Nothing is kept between calls, so
 * an interval is the difference of two readings by the caller. A clock that cannot be read gives
 * -1 and a missing status file 0; nothing here throws an error of its own.
 */
#include "CpuTime.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/resource.h>
#include <time.h>

namespace {

double Seconds(clockid_t clock)
{
    timespec now{};
    if (clock_gettime(clock, &now) != 0)
        return -1.0;
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The kernel's per-thread CPU clock id for a task of the calling process, as
// pthread_getcpuclockid builds it: (~tid << 3) | per-thread | scheduler time.
clockid_t TaskClock(pid_t tid)
{
    // For task 100: ~100 is -101, shifted by three bits -808, and with the bits 4 and 2 set -802.
    // The shift is done unsigned, because the complement is negative as a signed number.
    return static_cast<clockid_t>((~static_cast<unsigned>(tid)) << 3) | 4 | 2;
}

// Keeps names that are a number to their last character, which drops "." and "..". A folder that
// cannot be opened gives an empty list.
std::vector<long> Entries(const char* folder)
{
    std::vector<long> numbers;
    DIR* listing = opendir(folder);
    if (listing == nullptr)
        return numbers;
    while (const dirent* entry = readdir(listing)) {
        char* end = nullptr;
        const long number = std::strtol(entry->d_name, &end, 10);
        if (end != entry->d_name && *end == '\0')
            numbers.push_back(number);
    }
    closedir(listing);
    return numbers;
}

long StatusKb(const char* key)
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
        return 0;
    char line[256];
    long value = 0;
    const std::size_t length = std::strlen(key);
    while (std::fgets(line, sizeof line, status) != nullptr) {
        // The colon must follow the key directly, so that a key does not match a longer name that
        // begins with it. strtol then skips the blanks and stops before the unit.
        if (std::strncmp(line, key, length) == 0 && line[length] == ':') {
            value = std::strtol(line + length + 1, nullptr, 10);
            break;
        }
    }
    std::fclose(status);
    return value;
}

}  // namespace

double WallSeconds()
{
    return Seconds(CLOCK_MONOTONIC);
}

double ProcessCpuSeconds()
{
    return Seconds(CLOCK_PROCESS_CPUTIME_ID);
}

double ProcessSystemSeconds()
{
    // The process clock gives user and kernel time as one sum; getrusage has them apart.
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_stime.tv_sec) + 1e-6 * static_cast<double>(usage.ru_stime.tv_usec);
}

double ThisThreadCpuSeconds()
{
    return Seconds(CLOCK_THREAD_CPUTIME_ID);
}

double TaskCpuSeconds(pid_t tid)
{
    return Seconds(TaskClock(tid));
}

std::vector<pid_t> TaskIds()
{
    std::vector<pid_t> tids;
    for (long number : Entries("/proc/self/task"))
        tids.push_back(static_cast<pid_t>(number));
    // readdir promises no order.
    std::sort(tids.begin(), tids.end());
    return tids;
}

int TaskNice(pid_t tid)
{
    const std::string path = "/proc/self/task/" + std::to_string(tid) + "/stat";
    std::FILE* stat = std::fopen(path.c_str(), "r");
    if (stat == nullptr)
        return 0;
    char text[1024] = {};
    const std::size_t read = std::fread(text, 1, sizeof text - 1, stat);
    std::fclose(stat);
    text[read] = '\0';
    // Fields after the command name, which may hold spaces: state is field 3, nice field 19.
    const char* after = std::strrchr(text, ')');
    if (after == nullptr)
        return 0;
    // The last bracket ends field 2, even when the name has brackets of its own. Each blank after
    // it begins the next field: the first makes field 3, the seventeenth field 19, where the
    // number is read.
    int field = 2;
    for (const char* c = after + 1; *c != '\0'; ++c) {
        if (*c == ' ' && ++field == 19)
            return static_cast<int>(std::strtol(c + 1, nullptr, 10));
    }
    return 0;
}

long PeakResidentKb()
{
    return StatusKb("VmHWM");
}

long ResidentKb()
{
    return StatusKb("VmRSS");
}

int OpenFileCount()
{
    return static_cast<int>(Entries("/proc/self/fd").size());
}
