#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Sonvia {
namespace IO {
namespace Fuzz {

// A package file of the archive, enciphered as the container saves one (the
// default keys, a fixed salt).
std::string EncipherArchive(const std::string& archive);
// The archive inside a package file of the default keys; empty when it is none.
std::string DecipherPackage(const std::string& file);

// A plain zip archive of these entries, as the container writes one.
std::string MakeArchive(const std::vector<std::pair<std::wstring, std::string>>& entries);

// Edits of an archive's bytes in place, for packages damaged past the
// container's own writing. Each names the entry by its name in the archive;
// false when there is no such entry.
namespace ZipDamage {
// The CRC in both the local and the central record.
bool SetCrc(std::string& archive, const std::string& entry, std::uint32_t crc);
// The first bytes of the entry's deflated data become a block that does not inflate.
bool SpoilData(std::string& archive, const std::string& entry);
// The inflated size the central record states.
bool SetStatedSize(std::string& archive, const std::string& entry, std::uint32_t size);
// The signature of the central record of the entry: the list of entries is damaged there.
bool SpoilCentralRecord(std::string& archive, const std::string& entry);
// Where the entry's record in the list of entries, or its own header, starts;
// npos when the archive has no such entry.
std::size_t CentralRecordOf(const std::string& archive, const std::string& entry);
std::size_t LocalHeaderOf(const std::string& archive, const std::string& entry);
// The little-endian field of `size` bytes at `at`.
std::uint32_t Field(const std::string& archive, std::size_t at, int size);
void SetField(std::string& archive, std::size_t at, int size, std::uint32_t value);
}  // namespace ZipDamage

}  // namespace Fuzz
}  // namespace IO
}  // namespace Sonvia
