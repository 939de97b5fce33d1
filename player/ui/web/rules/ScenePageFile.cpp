/*
 * Brings the visual folder's copy of the scene page up to date by comparing file times, and
 * replaces it by a rename so that a half-written page is never seen under its name.
 */
#include "ScenePageFile.h"

#include "FileSystemPath.h"
#include "helpers/TemporaryBeside.h"

#include <cerrno>
#include <filesystem>

#include <unistd.h>

namespace Sonvia::Web {

bool ScenePageFile::Install(const std::wstring& applicationDataFolder, const std::wstring& visualFolder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path shipped = sonvia::ToPath(applicationDataFolder) / sonvia::ToPath(Name);
    const fs::path target = sonvia::ToPath(visualFolder) / sonvia::ToPath(Name);
    const fs::file_time_type shippedTime = fs::last_write_time(shipped, error);
    // Without a readable shipped page there is nothing to compare with, so an existing copy of
    // whatever age is good enough.
    if (error)
        return fs::is_regular_file(target, error);
    const fs::file_time_type copyTime = fs::last_write_time(target, error);
    if (!error && fs::is_regular_file(target) && copyTime >= shippedTime)
        return true;
    std::string made;
    const int descriptor = Helpers::TemporaryBeside::Make(target.string(), 0600, made);
    if (descriptor < 0)
        return false;
    ::close(descriptor);
    const fs::path temporary(made);
    error.clear();
    // The temporary file already exists, empty, so the copy must be allowed to overwrite it.
    fs::copy_file(shipped, temporary, fs::copy_options::overwrite_existing, error);
    // The copy takes the shipped time. Stamped 12:00 when copied, it would hide an update shipped
    // with the time 11:00.
    if (!error)
        fs::last_write_time(temporary, shippedTime, error);
    if (!error)
        fs::rename(temporary, target, error);
    if (error) {
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

}  // namespace Sonvia::Web
