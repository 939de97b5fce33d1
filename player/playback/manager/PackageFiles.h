#pragma once

#include <ctime>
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

    // What tells a file the program wrote from any other: the file itself
    // (device and inode), and once it is written, its size and modification
    // time, which a change of its bytes changes.
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        bool written = false;
        off_t size = 0;
        timespec modified{};
    };
    // Makes a new empty file (one there already fails); its identity. Throws.
    static Identity MakeEmpty(const std::wstring& path);
    // The same as WriteNew(path, in), written into `temporary` (beside
    // `path`, made by MakeEmpty, of the identity `made`; anything else there
    // fails), `placing` told the written file's identity just before it is
    // renamed into place.
    using Placing = std::function<void(const Identity& written)>;
    static Written WriteNew(const std::wstring& path, wxInputStream& in, const std::wstring& temporary,
                            const Identity& made, const Placing& placing);
    // Removes the plain file at the path when it is that file (device and
    // inode); anything else there stays. True when it was removed.
    static bool RemoveIfSame(const std::wstring& path, dev_t device, ino_t inode);
    // Removes the plain file at the path when it is that file with the bytes
    // it was written with (when `identity` knows them). A file of that
    // identity whose size or time differ is kept: Changed.
    enum class Removal { Removed, Changed, Other };
    static Removal RemoveIfUnchanged(const std::wstring& path, const Identity& identity);
    // Removes the plain file at the path (a link or a folder there stays);
    // true when it was removed.
    static bool RemovePlainFile(const std::wstring& path);
    // What was written to the file is on the disk.
    static void SyncFile(const std::wstring& path);
    // Copies the whole regular file into the stream.
    static void CopyInto(const std::wstring& path, wxOutputStream& out);
};

}  // namespace Sonvia::Services
