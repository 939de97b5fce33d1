// The UTF-8 helpers straight into file calls of every kind.
#include "FileSystemPath.h"
#include "helpers/Utf8Text.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sqlite3.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

void Calls(const std::wstring& path, const std::wstring& folder, sqlite3** db)
{
    std::FILE* file = std::fopen(Helpers::ToUtf8(path).c_str(), "rb");  // caught
    std::ifstream in(Helpers::ToUtf8(path), std::ios::binary);  // caught
    std::ofstream(Sonvia::Helpers::ToUtf8(path) + ".txt") << "x";  // caught
    const bool there = fs::exists(fs::path(Helpers::ToUtf8(folder)) / "a");  // caught
    std::filesystem::remove(Helpers::ToUtf8(path));  // caught
    sqlite3_open(Helpers::ToUtf8(path).c_str(), db);  // caught
    struct stat info;
    ::stat(Utf16ToUtf8(path.c_str(), -1).c_str(), &info);  // caught

    // The one conversion, and the helpers where no file is named.
    std::FILE* right = std::fopen(sonvia::PathBytes(path).c_str(), "rb");
    std::ifstream good(sonvia::ToPath(path), std::ios::binary);
    fs::remove(sonvia::ToPath(folder) / "a");
    Log(Helpers::ToUtf8(path));
    Bind(1, Helpers::ToUtf8(path).c_str());
    std::string text = Helpers::ToUtf8(path);
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
    // In a comment: std::fopen(Helpers::ToUtf8(path).c_str(), "rb");
    const char* said = "std::fopen(Helpers::ToUtf8(path).c_str(), \"rb\")";
    (void)file, (void)there, (void)right, (void)said;
}
