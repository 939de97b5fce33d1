#include "CrashTrace.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <unistd.h>

namespace Sonvia::Testing {
namespace {

// The running test's name, copied outside the handler: the handler itself
// only reads fixed memory and writes to a descriptor.
char gTestName[512] = "(between tests)";

// Room for the handler when the stack itself overflowed (the main thread's).
alignas(16) char gAlternateStack[256 * 1024];

class NameKeeper : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo& test) override
    {
        const std::string name = std::string(test.test_suite_name()) + "." + test.name();
        std::strncpy(gTestName, name.c_str(), sizeof gTestName - 1);
    }
    void OnTestEnd(const ::testing::TestInfo&) override { std::strcpy(gTestName, "(between tests)"); }
};

void Write(const char* text)
{
    size_t length = std::strlen(text);
    while (length > 0) {
        const ssize_t written = ::write(STDERR_FILENO, text, length);
        if (written <= 0)
            return;
        text += written;
        length -= static_cast<size_t>(written);
    }
}

void OnFatalSignal(int signal)
{
    Write("\n*** fatal signal ");
    Write(strsignal(signal));
    Write(" in ");
    Write(gTestName);
    Write("; the crashing thread's stack:\n");
    void* frames[64];
    backtrace_symbols_fd(frames, backtrace(frames, 64), STDERR_FILENO);
    std::signal(signal, SIG_DFL);
    raise(signal);
}

}  // namespace

void InstallCrashTrace()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new NameKeeper());
    // The first call loads the unwinder, which must not happen inside the handler.
    void* frame[1];
    backtrace(frame, 1);
    stack_t stack {};
    stack.ss_sp = gAlternateStack;
    stack.ss_size = sizeof gAlternateStack;
    sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_handler = &OnFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_ONSTACK;
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        sigaction(signal, &action, nullptr);
}

}  // namespace Sonvia::Testing
