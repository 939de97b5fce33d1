#include "ZipContainer.h"

#include "CRijndael.h"
#include "CipheredFileZipIo.h"
#include "CNewRandom.h"
#include "FileSystemPath.h"
#include "MemoryZipIo.h"
#include "PackageError.h"
#include "Sha256.h"
#include "ValidUtf8InputStream.h"
#include "helpers/LogText.h"
#include "helpers/RemoteTest.h"
#include "helpers/TemporaryBeside.h"
#include "helpers/Utf8Text.h"
#include "ZipEntryInputStream.h"
#include "ZipEntryOutputStream.h"

#include <openssl/crypto.h>
#include <wx/datstrm.h>
#include <wx/txtstrm.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Sonvia {
namespace IO {

using Plugins::CNewRandom;
using Plugins::CRijndael;

namespace {

const unsigned char VersionTwoHeader[4] = {0, 0, 0, 2};
const unsigned char VersionOneHeader[4] = {0, 0, 0, 1};
constexpr std::size_t SaltLength = 16;
// A zip entry's own header before its name and extra field.
constexpr std::size_t LocalHeaderSize = 30;

std::string ToBytes(const std::wstring& text)
{
    return Helpers::ToUtf8(text);
}

// Names are UTF-8 as this program writes them; other bytes are taken as
// Latin-1, so that no entry of an odd archive loses its name.
std::wstring FromNameBytes(const char* bytes, std::size_t length)
{
    std::wstring name;
    if (Helpers::TryFromUtf8(std::string_view(bytes, length), name))
        return name;
    name.clear();
    for (std::size_t i = 0; i < length; ++i)
        name += static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]));
    return name;
}

bool IsAscii(const std::string& text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

std::wstring ErrorText(int error)
{
    return Helpers::FromUtf8(std::strerror(error));
}

// A file descriptor closed with its scope unless released.
struct OpenFile {
    explicit OpenFile(int fd) : descriptor(fd) {}
    ~OpenFile()
    {
        if (descriptor >= 0)
            ::close(descriptor);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int Release()
    {
        const int released = descriptor;
        descriptor = -1;
        return released;
    }
    int descriptor;
};

bool ReadHead(int descriptor, unsigned char* target, std::size_t length)
{
    std::size_t done = 0;
    while (done < length) {
        const ssize_t got = ::pread(descriptor, target + done, length - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// A derived key that is wiped whatever way its scope ends.
struct DerivedKey {
    unsigned char bytes[32];
    ~DerivedKey() { OPENSSL_cleanse(bytes, sizeof bytes); }
};

}  // namespace

ZipContainer::ZipContainer() = default;

ZipContainer::ZipContainer(const PackageKeys& keys) : keys_(keys)
{
}

ZipContainer::~ZipContainer()
{
    CloseReader();
    DropWriter();
}

PackageKeys ZipContainer::Keys() const
{
    return keys_ ? *keys_ : PackageKeys::Current();
}

// ---- Reading ----

void ZipContainer::Open(const std::wstring& path)
{
    // A web address is downloaded first, never looked for below this folder.
    if (Services::IsWebLocation(path))
        ThrowPackageError(L"Echoverse not found.");
    const std::string bytes = sonvia::PathBytes(path);
    struct stat info;
    if (::stat(bytes.c_str(), &info) != 0)
        ThrowPackageRefused(L"Echoverse not found.", ErrorText(errno));
    if (S_ISDIR(info.st_mode))
        ThrowPackageRefused(L"Echoverse not found.", L"it is a folder");

    OpenFrom(::open(bytes.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
}

void ZipContainer::Open(int descriptor)
{
    OpenFrom(::fcntl(descriptor, F_DUPFD_CLOEXEC, 0));
}

void ZipContainer::OpenFrom(int descriptor)
{
    // Only the header and the salt are read now; the archive is read and
    // deciphered piece by piece as its entries are.
    OpenFile file(descriptor);
    struct stat info;
    unsigned char head[4 + SaltLength];
    std::uint64_t size = 0;
    // Why the file cannot be a package, once that is known.
    std::wstring refusal;
    if (file.descriptor < 0 || ::fstat(file.descriptor, &info) != 0) {
        refusal = ErrorText(errno);
    } else if (!S_ISREG(info.st_mode)) {
        refusal = L"it is not a regular file";
    } else {
        size = static_cast<std::uint64_t>(info.st_size);
        if (!ReadHead(file.descriptor, head, static_cast<std::size_t>(std::min<std::uint64_t>(size, sizeof head)))) {
            refusal = L"it could not be read (" + ErrorText(errno) + L")";
            size = 0;
        }
    }
    const std::size_t headLength = static_cast<std::size_t>(std::min<std::uint64_t>(size, sizeof head));
    auto cipher = std::make_unique<CRijndael>();
    if (CRijndael::HeaderMatches(VersionTwoHeader, head, headLength)) {
        if (size < 4 + SaltLength)
            throw Plugins::exception();
        const PackageKeys keys = Keys();
        DerivedKey key;
        Plugins::DeriveKey(keys.Constant(), PackageKeys::ConstantLength, head + 4, SaltLength, key.bytes);
        cipher->SetKey(key.bytes, head + 4, 32, 16);
    } else if (CRijndael::HeaderMatches(VersionOneHeader, head, headLength)) {
        const PackageKeys keys = Keys();
        cipher->SetKey(keys.Legacy(), keys.Legacy(), 16, 16);
    } else {
        if (refusal.empty())
            refusal = size == 0 ? L"it is empty" : size < 5 ? L"it is too short to be a package"
                                                          : L"its first bytes are not those of a package";
        ThrowPackageRefused(L"Invalid Echoverse file", refusal);
    }
    // Behind the header: the chain block, then cipher text of whole blocks.
    if ((size - 4) % 16 != 0 || size - 4 < 16)
        throw Plugins::exception();
    auto io = std::make_unique<CipheredFileZipIo>(file.Release(), std::move(cipher), 4, size - 4);
    CloseReader();
    fileIo_ = std::move(io);
    Rewind();
}

void ZipContainer::OpenDeciphered(std::vector<unsigned char> archive)
{
    CloseReader();
    archive_ = std::move(archive);
    Rewind();
}

void ZipContainer::Rewind()
{
    CloseReaderEntry();
    if (reader_ != nullptr) {
        unzClose(reader_);
        reader_ = nullptr;
    }
    readIo_.reset();
    atFirstEntry_ = true;
    zlib_filefunc64_def* functions = nullptr;
    if (fileIo_) {
        if (fileIo_->Size() == 0)
            return;
        functions = fileIo_->Functions();
    } else {
        if (archive_.empty())
            return;
        readIo_ = std::make_unique<MemoryZipIo>(archive_.data(), archive_.size());
        functions = readIo_->Functions();
    }
    // Not a zip archive (a wrong key, damaged data): no entries.
    reader_ = unzOpen2_64("", functions);
}

std::wstring ZipContainer::GetNextEntry()
{
    CloseReaderEntry();
    if (watch_ && watch_->IsStopped())
        ThrowPackageError(StoppedText);
    if (reader_ == nullptr)
        return std::wstring();
    for (;;) {
        const bool first = atFirstEntry_;
        const int moved = first ? unzGoToFirstFile(reader_) : unzGoToNextFile(reader_);
        atFirstEntry_ = false;
        // No first record reads as no archive; a record that cannot be read
        // after one that could is damage, which must not pass for the end
        // and drop every later entry unseen.
        if (moved == UNZ_END_OF_LIST_OF_FILE || (first && moved != UNZ_OK))
            return std::wstring();
        if (moved != UNZ_OK)
            ThrowPackageError(DamagedListText);
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(reader_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            ThrowPackageError(DamagedListText);
        std::vector<char> nameBytes(info.size_filename + 1);
        if (unzGetCurrentFileInfo64(reader_, &info, nameBytes.data(), static_cast<uLong>(nameBytes.size()), nullptr,
                                    0, nullptr, 0)
            != UNZ_OK)
            ThrowPackageError(DamagedListText);
        const std::wstring name = FromNameBytes(nameBytes.data(), info.size_filename);
        // An empty name would read as the end of the archive.
        if (name.empty())
            continue;

        hasEntry_ = true;
        entrySize_ = info.uncompressed_size;
        // Opened raw: minizip checks the local header and finds the data,
        // which the entry stream then inflates and checks itself, straight
        // from the archive's bytes. Zip-encrypted entries are not ours.
        int method = 0;
        if ((info.flag & 1) == 0 && unzOpenCurrentFile2(reader_, &method, nullptr, 1) == UNZ_OK) {
            ZipEntryInputStream::Location where;
            where.offset = unzGetCurrentFileZStreamPos64(reader_);
            // Another reader may go by the entry's own header: both must tell one story.
            if (!LocalHeaderAgrees(info, nameBytes, where.offset)) {
                unzCloseCurrentFile(reader_);
                ThrowPackageError(L"its entry " + Helpers::LogQuoted(name) + L" is damaged (" + HeaderDisagreesText +
                                  L")");
            }
            where.compressedSize = info.compressed_size;
            where.size = info.uncompressed_size;
            where.crc = static_cast<std::uint32_t>(info.crc);
            where.method = method;
            SetReaderEntry(std::make_unique<ZipEntryInputStream>(reader_, *ArchiveBytes(), where, watch_));
        } else {
            SetReaderEntry(std::make_unique<ZipEntryInputStream>(wxSTREAM_READ_ERROR));
        }
        return name;
    }
}

void ZipContainer::SetReadWatch(ReadWatch watch)
{
    watch_ = std::make_shared<const ReadWatch>(std::move(watch));
}

void ZipContainer::GetDirectoryTotals(std::uint64_t& entries, std::uint64_t& bytes)
{
    entries = 0;
    bytes = 0;
    if (reader_ == nullptr)
        return;
    // The walk moves the reader: it starts again at the first entry.
    CloseReaderEntry();
    atFirstEntry_ = true;
    for (int moved = unzGoToFirstFile(reader_); moved == UNZ_OK; moved = unzGoToNextFile(reader_)) {
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(reader_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            break;
        ++entries;
        bytes += info.uncompressed_size;
    }
}

bool ZipContainer::LocalHeaderAgrees(const unz_file_info64& info, const std::vector<char>& name,
                                     std::uint64_t dataOffset)
{
    const int extra = unzGetLocalExtrafield(reader_, nullptr, 0);
    const std::uint64_t nameLength = info.size_filename;
    if (extra < 0 || dataOffset < LocalHeaderSize + nameLength + static_cast<std::uint64_t>(extra))
        return false;
    std::vector<unsigned char> header(LocalHeaderSize + nameLength);
    std::uint64_t at = dataOffset - header.size() - static_cast<std::uint64_t>(extra);
    for (std::size_t done = 0; done < header.size();) {
        std::size_t available = 0;
        const unsigned char* bytes = ArchiveBytes()->View(at, header.size() - done, available);
        if (available == 0)
            return false;
        std::memcpy(header.data() + done, bytes, available);
        done += available;
        at += available;
    }
    const auto field = [&header](std::size_t offset, int size) {
        std::uint32_t value = 0;
        for (int i = size - 1; i >= 0; --i)
            value = value << 8 | header[offset + static_cast<std::size_t>(i)];
        return value;
    };
    // What changes how the entry reads: encryption, where its sizes are, how its name is written.
    constexpr std::uint32_t ReadingFlags = 0x0001 | 0x0008 | 0x0040 | 0x0800 | 0x2000;
    if (field(0, 4) != 0x04034b50 || ((field(6, 2) ^ info.flag) & ReadingFlags) != 0)
        return false;
    // With a data descriptor the header may leave these empty (and minizip
    // compares them only without one); any value it gives must be the list's,
    // a size that stands in for a 64-bit one aside.
    const auto agrees = [](std::uint32_t local, std::uint64_t listed, bool size) {
        return local == 0 || local == listed || (size && local == 0xffffffffu);
    };
    if (!agrees(field(14, 4), info.crc, false) || !agrees(field(18, 4), info.compressed_size, true) ||
        !agrees(field(22, 4), info.uncompressed_size, true))
        return false;
    return std::memcmp(header.data() + LocalHeaderSize, name.data(), nameLength) == 0;
}

IArchiveBytes* ZipContainer::ArchiveBytes()
{
    if (fileIo_)
        return fileIo_.get();
    return readIo_.get();
}

std::uint32_t ZipContainer::GetEntrySize() const
{
    return hasEntry_ ? static_cast<std::uint32_t>(entrySize_) : 0;
}

void ZipContainer::SetReaderEntry(std::unique_ptr<ZipEntryInputStream> entry)
{
    entryIn_ = std::move(entry);
    // The text reader stops for good at bytes that are not UTF-8; it is given
    // only valid UTF-8.
    textSource_ = std::make_unique<ValidUtf8InputStream>(*entryIn_);
    textIn_ = std::make_unique<wxTextInputStream>(*textSource_, wxT("\r\n"), wxConvUTF8);
    dataIn_ = std::make_unique<wxDataInputStream>(*entryIn_, wxConvUTF8);
    // Floats are their 4-byte IEEE bit patterns, not the 10-byte extended form.
    dataIn_->UseBasicPrecisions();
}

void ZipContainer::CloseReaderEntry()
{
    textIn_.reset();
    textSource_.reset();
    dataIn_.reset();
    if (entryIn_)
        entryIn_->Close();
    entryIn_.reset();
    hasEntry_ = false;
    entrySize_ = 0;
}

void ZipContainer::CloseReader()
{
    CloseReaderEntry();
    if (reader_ != nullptr) {
        unzClose(reader_);
        reader_ = nullptr;
    }
    readIo_.reset();
    fileIo_.reset();
    std::vector<unsigned char>().swap(archive_);
}

bool ZipContainer::Eof()
{
    // The text reader reads ahead of the entry through its checking stream:
    // once text is being read, that stream's end is the entry's.
    if (textSource_ && textSource_->WasRead())
        return textSource_->Eof();
    return !entryIn_ || entryIn_->Eof();
}

wxInputStream* ZipContainer::GetInputStream()
{
    if (!entryIn_)
        SetReaderEntry(std::make_unique<ZipEntryInputStream>());
    return entryIn_.get();
}

wxTextInputStream* ZipContainer::GetTextInputStream()
{
    GetInputStream();
    return textIn_.get();
}

wxDataInputStream* ZipContainer::GetDataInputStream()
{
    GetInputStream();
    return dataIn_.get();
}

// ---- Writing ----

void ZipContainer::Create(const std::wstring& path)
{
    if (writer_ != nullptr)
        Save();
    written_.clear();
    writeIo_ = std::make_unique<MemoryZipIo>(written_);
    writer_ = zipOpen2_64("", APPEND_STATUS_CREATE, nullptr, writeIo_->Functions());
    if (writer_ == nullptr) {
        writeIo_.reset();
        ThrowPackageError(L"The package " + path + L" could not be started.");
    }
    pendingPath_ = path;
    entryOpen_ = false;
    anyEntry_ = false;
    writeFailed_ = false;
}

void ZipContainer::StartEntry(const std::wstring& name)
{
    if (writer_ == nullptr)
        ThrowPackageError(L"No package is being written.");
    CloseWriterEntry();

    const std::string bytes = ToBytes(entryFolder_.empty() ? name : entryFolder_ + L"/" + name);
    zip_fileinfo info{};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
    info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
    info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
    info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
    info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
    info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
    // Bit 11 tells readers that a name outside ASCII is UTF-8.
    const uLong flags = IsAscii(bytes) ? 0 : 0x800;
    const int opened = zipOpenNewFileInZip4_64(writer_, bytes.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                               Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, 8,
                                               Z_DEFAULT_STRATEGY, nullptr, 0, 0, flags, 0);
    if (opened == ZIP_OK) {
        entryOpen_ = true;
        anyEntry_ = true;
    } else {
        writeFailed_ = true;
    }
    entryOut_ = std::make_unique<ZipEntryOutputStream>(writer_, writeFailed_);
    textOut_ = std::make_unique<wxTextOutputStream>(*entryOut_, wxEOL_UNIX, wxConvUTF8);
    dataOut_ = std::make_unique<wxDataOutputStream>(*entryOut_, wxConvUTF8);
    dataOut_->UseBasicPrecisions();
}

wxOutputStream* ZipContainer::PutNextEntry(const std::wstring& name)
{
    StartEntry(name);
    return entryOut_.get();
}

wxTextOutputStream* ZipContainer::PutNextTextEntry(const std::wstring& name)
{
    StartEntry(name);
    return textOut_.get();
}

wxDataOutputStream* ZipContainer::PutNextDataEntry(const std::wstring& name)
{
    StartEntry(name);
    return dataOut_.get();
}

void ZipContainer::CloseWriterEntry()
{
    if (textOut_)
        textOut_->Flush();
    textOut_.reset();
    dataOut_.reset();
    entryOut_.reset();
    if (entryOpen_) {
        if (zipCloseFileInZip(writer_) != ZIP_OK)
            writeFailed_ = true;
        entryOpen_ = false;
    }
}

void ZipContainer::DropWriter()
{
    CloseWriterEntry();
    if (writer_ != nullptr) {
        zipClose(writer_, nullptr);
        writer_ = nullptr;
    }
    writeIo_.reset();
    std::vector<unsigned char>().swap(written_);
    pendingPath_.clear();
}

void ZipContainer::Save()
{
    if (writer_ == nullptr) {
        pendingPath_.clear();
        return;
    }
    CloseWriterEntry();
    if (zipClose(writer_, nullptr) != ZIP_OK)
        writeFailed_ = true;
    writer_ = nullptr;
    writeIo_.reset();
    std::vector<unsigned char> archive;
    archive.swap(written_);
    const std::wstring path = pendingPath_;
    pendingPath_.clear();

    if (writeFailed_)
        ThrowPackageError(L"The package " + path + L" could not be written.");
    // An archive without entries still has a directory record; it is not saved.
    if (!anyEntry_ || archive.empty() || path.empty())
        return;

    unsigned char salt[SaltLength];
    {
        CNewRandom random;
        random.Seed();
        random.GetRandomBytes(salt, sizeof salt);
    }
    std::vector<unsigned char> file;
    {
        const PackageKeys keys = Keys();
        DerivedKey key;
        Plugins::DeriveKey(keys.Constant(), PackageKeys::ConstantLength, salt, sizeof salt, key.bytes);
        CRijndael cipher;
        cipher.SetKey(key.bytes, salt, 32, 16);
        cipher.Encrypt(archive.data(), file, archive.size(), CRijndael::CBC, VersionTwoHeader);
    }
    std::vector<unsigned char>().swap(archive);
    WriteFile(path, file.data(), file.size());
}

// ---- Files ----

std::vector<unsigned char> ZipContainer::ReadFile(const std::wstring& path)
{
    std::vector<unsigned char> data;
    const int descriptor = ::open(sonvia::PathBytes(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return data;
    struct stat info;
    if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        data.resize(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        while (done < data.size()) {
            const ssize_t got = ::read(descriptor, data.data() + done, data.size() - done);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                data.clear();
                break;
            }
            if (got == 0)
                break;
            done += static_cast<std::size_t>(got);
        }
        data.resize(done);
    }
    ::close(descriptor);
    return data;
}

void ZipContainer::WriteFile(const std::wstring& path, const unsigned char* data, std::size_t size)
{
    const std::string target = sonvia::PathBytes(path);
    std::string temporary;
    int error = 0;
    const int descriptor = Helpers::TemporaryBeside::Make(target, 0644, temporary);
    if (descriptor < 0) {
        error = errno;
    } else {
        std::size_t done = 0;
        while (done < size && error == 0) {
            const ssize_t put = ::write(descriptor, data + done, size - done);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                error = put < 0 ? errno : EIO;
            else
                done += static_cast<std::size_t>(put);
        }
        // Flushed before the rename, so a crash leaves the old file or the new one, never a torn one.
        if (error == 0 && ::fsync(descriptor) != 0)
            error = errno;
        if (::close(descriptor) != 0 && error == 0)
            error = errno;
        if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0)
            error = errno;
        if (error != 0)
            ::unlink(temporary.c_str());
    }
    if (error != 0)
        ThrowPackageError(L"The file " + path + L" could not be written: " + ErrorText(error));
}

}  // namespace IO
}  // namespace Sonvia
