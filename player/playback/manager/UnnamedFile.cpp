/*
 * Keeps a stream's bytes in a file without a name, which the system frees once its last descriptor
 * is closed. The constructor makes the file, Fill copies a stream into it, and Reader then gives a
 * stream from the first byte. System failures throw Failure, while a failed read of the source
 * makes Fill return false.
 */
#include "manager/UnnamedFile.h"

#include "FileSystemPath.h"
#include "helpers/Utf8Text.h"

#include <wx/stream.h>
#include <wx/wfstream.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace Sonvia::Services {
namespace {

constexpr std::size_t PieceSize = 256u << 10;

[[noreturn]] void Fail(int error)
{
    throw UnnamedFile::Failure(L"no copy of it could be made (" + Helpers::FromUtf8(std::strerror(error)) + L")");
}

}  // namespace

UnnamedFile::UnnamedFile(const std::wstring& folder)
{
    if (!folder.empty())
        mDescriptor = ::open(sonvia::PathBytes(folder).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // Memory serves instead when no folder is given or the folder cannot hold an unnamed file.
    if (mDescriptor < 0)
        mDescriptor = ::memfd_create("sonvia-package-entry", MFD_CLOEXEC);
    if (mDescriptor < 0)
        Fail(errno);
}

UnnamedFile::~UnnamedFile()
{
    if (mDescriptor >= 0)
        ::close(mDescriptor);
}

bool UnnamedFile::Fill(wxInputStream& in)
{
    std::unique_ptr<unsigned char[]> piece(new unsigned char[PieceSize]);
    for (;;) {
        in.Read(piece.get(), PieceSize);
        const std::size_t got = in.LastRead();
        for (std::size_t done = 0; done < got;) {
            const ssize_t put = ::write(mDescriptor, piece.get() + done, got - done);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                Fail(put < 0 ? errno : EIO);
            done += static_cast<std::size_t>(put);
        }
        if (in.GetLastError() == wxSTREAM_READ_ERROR)
            return false;
        if (got == 0 || in.Eof())
            return true;
    }
}

std::unique_ptr<wxInputStream> UnnamedFile::Reader() const
{
    // A duplicated descriptor shares its offset with mDescriptor, so readers used at the same time
    // would move each other's place.
    const int copy = ::fcntl(mDescriptor, F_DUPFD_CLOEXEC, 0);
    if (copy < 0 || ::lseek(copy, 0, SEEK_SET) != 0) {
        // Saved first, because close may change errno.
        const int error = errno;
        if (copy >= 0)
            ::close(copy);
        Fail(error);
    }
    // The stream's file owns the copy.
    return std::make_unique<wxFileInputStream>(copy);
}

}  // namespace Sonvia::Services
