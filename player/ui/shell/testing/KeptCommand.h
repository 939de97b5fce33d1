#pragma once

#include <signal.h>
#include <sys/types.h>

namespace Sonvia::Testing {

// Starts `command` (execvp's arguments) under a keeper process, a child of
// this one: the keeper passes on to the command each SIGTERM, SIGINT and
// SIGHUP it gets, and exits with the command's status once the command has
// ended (ExitStatusOf, 127 when it could not start). Should this process end
// first, a SIGKILL too, the keeper kills the command and every process the
// command started, wherever they moved (it is their subreaper), and ends.
// The caller has SIGCHLD, SIGTERM, SIGINT and SIGHUP blocked; the command
// starts with `commandMask`. The keeper's id, or -1 with errno set.
pid_t StartKeptCommand(char** command, const sigset_t& commandMask);

// A wait status as a shell tells it: the exit status, or 128 plus the signal.
int ExitStatusOf(int status);

}  // namespace Sonvia::Testing
