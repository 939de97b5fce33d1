/*
 * Builds small package archives in memory, moves them between plain zip bytes and the enciphered
 * form, and damages chosen fields in place. The damaging functions work on the plain zip, so a
 * caller makes or deciphers an archive, alters it, then enciphers it again. They find an entry by
 * walking the central directory from the end record, and leave the archive's length unchanged so
 * that all other offsets stay valid.
 */
#include "ArchiveBytes.h"

#include "CRijndael.h"
#include "PackageKeys.h"
#include "Sha256.h"
#include "ZipContainer.h"

#include <wx/stream.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace Sonvia {
namespace IO {
namespace Fuzz {

namespace {

const unsigned char VersionTwo[4] = {0, 0, 0, 2};
// Being constant, it gives the same key and chain block on every call.
const unsigned char FixedSalt[16] = {7, 1, 8, 2, 8, 1, 8, 2, 8, 4, 5, 9, 0, 4, 5, 2};

std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Little-endian, as zip fields are: bytes 34 12 give 0x1234. The unsigned casts stop bytes above
// 0x7f from sign-extending; the caller must ensure both bytes exist.
std::uint32_t Get16(const std::string& bytes, std::size_t at)
{
    return static_cast<unsigned char>(bytes[at]) | static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

std::uint32_t Get32(const std::string& bytes, std::size_t at)
{
    return Get16(bytes, at) | Get16(bytes, at + 2) << 16;
}

void Put32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xff);
}

// Where the entry's central record starts; npos when the archive has no such entry.
std::size_t CentralRecord(const std::string& archive, const std::string& entry)
{
    // The end record closes the archive, hence the search from the back; its fixed part takes 22
    // bytes.
    const std::size_t end = archive.rfind(std::string("PK\5\6", 4));
    if (end == std::string::npos || end + 22 > archive.size())
        return std::string::npos;
    std::size_t at = Get32(archive, end + 16);
    const std::uint32_t count = Get16(archive, end + 10);
    // The 46 fixed bytes must fit before the record's lengths are read.
    for (std::uint32_t i = 0; i < count && at + 46 <= archive.size(); ++i) {
        if (archive.compare(at, 4, std::string("PK\1\2", 4)) != 0)
            return std::string::npos;
        const std::size_t nameLength = Get16(archive, at + 28);
        if (archive.compare(at + 46, nameLength, entry) == 0 && nameLength == entry.size())
            return at;
        // Steps over name, extra field and comment: a 9-byte name with neither of the others moves
        // on by 55.
        at += 46 + nameLength + Get16(archive, at + 30) + Get16(archive, at + 32);
    }
    return std::string::npos;
}

}  // namespace

// ---- archives ----------------------------------------------------------------------------

std::string EncipherArchive(const std::string& archive)
{
    std::string file(reinterpret_cast<const char*>(VersionTwo), 4);
    if (archive.empty())
        return file.append(reinterpret_cast<const char*>(FixedSalt), sizeof FixedSalt);
    const PackageKeys keys = PackageKeys::Defaults();
    unsigned char key[32];
    Plugins::DeriveKey(keys.Constant(), PackageKeys::ConstantLength, FixedSalt, sizeof FixedSalt, key);
    Plugins::CRijndael cipher;
    cipher.SetKey(key, FixedSalt, 32, 16);
    std::vector<unsigned char> out;
    cipher.Encrypt(reinterpret_cast<const unsigned char*>(archive.data()), out, archive.size(),
                   Plugins::CRijndael::CBC, VersionTwo);
    return std::string(out.begin(), out.end());
}

std::string DecipherPackage(const std::string& file)
{
    // Version, salt and one cipher block make 36 bytes at least, so the 20-byte file of an empty
    // archive comes back as empty.
    if (file.size() < 4 + 16 + 16 || std::memcmp(file.data(), VersionTwo, 4) != 0)
        return std::string();
    const PackageKeys keys = PackageKeys::Defaults();
    // The salt comes from the file, so packages saved by ZipContainer with a new salt can be read
    // too.
    const unsigned char* salt = reinterpret_cast<const unsigned char*>(file.data()) + 4;
    unsigned char key[32];
    Plugins::DeriveKey(keys.Constant(), PackageKeys::ConstantLength, salt, 16, key);
    Plugins::CRijndael cipher;
    cipher.SetKey(key, salt, 32, 16);
    std::vector<unsigned char> archive;
    cipher.Decrypt(reinterpret_cast<const unsigned char*>(file.data()), archive, file.size(), Plugins::CRijndael::CBC,
                   4);
    return std::string(archive.begin(), archive.end());
}

std::string MakeArchive(const std::vector<std::pair<std::wstring, std::string>>& entries)
{
    std::string scratch = (std::filesystem::temp_directory_path() / "sonvia-whole-package-XXXXXX").string();
    // Replaces the X's in place, so scratch then holds the real file name.
    const int descriptor = mkstemp(scratch.data());
    if (descriptor < 0)
        return std::string();
    close(descriptor);
    {
        ZipContainer writer(PackageKeys::Defaults());
        writer.Create(Wide(scratch));
        // With no entries Save writes nothing, the scratch file stays empty and so does the
        // result.
        for (const auto& [entry, bytes] : entries)
            writer.PutNextEntry(entry)->Write(bytes.data(), bytes.size());
        writer.Save();
    }
    const std::string archive = DecipherPackage(ReadBytes(scratch));
    std::remove(scratch.c_str());
    return archive;
}

namespace ZipDamage {

bool SetCrc(std::string& archive, const std::string& entry, std::uint32_t crc)
{
    const std::size_t central = CentralRecord(archive, entry);
    if (central == std::string::npos)
        return false;
    // List and local header change alike, so they still agree and the wrong CRC shows only once
    // the data has been read.
    Put32(archive, central + 16, crc);
    Put32(archive, Get32(archive, central + 42) + 14, crc);
    return true;
}

bool SpoilData(std::string& archive, const std::string& entry)
{
    const std::size_t central = CentralRecord(archive, entry);
    if (central == std::string::npos || Get32(archive, central + 20) < 2)
        return false;
    const std::size_t local = Get32(archive, central + 42);
    // The local header's own lengths are used because its extra field may differ from the central
    // one.
    const std::size_t data = local + 30 + Get16(archive, local + 26) + Get16(archive, local + 28);
    // Block type 3 is reserved: inflating stops at once.
    archive[data] = '\xff';
    archive[data + 1] = '\xff';
    return true;
}

bool SetStatedSize(std::string& archive, const std::string& entry, std::uint32_t size)
{
    const std::size_t central = CentralRecord(archive, entry);
    if (central == std::string::npos)
        return false;
    // The data itself is untouched, so reading it produces more or fewer bytes than stated.
    Put32(archive, central + 24, size);
    Put32(archive, Get32(archive, central + 42) + 22, size);
    return true;
}

bool SpoilCentralRecord(std::string& archive, const std::string& entry)
{
    const std::size_t central = CentralRecord(archive, entry);
    if (central == std::string::npos)
        return false;
    // Afterwards CentralRecord stops here, so this entry and later ones can no longer be found; do
    // other damage first.
    archive[central] = 'X';
    return true;
}

std::size_t CentralRecordOf(const std::string& archive, const std::string& entry)
{
    return CentralRecord(archive, entry);
}

std::size_t LocalHeaderOf(const std::string& archive, const std::string& entry)
{
    const std::size_t central = CentralRecord(archive, entry);
    return central == std::string::npos ? central : Get32(archive, central + 42);
}

std::uint32_t Field(const std::string& archive, std::size_t at, int size)
{
    return size == 2 ? Get16(archive, at) : Get32(archive, at);
}

void SetField(std::string& archive, std::size_t at, int size, std::uint32_t value)
{
    // Writes the low bytes only: 0x12345 with size 2 stores 45 23. Size must not exceed 4. Just
    // one place changes, so a header and the list can be made to disagree.
    for (int i = 0; i < size; ++i)
        archive[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xff);
}

}  // namespace ZipDamage

}  // namespace Fuzz
}  // namespace IO
}  // namespace Sonvia
