/*
 * Saves objects to files and strings and loads them back, leaving the format to their Serialize
 * and Deserialize. A file save collects the bytes in memory, writes them to a temporary file
 * beside the target, flushes that to disk and renames it over the target. When a step fails, the
 * old file stays as it was and the temporary one is removed.
 */
#include "serialization/SerializationHelper.h"

#include "FileSystemPath.h"
#include "helpers/CoreLog.h"
#include "helpers/TemporaryBeside.h"
#include "helpers/Utf8Text.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace Sonvia {
namespace {

void LogSaveFailure(const std::string& path, const char* what, int error)
{
    Helpers::CoreLog::LogError(L"Could not save \"" + sonvia::PathText(path) + L"\": " + Helpers::FromUtf8(what) +
                               L" (" + Helpers::FromUtf8(std::strerror(error)) + L")");
}

// A symbolic link stays a link: the file it points at is the one replaced.
std::string ResolveTarget(const std::string& path)
{
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return path;
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

// write may take fewer bytes than asked: if 4 of 10 go out, the next round starts at 4 and asks
// for 6. A call interrupted by a signal is repeated.
bool WriteAll(int descriptor, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = write(descriptor, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

bool SerializationHelper::SaveToFile(const std::wstring& path, API::ISerializable& object)
{
    // Serialized before the file system is touched, so an exception from the object leaves no
    // temporary file behind.
    std::ostringstream bytes(std::ios::binary);
    object.Serialize(bytes);

    const std::string utf8Path = sonvia::PathBytes(path);
    if (utf8Path.empty())
        return false;
    const std::string target = ResolveTarget(utf8Path);

    // 0666 less the umask, as a plain new file would get; an existing file keeps its mode.
    std::string temporary;
    const int descriptor = Helpers::TemporaryBeside::Make(target, 0666, temporary);
    if (descriptor < 0) {
        // A missing folder is an expected answer, not worth a log line.
        if (errno != ENOENT)
            LogSaveFailure(target, "cannot create a file beside it", errno);
        return false;
    }
    struct stat existing;
    // Set before the rename, so the new file already has the old one's permission bits when it
    // takes its place.
    if (stat(target.c_str(), &existing) == 0)
        fchmod(descriptor, existing.st_mode & 07777);

    // fsync comes before the rename so that the name does not come to point at data not yet on
    // disk.
    const bool written = WriteAll(descriptor, bytes.str()) && fsync(descriptor) == 0;
    // Kept because close may overwrite errno.
    const int writeError = errno;
    // close stands first so that the descriptor is closed even when the write failed.
    if (close(descriptor) != 0 || !written) {
        LogSaveFailure(target, "cannot write it", written ? errno : writeError);
        unlink(temporary.c_str());
        return false;
    }
    if (rename(temporary.c_str(), target.c_str()) != 0) {
        LogSaveFailure(target, "cannot replace it", errno);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool SerializationHelper::LoadFromFile(const std::wstring& path, API::ISerializable& object)
{
    std::ifstream in(sonvia::PathBytes(path), std::ios::binary);
    const bool opened = in.is_open();
    object.Deserialize(in);
    return opened;
}

void SerializationHelper::SaveToString(std::wstring& text, API::ISerializable& object)
{
    std::ostringstream bytes(std::ios::binary);
    object.Serialize(bytes);
    // Assigned only after Serialize has returned, so an exception there leaves the caller's text
    // unchanged.
    text = Helpers::FromUtf8(bytes.str());
}

void SerializationHelper::LoadFromString(const std::wstring& text, API::ISerializable& object)
{
    std::istringstream bytes(Helpers::ToUtf8(text), std::ios::binary);
    object.Deserialize(bytes);
}

}  // namespace Sonvia
