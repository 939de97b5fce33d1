/*
 * Builds a throwaway home for a program under test and the environment that leads the program into
 * it. The constructor makes the folders, fills the variable table and writes the settings file;
 * later changes go into tables in memory, and a settings change also rewrites the file.
 * Environment and ApplyToThisProcess read the tables as they stand, so variables have to be set
 * before either is called. The free functions beside the class find a closed port, read files and
 * list child processes through Linux's /proc.
 */
#include "ProgramHome.h"

#include "CoreTestSupport.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

extern char** environ;

namespace Sonvia::Testing {
int ClosedLoopbackPort()
{
    // The socket is bound but never listens, so a connection to its port is refused.
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays zero here, which asks the kernel to choose a free one.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The fallback when no socket can be made, bound or asked for its name.
    int port = 9;
    // The same structure serves twice: bind reads the loopback address from it, then getsockname
    // overwrites it with the port the kernel chose, in network byte order.
    if (probe >= 0 && ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (probe >= 0)
        ::close(probe);
    return port;
}

ProgramHome::ProgramHome(const std::string& display) : mDisplay(display)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "sonvia-program-XXXXXX").string();
    // mkdtemp replaces the six X in place, so the pattern holds the real folder name afterwards;
    // that is why it needs a writable buffer.
    if (::mkdtemp(pattern.data()) != nullptr) {
        mTop = pattern;
        mRoot = mTop / HomeFolderName();
    }
    for (const char* folder : {"home", "config", "data", "cache", "state", "runtime", "machine"})
        std::filesystem::create_directories(mRoot / folder);
    // The XDG rules want the runtime folder open to its owner alone (mode 0700), whatever the
    // umask gave it.
    std::filesystem::permissions(mRoot / "runtime", std::filesystem::perms::owner_all);
    mVariables = {{"HOME", (mRoot / "home").string()},
                  {"XDG_CONFIG_HOME", (mRoot / "config").string()},
                  {"XDG_DATA_HOME", (mRoot / "data").string()},
                  {"XDG_CACHE_HOME", (mRoot / "cache").string()},
                  {"XDG_STATE_HOME", (mRoot / "state").string()},
                  {"XDG_RUNTIME_DIR", (mRoot / "runtime").string()},
                  {"SONVIA_MACHINE_DATA", (mRoot / "machine").string()},
                  {"DISPLAY", display},
                  {"GDK_BACKEND", "x11"},
                  {"NO_AT_BRIDGE", "1"},
                  {"GTK_THEME", "Adwaita"},
                  {"LANG", "C.UTF-8"},
                  // Mesa (in the program and WebKit's processes) writes its
                  // shader cache behind, even after the test has ended.
                  {"MESA_SHADER_CACHE_DISABLE", "true"}};
    // The online service "lives" on the loopback address and cannot be
    // reached: nothing the program asks of it leaves the machine.
    mAppSettings = {{"LogLevel", "trace"},
                    {"ServiceHost", "127.0.0.1"},
                    {"ServiceDomain", "127.0.0.1"},
                    {"HomeUrl", "http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/sonvia/home"}};
    WriteSettings();
}

ProgramHome::~ProgramHome()
{
    std::error_code ignored;
    // An empty path means no temporary folder was made. The error_code form keeps a failed removal
    // from throwing out of the destructor.
    if (!mTop.empty())
        std::filesystem::remove_all(mTop, ignored);
}

void ProgramHome::SetAppSetting(const std::string& key, const std::string& value)
{
    mAppSettings[key] = value;
    WriteSettings();
}

void ProgramHome::SetEnvironment(const std::string& name, const std::string& value)
{
    mVariables[name] = value;
    // A name stands in at most one of the two tables, so the last call wins: setting a variable
    // after removing it brings it back.
    mRemoved.erase(name);
}

void ProgramHome::RemoveEnvironment(const std::string& name)
{
    mVariables.erase(name);
    mRemoved.insert(name);
}

void ProgramHome::WriteSettings() const
{
    std::filesystem::create_directories(Settings());
    // The file is written anew from the whole map, so a replaced key appears once, and the keys
    // come in sorted order.
    std::ofstream out(Settings() / "Sonvia.exe.config", std::ios::trunc);
    out << "<configuration><appSettings>";
    for (const auto& [key, value] : mAppSettings)
        out << "<add key=\"" << key << "\" value=\"" << value << "\"/>";
    out << "</appSettings></configuration>";
}

std::vector<std::string> ProgramHome::Environment() const
{
    std::map<std::string, std::string> all;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string text = *entry;
        // The first '=' ends the name: "A=b=c" gives the name A and the value "b=c".
        const size_t equals = text.find('=');
        if (equals != std::string::npos)
            all[text.substr(0, equals)] = text.substr(equals + 1);
    }
    // Order matters: the home's values replace inherited ones of the same name, then the removed
    // names go, inherited or not.
    for (const auto& [name, value] : mVariables)
        all[name] = value;
    for (const std::string& name : mRemoved)
        all.erase(name);
    std::vector<std::string> lines;
    for (const auto& [name, value] : all)
        lines.push_back(name + "=" + value);
    return lines;
}

void ProgramHome::ApplyToThisProcess() const
{
    for (const auto& [name, value] : mVariables)
        ::setenv(name.c_str(), value.c_str(), 1);
    for (const std::string& name : mRemoved)
        ::unsetenv(name.c_str());
}

void ProgramHome::WriteNullOutputOptions(const std::string& moreAudioKeys) const
{
    std::filesystem::create_directories(Settings());
    // The stream is a temporary, so the file is flushed and closed when this statement ends,
    // before a program can be started on it.
    std::ofstream(Settings() / "options.xml")
        << "<options><add key=\"MajorVersion\" value=\"0\"/><add key=\"MinorVersion\" value=\"3\"/>"
           "<audio><add key=\"OutputDevice\" value=\"Null\"/>"
        << moreAudioKeys << "</audio></options>";
}

std::string ProgramHome::ReadLog() const
{
    return ReadFileText(AppLog());
}

std::string ReadFileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // When the file could not be opened this inserts nothing, and the result is the empty string.
    text << in.rdbuf();
    return text.str();
}

std::filesystem::path ArtifactPath(const std::string& name)
{
    return std::filesystem::path(SONVIA_TEST_ARTIFACTS) / name;
}

std::vector<int> ChildProcessesOf(int parent)
{
    std::vector<int> children;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        // Process folders have names made of digits alone; entries such as "self" or "meminfo" are
        // passed over.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // A process may end between the listing and this read; its text is then empty, holds no
        // ')' and is skipped.
        const std::string stat = ReadFileText(entry.path() / "stat");
        // "pid (command) state ppid ...": the command may hold blanks and parentheses.
        const size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        // Reading starts after the last ')': from "12 (a) b) S 7" it takes the state S and the
        // parent 7.
        std::istringstream fields(stat.substr(close + 1));
        std::string state;
        int ppid = 0;
        fields >> state >> ppid;
        // A zombie has already ended and only waits to be reaped, so it does not count as living.
        if (ppid == parent && state != "Z")
            children.push_back(std::stoi(name));
    }
    return children;
}

}  // namespace Sonvia::Testing
