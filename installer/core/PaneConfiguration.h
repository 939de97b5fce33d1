#pragma once

#include <string>

#include "InstallerSettings.h"

namespace sonvia::installer {

// What the pane needs to know from the settings, and the transfer limits.
struct PaneConfiguration {
    std::string downloadServer;
    std::string aacDecoderSha256;
    std::string folderBase = InstallerSettings::kDefaultFolderBase;
    long connectTimeoutSeconds = 30;
    // A transfer that receives nothing for this long fails.
    long stallTimeoutSeconds = 30;

    static PaneConfiguration FromSettings(const InstallerSettings& settings)
    {
        PaneConfiguration configuration;
        configuration.downloadServer = settings.Get(InstallerSettings::kDownloadServer);
        configuration.aacDecoderSha256 = settings.Get(InstallerSettings::kAacDecoderSha256);
        configuration.folderBase = settings.Get(InstallerSettings::kFolderBase);
        return configuration;
    }
};

} // namespace sonvia::installer
