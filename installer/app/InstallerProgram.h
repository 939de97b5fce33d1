#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "InstallerRun.h"

namespace sonvia::installer {

// Exit statuses of the installer program.
enum InstallerExit { kInstalled = 0, kNotInstalled = 1, kCannotRun = 2 };

// The installer program: settings from the file beside the program, then
// from `arguments`; the window until it closes; the verified add-on's path
// printed to `output`. Logs go to `log`; `started` is called once the
// window is up.
int RunInstallerProgram(const std::vector<std::string>& arguments, std::FILE* output, const Corvish::Log& log,
                        const std::function<void(InstallerApp&)>& started = {});

} // namespace sonvia::installer
