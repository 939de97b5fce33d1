// What the test tools' own tests share: a temporary folder of their own, a
// file's bytes, and a command run to its end with its output.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace scripttest {

namespace fs = std::filesystem;

// A new folder below the temporary folder, removed with everything in it.
class TemporaryFolder {
public:
    // `name` starts the folder's name; `mode` is given to it once made.
    explicit TemporaryFolder(const std::string& name, unsigned mode = 0700);
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const fs::path& Path() const { return mPath; }

private:
    fs::path mPath;
};

std::string Read(const fs::path& file);

struct Run {
    int status = -1;  // the exit status; -1 when it did not exit
    std::string output;  // standard output and errors, as they came
};

// Runs the command (found on PATH) to its end.
Run RunCommand(const std::vector<std::string>& command);

}  // namespace scripttest
