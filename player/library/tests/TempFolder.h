/*
 * Gives each test a folder of its own under TMPDIR, or /tmp if that is unset or empty.
 */
#pragma once

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include <ftw.h>
#include <unistd.h>

// A private folder under the system's temporary folder, removed with all it
// holds when the object ends.
class TempFolder
{
public:
    TempFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/sonvia-library-XXXXXX";
        // mkdtemp writes the chosen name over the X's, so it needs a writable, terminated buffer.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (!mkdtemp(buffer.data()))
            throw std::runtime_error("mkdtemp failed");
        m_path = buffer.data();
    }
    ~TempFolder()
    {
        // FTW_DEPTH visits the contents before their folder, which remove() needs, and FTW_PHYS
        // removes links without following them.
        nftw(m_path.c_str(), [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }, 16,
             FTW_DEPTH | FTW_PHYS);
    }
    // A copy would delete the same folder twice.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};
