/*
 * Writes one line with the signal's number when a fatal signal arrives, then lets the signal end
 * the process. SetLogFile hands the handler an open descriptor through an atomic, and
 * KeepOnAlternateStack looks at the handlers that have since replaced the one Install set.
 */
#include "CrashSignals.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <initializer_list>

namespace Sonvia::UI {
namespace {

// -1 means no log file. It is opened ahead of time, so the handler needs only a load and a write.
std::atomic<int> gLogFile{-1};

constexpr std::initializer_list<int> FatalSignals = {SIGILL, SIGBUS, SIGFPE, SIGSEGV, SIGSYS};

// A stack overflow leaves no room on the stack for a handler: the kernel
// would end the process without a word. Enough for a library's handler that
// runs before ours and chains to it.
alignas(16) char gAlternateStack[256 * 1024];

// Goes on after a partial write and gives up on an error, which a crashing process has no way to
// report.
void WriteAll(int fd, const char* text, size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, text, length);
        if (written <= 0)
            return;
        text += written;
        length -= static_cast<size_t>(written);
    }
}

// Async-signal-safe: fixed text and a hand-made number only.
void OnCrashSignal(int signal)
{
    char line[128];
    size_t length = std::strlen(CrashSignals::Line);
    std::memcpy(line, CrashSignals::Line, length);
    const char tail[] = " (signal ";
    std::memcpy(line + length, tail, sizeof tail - 1);
    length += sizeof tail - 1;
    char digits[12];
    int count = 0;
    int value = signal;
    // The digits come out lowest first and are copied back in reverse: 31 is stored as 1, 3 and
    // written as 31.
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && count < 11);
    while (count > 0)
        line[length++] = digits[--count];
    line[length++] = ')';
    line[length++] = '\n';

    WriteAll(STDERR_FILENO, line, length);
    const int log = gLogFile.load();
    if (log >= 0)
        WriteAll(log, line, length);

    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(signal, &standard, nullptr);
    raise(signal);
}

}  // namespace

void CrashSignals::Install()
{
    stack_t stack {};
    stack.ss_sp = gAlternateStack;
    stack.ss_size = sizeof gAlternateStack;
    sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_handler = &OnCrashSignal;
    sigemptyset(&action.sa_mask);
    // SA_NODEFER leaves the signal unblocked in its handler, so the raise() there takes the
    // default action at once.
    action.sa_flags = SA_NODEFER | SA_ONSTACK;
    for (int signal : FatalSignals)
        sigaction(signal, &action, nullptr);
}

bool CrashSignals::KeepOnAlternateStack()
{
    bool foreign = false;
    for (int signal : FatalSignals) {
        struct sigaction current {};
        // (sa_handler and sa_sigaction share their storage.)
        if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler == &OnCrashSignal ||
            current.sa_handler == SIG_DFL || current.sa_handler == SIG_IGN)
            continue;
        foreign = true;
        if ((current.sa_flags & SA_ONSTACK) != 0)
            continue;
        // Only the flag changes; the handler and mask just read go back as they were, so the
        // library's handling stays intact.
        current.sa_flags |= SA_ONSTACK;
        sigaction(signal, &current, nullptr);
    }
    return foreign;
}

void CrashSignals::SetLogFile(const std::string& path)
{
    const int fd = path.empty() ? -1 : ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    // Swapped in before the old one is closed, so gLogFile does not name a closed descriptor. A
    // failed open stores -1, which turns the log line off.
    const int old = gLogFile.exchange(fd);
    if (old >= 0)
        ::close(old);
}

}  // namespace Sonvia::UI
