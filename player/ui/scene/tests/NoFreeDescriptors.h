#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace Sonvia::Testing {

// While it lives, this process can open no further descriptor (no socket,
// no file): its limit is lowered to what is open and every free number
// below it is taken. The way a program that has run out of descriptors fails.
class NoFreeDescriptors {
public:
    NoFreeDescriptors()
    {
        getrlimit(RLIMIT_NOFILE, &mSaved);
        int highest = 2;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
            highest = std::max(highest, std::atoi(entry.path().filename().c_str()));
        rlimit lowered = mSaved;
        lowered.rlim_cur = static_cast<rlim_t>(highest) + 1;
        setrlimit(RLIMIT_NOFILE, &lowered);
        for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            mFillers.push_back(fd);
    }
    ~NoFreeDescriptors()
    {
        for (int fd : mFillers)
            close(fd);
        setrlimit(RLIMIT_NOFILE, &mSaved);
    }
    NoFreeDescriptors(const NoFreeDescriptors&) = delete;
    NoFreeDescriptors& operator=(const NoFreeDescriptors&) = delete;

private:
    rlimit mSaved{};
    std::vector<int> mFillers;
};

}  // namespace Sonvia::Testing
