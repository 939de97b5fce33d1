/*
 * Gives tests a folder that lives as long as its object, a whole-file read and a child process
 * whose output and exit status come back together. Read and RunCommand report trouble through
 * their results, not by throwing on their own account.
 */
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace scripttest {

TemporaryFolder::TemporaryFolder(const std::string& name, unsigned mode)
{
    std::string pattern = (fs::temp_directory_path() / (name + "-XXXXXX")).string();
    // mkdtemp replaces the X's in place, so pattern holds the folder's real name only after this
    // call.
    if (::mkdtemp(pattern.data()) == nullptr)
        ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
    mPath = pattern;
    ::chmod(mPath.c_str(), mode);
}

TemporaryFolder::~TemporaryFolder()
{
    std::error_code ignored;
    fs::remove_all(mPath, ignored);
}

std::string Read(const fs::path& file)
{
    // A file that cannot be opened gives an empty string, just as an empty file does.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

Run RunCommand(const std::vector<std::string>& command)
{
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return {};
    std::vector<char*> argv;
    for (const std::string& part : command)
        argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    // A command that cannot be started ends with status 127, as in a shell.
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(out[1], STDERR_FILENO);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    Run run;
    char buffer[4096];
    // Emptying the pipe before waitpid keeps a child with much output from blocking on a full
    // pipe. The end is seen only once all write ends are closed, hence the close above.
    for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) != 0;) {
        if (got > 0)
            run.output.append(buffer, static_cast<size_t>(got));
        else if (errno != EINTR)
            break;
    }
    ::close(out[0]);
    if (child < 0)
        return run;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal has no exit status and gives -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace scripttest
