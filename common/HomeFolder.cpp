/*
 * Tries the environment first and falls back to the password database, accepting only absolute
 * paths from either.
 */
#include "HomeFolder.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

HomeFolderFound FindHomeFolder()
{
    HomeFolderFound found;
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        found.path = home;
        return found;
    }
    // sysconf gives -1 when there is no fixed limit; 16384 bytes are used then.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<size_t>(size > 0 ? size : 16384));
    passwd entry{};
    passwd* result = nullptr;
    // A user without an entry gives 0 with a null result, so both are tested.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result != nullptr &&
        result->pw_dir != nullptr && result->pw_dir[0] == '/') {
        found.path = result->pw_dir;
        found.fromPasswordDatabase = true;
    }
    return found;
}
