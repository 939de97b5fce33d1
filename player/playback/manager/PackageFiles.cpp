/*
 * Writes, checks, removes and copies files through POSIX calls. Both WriteNew forms put their data
 * in a temporary file and share Place, which fills it, closes it and renames it to its final name,
 * so a half-written file does not appear there. An Identity (device and inode, with size and time
 * once written) lets later calls tell whether a path still leads to the same file. MakeEmpty comes
 * before the WriteNew that takes an Identity, and RemoveIfUnchanged can use the one handed to the
 * placing callback. Writing and reading failures throw, while removal failures are logged.
 */
#include "manager/PackageFiles.h"

#include "FileSystemPath.h"
#include "errors/Exception.h"
#include "helpers/Utf8Text.h"
#include "services/LogManager.h"

#include <wx/stream.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace Sonvia::Services {
namespace {

// Small enough to stay in the cache from reading to writing (a stream read
// also clears the whole buffer first).
constexpr std::size_t PieceSize = 256u << 10;

std::string Bytes(const std::wstring& path)
{
    return sonvia::PathBytes(path);
}

// Takes the errno value as an argument, because building the message could change errno itself.
[[noreturn]] void Fail(const std::wstring& what, const std::wstring& path, int error)
{
    throw Exception(what + L" " + path + L": " + Helpers::FromUtf8(std::strerror(error)));
}

// An open descriptor, closed with the object.
class Descriptor {
public:
    explicit Descriptor(int descriptor) : mDescriptor(descriptor) {}
    ~Descriptor() { Close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return mDescriptor; }
    // Gives the descriptor to the caller: the destructor then finds -1 and closes nothing.
    int Release()
    {
        const int descriptor = mDescriptor;
        mDescriptor = -1;
        return descriptor;
    }
    // The member becomes -1 even when close fails, so the same number is not closed twice, by
    // which time it could belong to another file. Returns 0 when nothing was open.
    int Close()
    {
        const int result = mDescriptor >= 0 ? ::close(mDescriptor) : 0;
        mDescriptor = -1;
        return result;
    }

private:
    int mDescriptor;
};

// A file being written under a temporary name: removed with the object
// unless it was renamed into place.
class TemporaryFile {
public:
    TemporaryFile(int descriptor, std::string path) : mDescriptor(descriptor), mPath(std::move(path)) {}
    // After the rename the temporary name no longer exists, so Placed turns the unlink off. Every
    // other way out, a throw included, removes the file.
    ~TemporaryFile()
    {
        mDescriptor.Close();
        if (!mPlaced)
            ::unlink(mPath.c_str());
    }
    int Get() const { return mDescriptor.Get(); }
    int Close() { return mDescriptor.Close(); }
    const std::string& Path() const { return mPath; }
    void Placed() { mPlaced = true; }

private:
    Descriptor mDescriptor;
    std::string mPath;
    bool mPlaced = false;
};

// Size and time are taken only for a finished file: those of a file still to be filled would soon
// be out of date.
PackageFiles::Identity IdentityOf(const struct stat& info, bool written)
{
    PackageFiles::Identity identity;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    identity.written = written;
    if (written) {
        identity.size = info.st_size;
        identity.modified = info.st_mtim;
    }
    return identity;
}

void WriteAll(int descriptor, const unsigned char* data, std::size_t size, const std::wstring& path)
{
    // write may take less than asked: of 262144 bytes with 100000 taken, the next round starts
    // 100000 further on with 162144 left.
    while (size > 0) {
        const ssize_t written = ::write(descriptor, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        // A write of 0 sets no errno, so it is told as a full disk instead of being tried for
        // ever.
        if (written <= 0)
            Fail(L"The file could not be written:", path, written < 0 ? errno : ENOSPC);
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

}  // namespace

bool PackageFiles::Exists(const std::wstring& path)
{
    // lstat looks at the name itself, so a link whose target is gone still counts as existing.
    struct stat info;
    return ::lstat(Bytes(path).c_str(), &info) == 0;
}

std::vector<std::wstring> PackageFiles::MissingFolders(const std::wstring& path)
{
    std::vector<std::wstring> missing;
    const std::string bytes = Bytes(path);
    // Goes from the outermost folder inwards: "/a/b/c" gives "/a", "/a/b" and, once no slash is
    // left, the whole path. Searching from 1 steps over the leading slash, and an empty path gives
    // nothing.
    for (std::size_t end = bytes.find('/', 1);; end = bytes.find('/', end + 1)) {
        const std::string folder = bytes.substr(0, end);
        struct stat info;
        if (!folder.empty() && ::stat(folder.c_str(), &info) != 0)
            missing.push_back(sonvia::PathText(folder));
        if (end == std::string::npos)
            return missing;
    }
}

void PackageFiles::RemoveFile(const std::wstring& path)
{
    // A file already gone is no failure. Others are logged and not thrown, so callers that need
    // the outcome look again with Exists.
    if (::unlink(Bytes(path).c_str()) != 0 && errno != ENOENT)
        LogManager::GetInstance()->LogError(L"Queue Manager: " + path + L" could not be removed: " +
                                            Helpers::FromUtf8(std::strerror(errno)));
}

void PackageFiles::RemoveEmptyFolder(const std::wstring& path)
{
    // Something put there meanwhile keeps the folder.
    ::rmdir(Bytes(path).c_str());
}

// Makes the folders in the same order as MissingFolders lists them, each parent before its child,
// as mkdir makes one level only. Folders made before a failure stay.
void PackageFiles::MakeFolders(const std::wstring& path)
{
    const std::string bytes = Bytes(path);
    for (std::size_t end = bytes.find('/', 1);; end = bytes.find('/', end + 1)) {
        const std::string folder = bytes.substr(0, end);
        struct stat info;
        if (!folder.empty() && ::stat(folder.c_str(), &info) != 0) {
            // EEXIST is let through because another process may make the folder between the stat
            // and this call.
            if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
                Fail(L"The folder could not be made:", sonvia::PathText(folder), errno);
        } else if (!folder.empty() && !S_ISDIR(info.st_mode)) {
            // Something other than a folder stands on the way, so nothing can be made below it.
            Fail(L"The folder could not be made:", sonvia::PathText(folder), ENOTDIR);
        }
        if (end == std::string::npos)
            return;
    }
}

namespace {

// The temporary file's data written whole, then the file renamed into place
// when nothing is there yet.
PackageFiles::Written Place(TemporaryFile& file, const std::wstring& path, wxInputStream& in,
                            const PackageFiles::Placing& placing)
{
    const std::string bytes = Bytes(path);
    const int descriptor = file.Get();
    // Both ways of making the temporary file give it mode 0600; this opens the finished file to
    // other readers, and fchmod is not cut down by the umask.
    if (::fchmod(descriptor, 0644) != 0)
        Fail(L"The file could not be written:", path, errno);

    std::unique_ptr<unsigned char[]> piece(new unsigned char[PieceSize]);
    for (;;) {
        in.Read(piece.get(), PieceSize);
        const std::size_t got = in.LastRead();
        if (got > 0)
            WriteAll(descriptor, piece.get(), got, path);
        // Checked after the piece is written, which does no harm: the caller's TemporaryFile
        // removes the whole file on return.
        if (in.GetLastError() == wxSTREAM_READ_ERROR)
            return PackageFiles::Written::Damaged;
        if (got == 0 || in.Eof())
            break;
    }
    // Called with the data complete but the final name not yet taken, so the caller can note the
    // file before it appears. A rename keeps device, inode, size and modification time, so the
    // Identity holds afterwards too. If the callback throws, the file is not placed.
    if (placing) {
        struct stat info;
        if (::fstat(descriptor, &info) != 0)
            Fail(L"The file could not be written:", path, errno);
        placing(IdentityOf(info, true));
    }
    // Some file systems report a failed write only at close, so the result is checked before the
    // rename.
    if (file.Close() != 0)
        Fail(L"The file could not be written:", path, errno);

    // Never over a file that appeared meanwhile.
    if (::renameat2(AT_FDCWD, file.Path().c_str(), AT_FDCWD, bytes.c_str(), RENAME_NOREPLACE) == 0) {
        file.Placed();
        return PackageFiles::Written::Placed;
    }
    // Kept at once, as the value is compared several times and later calls may change errno.
    const int error = errno;
    if (error == EEXIST)
        return PackageFiles::Written::AlreadyThere;
    if (error != EINVAL && error != ENOSYS)
        Fail(L"The file could not be written:", path, error);
    // A file system without the no-replace rename: a plain one.
    if (PackageFiles::Exists(path))
        return PackageFiles::Written::AlreadyThere;
    if (::rename(file.Path().c_str(), bytes.c_str()) != 0)
        Fail(L"The file could not be written:", path, errno);
    file.Placed();
    return PackageFiles::Written::Placed;
}

}  // namespace

PackageFiles::Written PackageFiles::WriteNew(const std::wstring& path, wxInputStream& in)
{
    const std::string bytes = Bytes(path);
    const std::size_t slash = bytes.rfind('/');
    // The temporary file goes in the target's own folder, because rename cannot cross file
    // systems: "/m/a.ogg" is written as "/m/.unpacking-" with six characters that mkostemp fills
    // in. It changes the string in place, so pattern then holds the real name.
    std::string pattern = (slash == std::string::npos ? std::string() : bytes.substr(0, slash + 1)) + ".unpacking-XXXXXX";
    const int descriptor = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (descriptor < 0)
        Fail(L"The file could not be written:", path, errno);
    TemporaryFile file(descriptor, pattern);
    return Place(file, path, in, nullptr);
}

// O_EXCL makes this fail when anything has the name, a link included. The empty file stays after
// the descriptor closes, and the Identity returned carries only device and inode.
PackageFiles::Identity PackageFiles::MakeEmpty(const std::wstring& path)
{
    const int descriptor = ::open(Bytes(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0)
        Fail(L"The file could not be written:", path, errno);
    Descriptor file(descriptor);
    struct stat info;
    if (::fstat(descriptor, &info) != 0)
        Fail(L"The file could not be written:", path, errno);
    return IdentityOf(info, false);
}

PackageFiles::Written PackageFiles::WriteNew(const std::wstring& path, wxInputStream& in, const std::wstring& temporary,
                                             const Identity& made, const Placing& placing)
{
    const std::string name = Bytes(temporary);
    // Never waits on what is not a plain file.
    const int descriptor = ::open(name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        Fail(L"The file could not be written:", path, errno);
    // A plain Descriptor until the checks pass: a file that turns out not to be the one made is
    // closed but not removed. Only then does TemporaryFile take it over, with the duty to remove
    // it.
    Descriptor opened(descriptor);
    struct stat info;
    if (::fstat(descriptor, &info) != 0)
        Fail(L"The file could not be written:", path, errno);
    // Device and inode must match what MakeEmpty returned, and the size must still be 0, so a file
    // that already holds data is refused.
    if (!S_ISREG(info.st_mode) || info.st_dev != made.device || info.st_ino != made.inode || info.st_size != 0)
        throw Exception(L"The file could not be written: " + path + L": its temporary file " + temporary +
                        L" is not the one made for it.");
    TemporaryFile file(opened.Release(), name);
    return Place(file, path, in, placing);
}

// Compares device and inode only, so a file whose contents changed since is still removed. True
// means the name is gone afterwards.
bool PackageFiles::RemoveIfSame(const std::wstring& path, dev_t device, ino_t inode)
{
    struct stat info;
    const std::string bytes = Bytes(path);
    if (::lstat(bytes.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_dev != device ||
        info.st_ino != inode)
        return false;
    RemoveFile(path);
    return !Exists(path);
}

PackageFiles::Removal PackageFiles::RemoveIfUnchanged(const std::wstring& path, const Identity& identity)
{
    struct stat info;
    if (::lstat(Bytes(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_dev != identity.device ||
        info.st_ino != identity.inode)
        return Removal::Other;
    if (identity.written &&
        (info.st_size != identity.size || info.st_mtim.tv_sec != identity.modified.tv_sec ||
         info.st_mtim.tv_nsec != identity.modified.tv_nsec))
        return Removal::Changed;
    RemoveFile(path);
    return Exists(path) ? Removal::Other : Removal::Removed;
}

// Links, folders and other special files are left in place, since lstat does not follow a link to
// its target.
bool PackageFiles::RemovePlainFile(const std::wstring& path)
{
    struct stat info;
    if (::lstat(Bytes(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    RemoveFile(path);
    return !Exists(path);
}

void PackageFiles::SyncFile(const std::wstring& path)
{
    const int descriptor = ::open(Bytes(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        Fail(L"The file could not be written to the disk:", path, errno);
    Descriptor file(descriptor);
    // fsync returns once the system has handed the file's data to the device; a failure is thrown
    // so the caller does not go on as if it were stored.
    if (::fsync(descriptor) != 0)
        Fail(L"The file could not be written to the disk:", path, errno);
}

void PackageFiles::CopyInto(const std::wstring& path, wxOutputStream& out)
{
    // With O_NONBLOCK, opening a named pipe returns at once instead of waiting for a writer, and
    // the check below then refuses it.
    const int descriptor = ::open(Bytes(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        Fail(L"The file could not be read:", path, errno);
    Descriptor file(descriptor);
    struct stat info;
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode))
        Fail(L"The file could not be read:", path, EINVAL);

    std::unique_ptr<unsigned char[]> piece(new unsigned char[PieceSize]);
    for (;;) {
        const ssize_t got = ::read(descriptor, piece.get(), PieceSize);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            Fail(L"The file could not be read:", path, errno);
        if (got == 0)
            return;
        // A piece taken only in part counts as a failure as well, since the copy would otherwise
        // lack bytes without notice.
        out.Write(piece.get(), static_cast<std::size_t>(got));
        if (out.GetLastError() != wxSTREAM_NO_ERROR || out.LastWrite() != static_cast<std::size_t>(got))
            throw Exception(L"The package could not take the file " + path + L".");
    }
}

}  // namespace Sonvia::Services
