#pragma once

#include <functional>
#include <string>

#include "Corvish.h"
#include "PaneConfiguration.h"

namespace sonvia::installer {

class InstallerApp;

// One run of the installer program: what it starts with and what it ends with.
struct InstallerRun {
    PaneConfiguration configuration;
    Corvish::Log log;
    // Called once the window is up; tests drive the window from there.
    std::function<void(InstallerApp&)> started;
    // The verified add-on, once the pane has kept one.
    std::string installedFile;
};

} // namespace sonvia::installer
