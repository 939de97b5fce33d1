#pragma once

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace sonvia::installer {

// A command line the program cannot run with.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The installer's settings: "Key=Value" lines of the file beside the
// program, each overridable on the command line as "--Key=Value". Values are
// kept as written; the pane checks them when it needs them, so a bad value
// is reported where the user sees it.
class InstallerSettings {
public:
    static constexpr const char* kFileName = "sonvia-installer.conf";
    static constexpr const char* kDownloadServer = "DownloadServer";
    static constexpr const char* kAacDecoderSha256 = "AacDecoderSha256";
    static constexpr const char* kFolderBase = "FolderBase";
    static constexpr const char* kDefaultFolderBase = "/tmp/sonvia_installer_";

    using Log = std::function<void(const std::string&)>;

    InstallerSettings();

    // A missing file leaves the defaults; lines that are not "Key=Value" for
    // a known key are logged and skipped. Blank lines and lines starting
    // with "#" are comments.
    void LoadFile(const std::string& path, const Log& log);
    // Throws UsageError for anything but "--Key=Value" with a known key.
    void ApplyArguments(const std::vector<std::string>& arguments);

    void Set(const std::string& key, const std::string& value);
    std::string Get(const std::string& key) const;

    static bool IsKnownKey(const std::string& key);

private:
    std::map<std::string, std::string> mValues;
};

} // namespace sonvia::installer
