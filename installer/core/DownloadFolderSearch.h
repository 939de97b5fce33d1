#pragma once

#include <optional>
#include <string>

namespace sonvia::installer {

// Finds a fresh numbered download folder, base + 0 ... base + 99. Only a
// folder this search itself created (mode 0700) is ever handed out, so a
// folder someone else put at one of these names is never written into.
class DownloadFolderSearch {
public:
    static constexpr int kFolderCount = 100;

    // The first folder created whose next number is free; folders created
    // before it stay behind, empty. Nothing when no folder could be created
    // or the numbers ran out.
    static std::optional<std::string> Find(const std::string& base);

    static std::string FolderPath(const std::string& base, int number);
};

} // namespace sonvia::installer
