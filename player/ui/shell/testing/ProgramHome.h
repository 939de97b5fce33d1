#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Sonvia::Testing {

// A private home for one run of the program: HOME, the XDG folders and the
// machine folder under one fresh temporary folder whose name is beyond
// ASCII (removed with everything in it), a settings file that logs at trace
// level and puts the online service on a loopback port nothing answers, and
// the environment a headless run needs (the X display, GTK on X11 without
// the accessibility bus).
class ProgramHome {
public:
    // `display` as DISPLAY (":N").
    explicit ProgramHome(const std::string& display);
    ~ProgramHome();
    ProgramHome(const ProgramHome&) = delete;
    ProgramHome& operator=(const ProgramHome&) = delete;

    const std::filesystem::path& Root() const { return mRoot; }
    const std::string& Display() const { return mDisplay; }
    std::filesystem::path Settings() const { return mRoot / "config" / "SONVIA"; }
    std::filesystem::path UserData() const { return mRoot / "data" / "SONVIA"; }
    std::filesystem::path Logs() const { return mRoot / "state" / "SONVIA" / "Logs"; }
    std::filesystem::path AppLog() const { return Logs() / "app.log"; }

    // Adds (or replaces) one "appSettings" key of the settings file.
    void SetAppSetting(const std::string& key, const std::string& value);
    void SetEnvironment(const std::string& name, const std::string& value);
    // The program does not get this variable of this process's environment.
    void RemoveEnvironment(const std::string& name);
    // NAME=value lines for the program, this process's own environment with
    // the home's variables in place.
    std::vector<std::string> Environment() const;
    // Applies the home's variables to this process (in a forked child).
    void ApplyToThisProcess() const;

    // The options file of a first start that plays on the "Null" output
    // device; `moreAudioKeys`: further <add/> elements of its audio group.
    void WriteNullOutputOptions(const std::string& moreAudioKeys = std::string()) const;

    // The whole text of the program's log so far.
    std::string ReadLog() const;

private:
    void WriteSettings() const;

    std::filesystem::path mTop;
    std::filesystem::path mRoot;
    std::string mDisplay;
    std::map<std::string, std::string> mVariables;
    std::set<std::string> mRemoved;
    std::map<std::string, std::string> mAppSettings;
};

// A loopback port nothing listens on (one the system handed out and took back).
int ClosedLoopbackPort();
// The text of a file, empty when it cannot be read.
std::string ReadFileText(const std::filesystem::path& path);
// Where tests keep their screenshots and other artefacts.
std::filesystem::path ArtifactPath(const std::string& name);
// The pids of the living processes whose parent is `parent`.
std::vector<int> ChildProcessesOf(int parent);

}  // namespace Sonvia::Testing
