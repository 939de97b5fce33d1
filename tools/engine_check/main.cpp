// Connects to the engine with a folder tree of its own, writes to the engine
// log, disconnects, and prints what happened at each step.
#include "EngineEntryPoints.h"
#include "FileSystemPath.h"
#include "HomeFolder.h"
#include "IConfiguration.h"
#include "ILogManager.h"
#include "TextConversions.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string narrow(const std::wstring& path)
{
    return sonvia::PathBytes(path);
}

std::wstring wide(const std::string& path)
{
    return sonvia::PathText(path);
}

// Never a shared folder: without a home, a private one of its own.
std::string stateFolder()
{
    // A relative path is passed over, as if the variable were not set.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/')
        return state;
    const HomeFolderFound home = FindHomeFolder();
    if (!home.path.empty())
        return home.path + "/.local/state";
    const char* shared = std::getenv("TMPDIR");
    std::string pattern = std::string(shared != nullptr && shared[0] == '/' ? shared : "/tmp") + "/engine-check-XXXXXX";
    // mkdtemp fills in the X's within `pattern` and makes the folder accessible to this user only.
    // An empty result means that no folder could be made, and main then gives up.
    return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

std::string executableFolder()
{
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    // readlink writes no terminating zero, so the string is built from the returned length. When
    // it fails, the path and the folder are both empty.
    std::string path(buffer, length > 0 ? static_cast<size_t>(length) : 0);
    return path.substr(0, path.find_last_of('/'));
}

void makeFolders(const std::string& path)
{
    // For "/a/b" this makes "/a" and then "/a/b"; starting at 1 skips the root's slash. The
    // results are ignored because mkdir also fails for folders that already exist.
    for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
        mkdir(path.substr(0, slash).c_str(), 0755);
        if (slash == std::string::npos)
            break;
    }
}

}  // namespace

int main()
{
    const std::string state = stateFolder();
    if (state.empty()) {
        std::printf("no folder for the logs\n");
        return 1;
    }
    const std::string logFolder = state + "/SONVIA/Logs";
    makeFolders(logFolder);

    EnginePaths paths;
    paths.AppPath = wide(executableFolder());
    paths.LogPath = wide(logFolder);

    IAudioEngine* engine = nullptr;
    const int connected = ConnectToAudioEngine(&engine, &paths);
    std::printf("ConnectToAudioEngine -> %d\n", connected);
    if (connected != 0 || engine == nullptr) {
        // The error text is read before disconnecting, after which the engine pointer is no longer
        // used.
        std::printf("engine error: %s\n", engine != nullptr ? Utf16ToUtf8(engine->GetLastError(), -1).c_str() : "(no engine)");
        DisconnectFromAudioEngine();
        return 1;
    }

    // Asked back from the engine, so the lines below show the folders it reports and not merely
    // those passed in. The log folder is needed again after the disconnect.
    const EnginePaths folders = engine->GetConfiguration()->GetPaths();
    std::printf("App folder:    %s\n", narrow(folders.AppPath).c_str());
    std::printf("Module folder: %s\n", narrow(folders.ModulePath).c_str());
    std::printf("Log folder:    %s\n", narrow(folders.LogPath).c_str());
    std::printf("Temp folder:   %s\n", narrow(folders.TempPath).c_str());

    ILogger* app = engine->GetLogManager()->CreateLogger(L"app", 3);
    app->Info(L"engine check started");
    std::printf("WriteToLog(4, \"engine check\") ->\n");
    // Puts the line out before the call, so it is seen even if WriteToLog never returns.
    std::fflush(stdout);
    WriteToLog(4, L"engine check");

    const int disconnected = DisconnectFromAudioEngine();
    std::printf("DisconnectFromAudioEngine -> %d\n", disconnected);

    // Read after the disconnect, so that what the engine logs while shutting down can show too.
    // The name is appended without a separator: LogPath must come back from the engine with a
    // closing slash.
    std::ifstream log(narrow(folders.LogPath) + "Engine.log");
    std::stringstream text;
    text << log.rdbuf();
    std::printf("Engine.log:\n%s", text.str().c_str());
    // The exit status reflects connecting and disconnecting; the content of the log doesn't change
    // it.
    return disconnected == 0 ? 0 : 1;
}
