#pragma once

#include <string>

namespace Sonvia::Services {

// Which plug-in files may run in this process. A library runs with all the
// user's rights, so it must come from a folder nobody else can change: the
// folder and the file belong to this user (or to root) and neither is
// writable by group or others; the file is a regular file, not a link.
class PluginTrust {
public:
    // False, with the reason in `why`, when the folder may not hold plug-ins.
    static bool IsTrustedFolder(const std::string& folder, std::string& why);
    // The same for one file of such a folder (its folder is checked too).
    static bool IsTrustedFile(const std::string& path, std::string& why);
    // A trusted folder whose owner keeps the write permission. Root passes
    // every access test, so a folder made read-only is told by its mode bits.
    static bool IsWritableFolder(const std::string& folder);
};

}  // namespace Sonvia::Services
