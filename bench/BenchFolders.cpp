/*
 * Creates a uniquely named folder tree for one benchmark run and deletes it afterwards. The
 * constructor throws if a step fails; the destructor swallows errors.
 */
#include "BenchFolders.h"

#include "FileSystemPath.h"
#include "TextConversions.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>

namespace fs = std::filesystem;

BenchFolders::BenchFolders()
{
    const char* base = std::getenv("TMPDIR");
    // mkdtemp replaces the six X characters in place, so it needs a writable string. A relative
    // TMPDIR is passed over in favour of /tmp.
    std::string pattern = std::string(base != nullptr && base[0] == '/' ? base : "/tmp") + "/sonvia-bench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder: " + std::string(std::strerror(errno)));
    // Must be set before the loop, since Log(), Temp() and Media() build on it.
    mRoot = pattern;
    for (const std::string& folder : {Log(), Temp(), Media()}) {
        if (mkdir(folder.c_str(), 0700) != 0)
            throw std::runtime_error("cannot create " + folder);
    }
    std::error_code error;
    mApp = fs::read_symlink("/proc/self/exe", error).parent_path().string();
    if (error)
        throw std::runtime_error("cannot find the program's own folder");
}

BenchFolders::~BenchFolders()
{
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(mRoot, ignored);
}

EnginePaths BenchFolders::Paths() const
{
    EnginePaths paths;
    paths.AppPath = WideText(mApp);
    paths.LogPath = WideText(Log());
    paths.TempPath = WideText(Temp());
    return paths;
}

std::wstring WideText(const std::string& text)
{
    return sonvia::PathText(text);
}

std::string NarrowText(const wchar_t* text)
{
    return text != nullptr ? Utf16ToUtf8(text, -1) : std::string();
}
