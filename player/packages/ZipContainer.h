#pragma once

#include "CipherError.h"
#include "IStreamContainer.h"
#include "PackageKeys.h"
#include "ReadWatch.h"

#include <unzip.h>
#include <zip.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Sonvia {
namespace IO {

class CipheredFileZipIo;
class IArchiveBytes;
class MemoryZipIo;
class ZipEntryInputStream;
class ZipEntryOutputStream;
class ValidUtf8InputStream;

// The package file: a zip archive kept on disk enciphered behind a big-endian
// version word (2; 1 is read only) and a 16-byte salt that is also the CBC
// chain block; built in memory, read from the file piece by piece. Version 2 uses AES-256 with
// SHA-256(key constant || salt), version 1 AES-128 with the legacy key.
//
// Writing: Create, then per entry one PutNext...Entry and writes to the
// returned stream, then Save. Reading: Open, then GetNextEntry until it
// returns "", reading each entry through one of the Get...Stream readers.
// A container is used by one thread at a time.
class ZipContainer : public API::IStreamContainer {
public:
    // Takes the keys from the application settings at each Open and Save.
    ZipContainer();
    // Uses these keys instead.
    explicit ZipContainer(const PackageKeys& keys);
    ~ZipContainer() override;
    ZipContainer(const ZipContainer&) = delete;
    ZipContainer& operator=(const ZipContainer&) = delete;

    // Starts a new archive to be saved to `path`; an archive still pending
    // from an earlier Create is saved first.
    void Create(const std::wstring& path);
    // Opens a package file: its header is checked now, and the archive is
    // read and deciphered as its entries are read, the file staying open
    // until the next Open or the end of the container. Throws Exception
    // "Echoverse not found." (also for a web location, which is no file) or "Invalid Echoverse file", or the cipher's
    // exception for a cipher text that is not whole blocks; the container is
    // then unchanged. A wrong key or damaged cipher text reads as an archive
    // without entries, or as entries that end with a read error.
    void Open(const std::wstring& path);
    // The same for the package file open at `descriptor`, which stays the
    // caller's (the container reads through a copy of it): the failures of
    // Open past finding the file.
    void Open(int descriptor);
    // Reads an archive that is not enciphered (the bytes of the zip itself).
    void OpenDeciphered(std::vector<unsigned char> archive);
    // Finishes the archive, enciphers it with a new salt and writes it, through
    // a temporary file beside it (TemporaryBeside) renamed into place. Nothing
    // is written when no entry was started or no Create preceded. Throws
    // Exception when the file cannot be written; the file that was there
    // stays as it was.
    void Save();

    // Moves to the next entry: its name, or "" when there is none. Throws
    // Exception DamagedListText when a record after the first cannot be read,
    // and "its entry "<name>" is damaged (HeaderDisagreesText)" when the
    // entry's own header gives another name, other flags that change how it
    // reads, or another CRC or size than the archive's list.
    std::wstring GetNextEntry();
    static constexpr const wchar_t* DamagedListText = L"the archive's list of entries is damaged";
    static constexpr const wchar_t* HeaderDisagreesText = L"its own header and the archive's list of entries disagree";
    // The uncompressed size of the current entry (low 32 bits), 0 without one.
    std::uint32_t GetEntrySize() const;
    // The entries the archive's directory lists and their uncompressed sizes
    // in all, as it states them (nothing is inflated); both 0 without an
    // archive. Reading starts again at the first entry.
    void GetDirectoryTotals(std::uint64_t& entries, std::uint64_t& bytes);

    // Watches every entry read from now on (ReadWatch); once stopped,
    // GetNextEntry throws Exception StoppedText.
    void SetReadWatch(ReadWatch watch);
    static constexpr const wchar_t* StoppedText = L"its reading was stopped";

    // The folder that names of new entries are put in ("folder/name"); empty
    // puts them at the top.
    void SetEntryFolder(const std::wstring& folder) { entryFolder_ = folder; }
    const std::wstring& GetEntryFolder() const { return entryFolder_; }

    bool Eof() override;
    void Rewind() override;
    wxInputStream* GetInputStream() override;
    wxTextInputStream* GetTextInputStream() override;
    wxDataInputStream* GetDataInputStream() override;
    wxOutputStream* PutNextEntry(const std::wstring& name) override;
    wxTextOutputStream* PutNextTextEntry(const std::wstring& name) override;
    wxDataOutputStream* PutNextDataEntry(const std::wstring& name) override;
    SONVIA_RESERVED_SLOTS

    // The whole file; empty when it cannot be read.
    static std::vector<unsigned char> ReadFile(const std::wstring& path);
    // Writes the whole file through a temporary file beside it
    // (TemporaryBeside), flushed to disk and renamed into place; throws
    // Exception when any step fails.
    static void WriteFile(const std::wstring& path, const unsigned char* data, std::size_t size);

private:
    PackageKeys Keys() const;
    // Open's reading of the file open at `descriptor` (taken over; -1 when
    // it could not be opened, errno telling why).
    void OpenFrom(int descriptor);
    IArchiveBytes* ArchiveBytes();
    // The header before the current entry's data (at `dataOffset`) says what
    // the archive's list says of it.
    bool LocalHeaderAgrees(const unz_file_info64& info, const std::vector<char>& name, std::uint64_t dataOffset);
    void CloseReaderEntry();
    void CloseReader();
    void SetReaderEntry(std::unique_ptr<ZipEntryInputStream> entry);
    void CloseWriterEntry();
    void DropWriter();
    void StartEntry(const std::wstring& name);

    std::optional<PackageKeys> keys_;
    std::wstring entryFolder_;
    std::shared_ptr<const ReadWatch> watch_;

    // Reading
    std::vector<unsigned char> archive_;  // from OpenDeciphered
    std::unique_ptr<MemoryZipIo> readIo_;
    std::unique_ptr<CipheredFileZipIo> fileIo_;  // from Open
    unzFile reader_ = nullptr;
    bool atFirstEntry_ = true;
    bool hasEntry_ = false;
    std::uint64_t entrySize_ = 0;
    std::unique_ptr<ZipEntryInputStream> entryIn_;
    std::unique_ptr<ValidUtf8InputStream> textSource_;
    std::unique_ptr<wxTextInputStream> textIn_;
    std::unique_ptr<wxDataInputStream> dataIn_;

    // Writing
    std::wstring pendingPath_;
    std::vector<unsigned char> written_;
    std::unique_ptr<MemoryZipIo> writeIo_;
    zipFile writer_ = nullptr;
    bool entryOpen_ = false;
    bool anyEntry_ = false;
    bool writeFailed_ = false;
    std::unique_ptr<ZipEntryOutputStream> entryOut_;
    std::unique_ptr<wxTextOutputStream> textOut_;
    std::unique_ptr<wxDataOutputStream> dataOut_;
};

}  // namespace IO
}  // namespace Sonvia
