/*
 * Runs the add-on's installation as a chain of steps, each of which ends Install with its own
 * Result when it fails. The tests that need no network come first, then the download, the digest
 * check and the copy into the application folder. The object holds only the configured places and
 * the download function; what carries over from one attempt to the next is the file in the
 * temporary folder.
 */
#include "AacDecoderInstaller.h"

#include "FileSystemPath.h"
#include "Sha256.h"
#include "helpers/TemporaryFiles.h"
#include "helpers/Utf8Text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace Sonvia::UI::Panels {
namespace {

std::string Narrow(const std::wstring& path)
{
    return sonvia::PathBytes(path);
}

// Returns -1 for anything but an ASCII hex digit, so a caller must test before calculating; L'b'
// gives 11.
int HexValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

// True for anything at the path, a folder included, while IsFile insists on a regular file. A link
// whose target is gone counts as absent in both.
bool Exists(const std::wstring& path)
{
    struct stat info {};
    return ::stat(Narrow(path).c_str(), &info) == 0;
}

bool IsFile(const std::wstring& path)
{
    struct stat info {};
    return ::stat(Narrow(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool WriteAll(int fd, const char* data, size_t size)
{
    // A write may take less than it was given: if 40960 of 65536 bytes go out, the next round
    // sends the other 24576. An interrupted call is simply repeated.
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

AacDecoderInstaller::AacDecoderInstaller(Places places, Download download)
    : mPlaces(std::move(places)), mDownload(std::move(download))
{
}

std::wstring AacDecoderInstaller::GetInstalledPath() const
{
    return mPlaces.applicationFolder + L"/" + Helpers::FromUtf8(FileName);
}

std::wstring AacDecoderInstaller::GetTemporaryPath() const
{
    return mPlaces.temporaryFolder + L"/" + Helpers::FromUtf8(FileName);
}

std::wstring AacDecoderInstaller::GetDownloadUrl() const
{
    return mPlaces.downloadFolderUrl + L"/" + Helpers::FromUtf8(FileName);
}

bool AacDecoderInstaller::IsInstalled() const
{
    return IsFile(GetInstalledPath());
}

bool AacDecoderInstaller::CanWriteApplicationFolder() const
{
    // An empty folder is refused first, since GetInstalledPath would then name a file in the root
    // folder.
    return !mPlaces.applicationFolder.empty() &&
           ::access(Narrow(mPlaces.applicationFolder).c_str(), R_OK | W_OK | X_OK) == 0;
}

AacDecoderInstaller::Result AacDecoderInstaller::Install()
{
    if (!CanWriteApplicationFolder())
        return Result::NoPermission;
    // Only the form of the digest matters here; PassesCheck parses it again for the comparison.
    if (!ParseSha256(mPlaces.expectedSha256))
        return Result::NoChecksum;
    const std::wstring temporary = GetTemporaryPath();
    if (!Exists(temporary)) {
        // A missing download function counts as a failed download. Whatever part of the file
        // arrived is deleted, or the next attempt would take it for a kept copy.
        if (!mDownload || !mDownload(GetDownloadUrl(), temporary)) {
            ::unlink(Narrow(temporary).c_str());
            return Result::DownloadFailed;
        }
    }
    // A kept copy goes through the same check as a new one. Deleting a file that fails makes the
    // next attempt download again.
    if (!PassesCheck(temporary)) {
        ::unlink(Narrow(temporary).c_str());
        return Result::DownloadFailed;
    }
    if (!PutInPlace(temporary))
        return Result::CopyFailed;
    ::unlink(Narrow(temporary).c_str());
    return Result::Installed;
}

bool AacDecoderInstaller::PassesCheck(const std::wstring& path) const
{
    const auto expected = ParseSha256(mPlaces.expectedSha256);
    if (!expected)
        return false;
    // A file that cannot be read has no digest and so fails the check.
    const auto actual = FileSha256(path);
    return actual && *actual == *expected;
}

bool AacDecoderInstaller::PutInPlace(const std::wstring& source) const
{
    std::ifstream in(Narrow(source), std::ios::binary);
    if (!in)
        return false;
    // The copy is made in the same folder because rename cannot cross file systems. mkstemp writes
    // the final name over the X characters, so it needs a writable, null-terminated buffer.
    std::string pattern = Narrow(mPlaces.applicationFolder) + "/." + FileName + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = -1;
    // Noted: a close that lets the install go removes it all the same.
    const std::string made = Helpers::TemporaryFiles::Make([&] {
        fd = ::mkstemp(name.data());
        return fd >= 0 ? std::string(name.data()) : std::string();
    });
    if (made.empty())
        return false;
    bool ok = true;
    char buffer[64 * 1024];
    while (ok && in) {
        // The last read usually comes up short and sets the fail state, yet its bytes count:
        // 100000 bytes arrive as 65536 and then 34464.
        in.read(buffer, sizeof buffer);
        const std::streamsize got = in.gcount();
        if (got > 0)
            ok = WriteAll(fd, buffer, static_cast<size_t>(got));
    }
    // The loop also stops on a read error; only reaching the end of the file means the copy is
    // whole.
    ok = ok && in.eof();
    // mkstemp creates the file for its owner alone; this lets other users read and execute it.
    ok = ok && ::fchmod(fd, 0755) == 0;
    // The contents are flushed to disk before the rename gives them the installed name.
    ok = ok && ::fsync(fd) == 0;
    // The close stands first so that it runs even after an earlier failure, and its own failure
    // counts too.
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(made.c_str(), Narrow(GetInstalledPath()).c_str()) == 0;
    // After the rename the private name no longer exists, so it is only struck from the list; on
    // failure the file itself is removed.
    if (ok)
        Helpers::TemporaryFiles::Forget(made);
    else
        Helpers::TemporaryFiles::Remove(made);
    return ok;
}

std::optional<std::array<unsigned char, 32>> AacDecoderInstaller::ParseSha256(const std::wstring& text)
{
    if (text.size() != 64)
        return std::nullopt;
    std::array<unsigned char, 32> digest{};
    for (size_t i = 0; i < 32; ++i) {
        const int high = HexValue(text[2 * i]);
        const int low = HexValue(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // Two digits make one byte, the high one first: "a3" is 10 * 16 + 3 = 163.
        digest[i] = static_cast<unsigned char>(high * 16 + low);
    }
    return digest;
}

std::optional<std::array<unsigned char, 32>> AacDecoderInstaller::FileSha256(const std::wstring& path)
{
    std::ifstream in(Narrow(path), std::ios::binary);
    if (!in)
        return std::nullopt;
    Plugins::Sha256Context context;
    Plugins::Sha256Init(context);
    char buffer[64 * 1024];
    while (in) {
        in.read(buffer, sizeof buffer);
        const std::streamsize got = in.gcount();
        if (got > 0)
            Plugins::Sha256Update(reinterpret_cast<const unsigned char*>(buffer), static_cast<size_t>(got), context);
    }
    // Without this a read error halfway would yield the digest of only part of the file. An empty
    // file does reach its end and gets a digest.
    if (!in.eof())
        return std::nullopt;
    std::array<unsigned char, 32> digest{};
    Plugins::Sha256Final(digest.data(), context);
    return digest;
}

}  // namespace Sonvia::UI::Panels
