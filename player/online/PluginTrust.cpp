/*
 * Judges a plug-in folder or file by its type, owner and mode bits. IsTrustedFile first passes the
 * parent folder to IsTrustedFolder, then looks at the file; both finish in OwnedSafely, and the
 * first test that fails leaves its reason in the caller's string.
 */
#include "PluginTrust.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace Sonvia::Services {
namespace {

bool OwnedSafely(const struct stat& info, const std::string& path, std::string& why)
{
    if (info.st_uid != geteuid() && info.st_uid != 0) {
        why = path + " belongs to another user";
        return false;
    }
    // Mode 0775 is refused for its group bit, 0755 passes.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        why = path + " is writable by other users";
        return false;
    }
    return true;
}

std::string ParentOf(const std::string& path)
{
    // "/a/b.so" gives "/a", "/b.so" gives "/", and a bare "b.so" gives ".".
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

bool PluginTrust::IsTrustedFolder(const std::string& folder, std::string& why)
{
    struct stat info;
    if (stat(folder.c_str(), &info) != 0) {
        why = folder + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        why = folder + " is not a folder";
        return false;
    }
    return OwnedSafely(info, folder, why);
}

bool PluginTrust::IsTrustedFile(const std::string& path, std::string& why)
{
    if (!IsTrustedFolder(ParentOf(path), why))
        return false;
    struct stat info;
    // lstat does not follow a link, so a link shows up as itself and fails the regular file test
    // below.
    if (lstat(path.c_str(), &info) != 0) {
        why = path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        why = path + " is not a regular file";
        return false;
    }
    return OwnedSafely(info, path, why);
}

bool PluginTrust::IsWritableFolder(const std::string& folder)
{
    std::string why;
    struct stat info;
    return IsTrustedFolder(folder, why) && stat(folder.c_str(), &info) == 0 && (info.st_mode & S_IWUSR) != 0;
}

}  // namespace Sonvia::Services
