/*
 * Turns a package file into the archive inside it and back. The file begins with four version
 * bytes and sixteen bytes of salt, 20 in all, and the archive is enciphered in CBC mode. Both
 * directions set up the cipher through SetKey, so the same salt leads them to the same key.
 */
#include "PackageArchive.h"

#include "CRijndael.h"
#include "PackageKeys.h"
#include "Sha256.h"
#include "ZipContainer.h"

#include "errors/Exception.h"

#include <cstring>
#include <random>

namespace Sonvia::Testing {
namespace {

constexpr std::size_t HeaderLength = 4;
constexpr std::size_t SaltLength = 16;
const unsigned char VersionTwo[HeaderLength] = {0, 0, 0, 2};

// The salt is used twice, in deriving the 32-byte key and again beside that key in the cipher, so
// it must point to 16 readable bytes.
void SetKey(Plugins::CRijndael& cipher, const unsigned char* salt)
{
    const IO::PackageKeys keys = IO::PackageKeys::Current();
    unsigned char key[32];
    Plugins::DeriveKey(keys.Constant(), IO::PackageKeys::ConstantLength, salt, SaltLength, key);
    cipher.SetKey(key, salt, 32, 16);
}

}  // namespace

std::vector<unsigned char> ReadPackageArchive(const std::wstring& path)
{
    const std::vector<unsigned char> file = IO::ZipContainer::ReadFile(path);
    // The length is tested first, since in a shorter file memcmp or the salt would run past the
    // end.
    if (file.size() < HeaderLength + SaltLength || std::memcmp(file.data(), VersionTwo, HeaderLength) != 0)
        throw Exception(L"No package of this version: " + path);
    Plugins::CRijndael cipher;
    SetKey(cipher, file.data() + HeaderLength);
    std::vector<unsigned char> archive;
    cipher.Decrypt(file.data(), archive, file.size(), Plugins::CRijndael::CBC, HeaderLength);
    return archive;
}

void WritePackageArchive(const std::wstring& path, const std::vector<unsigned char>& archive)
{
    unsigned char salt[SaltLength];
    std::random_device random;
    for (unsigned char& byte : salt)
        byte = static_cast<unsigned char>(random());
    Plugins::CRijndael cipher;
    SetKey(cipher, salt);
    std::vector<unsigned char> file;
    cipher.Encrypt(archive.data(), file, archive.size(), Plugins::CRijndael::CBC, VersionTwo);
    IO::ZipContainer::WriteFile(path, file.data(), file.size());
}

}  // namespace Sonvia::Testing
