/*
 * Writes the movie player's trust entry by making the folders level by level, filling a temporary
 * file in the last one and renaming it over the real name. Any step that fails ends the work with
 * false, and the old file stays as it was.
 */
#include "TrustFile.h"

#include "FileSystemPath.h"
#include "helpers/Utf8Text.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Sonvia::Web {

std::string TrustFile::FolderOf(const std::string& configurationFolder)
{
    return configurationFolder + "/Macromedia/Flash Player/#Security/FlashPlayerTrust";
}

bool TrustFile::Write(const std::string& configurationFolder, const std::wstring& visualFolder)
{
    std::string folder = configurationFolder;
    // mkdir makes one level at a time, so the order matters and the configuration folder itself
    // must exist already. A level that is there is kept with its own mode.
    for (const char* level : {"/Macromedia", "/Flash Player", "/#Security", "/FlashPlayerTrust"}) {
        folder += level;
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    const std::string target = folder + "/" + FileName;
    std::string temporary = folder + "/.SONVIA-Trust.XXXXXX";
    const int file = ::mkstemp(temporary.data());
    if (file < 0)
        return false;
    const std::string text = sonvia::PathBytes(visualFolder);
    bool written = ::fchmod(file, 0600) == 0;
    size_t done = 0;
    while (written && done < text.size()) {
        // A write may take only part of the text, so the loop goes on from done. An interrupted
        // call is repeated; zero bytes or another error ends it as failed.
        const ssize_t count = ::write(file, text.data() + done, text.size() - done);
        if (count < 0 && errno == EINTR)
            continue;
        written = count > 0;
        if (written)
            done += static_cast<size_t>(count);
    }
    // close stands first so that the file is closed even after a failed write, and its own error
    // counts as a failure too.
    written = ::close(file) == 0 && written;
    if (!written || ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace Sonvia::Web
