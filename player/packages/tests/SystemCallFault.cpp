/*
 * Defines mkdtemp and renameat2 in the test program itself, so a test can make a chosen call fail
 * on chosen paths. Constructing a SystemCallFault arms one shared record; both definitions ask
 * Fails about their paths, then either return the error result or pass the call on. The destructor
 * disarms the record. A lock guards it, since calls may come from other threads.
 */
#include "SystemCallFault.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace Sonvia::Testing {
namespace {

struct Fault {
    std::mutex lock;
    bool set = false;
    SystemCallFault::Call call = SystemCallFault::Call::MakeTemporaryFolder;
    std::string pathPart;
    int error = 0;
    int failed = 0;
};

// Built on first use, so a call made while other statics are still being set up finds a ready
// record.
Fault& TheFault()
{
    static Fault fault;
    return fault;
}

// Whether this call fails, with errno set when it does.
bool Fails(SystemCallFault::Call call, const char* first, const char* second = nullptr)
{
    Fault& fault = TheFault();
    std::lock_guard<std::mutex> guard(fault.lock);
    const auto holds = [&fault](const char* path) {
        return path != nullptr && std::string(path).find(fault.pathPart) != std::string::npos;
    };
    if (!fault.set || fault.call != call || !(holds(first) || holds(second)))
        return false;
    ++fault.failed;
    errno = fault.error;
    return true;
}

template <typename Function>
Function Real(const char* name)
{
    // RTLD_NEXT skips the definition in this program; a plain lookup could find that one again and
    // recurse without end.
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

SystemCallFault::SystemCallFault(Call call, std::string pathPart, int error)
{
    Fault& fault = TheFault();
    std::lock_guard<std::mutex> guard(fault.lock);
    fault.set = true;
    fault.call = call;
    fault.pathPart = std::move(pathPart);
    fault.error = error;
    // The count belongs to the shared record, so a new fault starts it again from zero, while
    // disarming leaves it as it is.
    fault.failed = 0;
}

SystemCallFault::~SystemCallFault()
{
    Fault& fault = TheFault();
    std::lock_guard<std::mutex> guard(fault.lock);
    fault.set = false;
}

int SystemCallFault::Failed() const
{
    Fault& fault = TheFault();
    std::lock_guard<std::mutex> guard(fault.lock);
    return fault.failed;
}

}  // namespace Sonvia::Testing

using Sonvia::Testing::SystemCallFault;

// The program's calls come here first: this program's own definitions stand
// before the C library's.
extern "C" char* mkdtemp(char* pattern) noexcept
{
    using Function = char* (*)(char*);
    static const Function real = Sonvia::Testing::Real<Function>("mkdtemp");
    if (Sonvia::Testing::Fails(SystemCallFault::Call::MakeTemporaryFolder, pattern))
        return nullptr;
    return real(pattern);
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) noexcept
{
    using Function = int (*)(int, const char*, int, const char*, unsigned int);
    static const Function real = Sonvia::Testing::Real<Function>("renameat2");
    // Either path may hold the part, so a rename fails whether the folder is its source or its
    // target.
    if (Sonvia::Testing::Fails(SystemCallFault::Call::RenameTwo, from, to))
        return -1;
    return real(fromFolder, from, toFolder, to, flags);
}
