#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

class wxInputStream;
class wxOutputStream;

namespace Sonvia::Services {

// The file work of playlist packages: folders made for unpacked songs, entry
// data written so that a failure leaves no partial file behind, and files
// copied into package entries. Failures throw Exception naming the path and
// the system's reason.
class PackageFiles {
public:
    // Anything at the path (a link is not followed).
    static bool Exists(const std::wstring& path);
    // Makes the folder and any missing folder above it (mode 0755); an
    // existing folder, or a link to one, is fine.
    static void MakeFolders(const std::wstring& path);
    // The folders MakeFolders(path) would make, outermost first.
    static std::vector<std::wstring> MissingFolders(const std::wstring& path);
    // Removes the file, or the folder when it is empty; what cannot be
    // removed is logged and stays.
    static void RemoveFile(const std::wstring& path);
    static void RemoveEmptyFolder(const std::wstring& path);

    enum class Written { Placed, AlreadyThere, Damaged };
    // Writes the rest of the stream to `path` through a temporary name in the
    // same folder, renamed into place once every byte is written. A file that
    // appeared at `path` meanwhile stays (AlreadyThere). Damaged entry data
    // leaves nothing at either name; so does a failure to write, which throws.
    static Written WriteNew(const std::wstring& path, wxInputStream& in);
    // The same under the temporary name given (beside `path`, made anew:
    // one there already fails), `placing` told the temporary file's device
    // and inode just before it is renamed into place.
    using Placing = std::function<void(dev_t device, ino_t inode)>;
    static Written WriteNew(const std::wstring& path, wxInputStream& in, const std::wstring& temporary,
                            const Placing& placing);
    // Removes the plain file at the path when it is that file (device and
    // inode); anything else there stays. True when it was removed.
    static bool RemoveIfSame(const std::wstring& path, dev_t device, ino_t inode);
    // Removes the plain file at the path (a link or a folder there stays);
    // true when it was removed.
    static bool RemovePlainFile(const std::wstring& path);
    // What was written to the file is on the disk.
    static void SyncFile(const std::wstring& path);
    // Copies the whole regular file into the stream.
    static void CopyInto(const std::wstring& path, wxOutputStream& out);
};

}  // namespace Sonvia::Services
