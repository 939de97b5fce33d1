// The container against independent tools: `openssl enc` for the cipher and
// Python's zipfile for the archive, in both directions.
#include "HexBytes.h"
#include "TempFolder.h"
#include "ZipContainer.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <wx/stream.h>

#include <cstdlib>
#include <random>

using Sonvia::IO::ZipContainer;

namespace {

// Both are written in hex. The first is never a cipher key itself: it is hashed with a package's
// salt to give the AES-256 key of version 2. The second is used as it stands, as the AES-128 key
// of version 1.
const char* const DefaultConstant = "5c0e8d1a6b3f4e2d7a9c0b1e8f2d4a6c3e5b7d9f1a2c4e6b8d0f2a4c6e8b0d2f";
const char* const DefaultLegacy = "e1c3a5f7092b4d6f8d1e3c5a7b9f0e2d";

// Lists a zip: one line per entry, "name<TAB>hex of its data", in archive order.
const char* const ListScript = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as archive:
    for info in archive.infolist():
        print(info.filename + "\t" + archive.read(info).hex())
)";

// Makes a zip from "name=hex" arguments; names ending in ".txt" are stored, the others deflated.
const char* const MakeScript = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as archive:
    for item in sys.argv[2:]:
        name, data = item.split("=", 1)
        method = zipfile.ZIP_STORED if name.endswith(".txt") else zipfile.ZIP_DEFLATED
        archive.writestr(name, bytes.fromhex(data), compress_type=method)
)";

struct Entry {
    std::string name;
    std::string data;
};

// A failed ASSERT leaves only this function, so the caller carries on after a command that failed.
void RunCommand(const std::string& command)
{
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

std::string Hex(const std::string& bytes)
{
    return ToHex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::string DigestHex(const std::string& bytes)
{
    unsigned char digest[32];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    return ToHex(digest, 32);
}

// The entries cover empty data, bytes with zeros in them, a long run that deflates well and random
// bytes that hardly deflate. The generator's fixed seed gives the same picture on each call.
std::vector<Entry> SampleEntries()
{
    std::mt19937 random(7);
    std::string picture(40000, '\0');
    for (char& byte : picture)
        byte = static_cast<char>(random());
    // The binary entries give their length because a plain literal would end at its first zero
    // byte, leaving one byte instead of 8 or 12.
    return {
        {"manifest.xml", "<manifest version=\"1.0.8.6\"><name>x</name></manifest>"},
        {"motion/listrotate.htbin", std::string("\1\0\0\0\0\0\0\0", 8)},
        {"motion/file0chan1trans.xybin", std::string("\1\0\0\0\x33\x33\x33\x3f\0\0\x80\x3e", 12)},
        {"thumbnail.jpg", picture},
        {"visual/movies.xml", std::string(3000, 'm')},
        {"visual/notes.txt", ""},
    };
}

// This must match what the list script prints, down to the tab, the lower-case hex and the closing
// newline, as the two texts are compared whole. Entry order counts as well.
std::string Listing(const std::vector<Entry>& entries)
{
    std::string text;
    for (const Entry& entry : entries)
        text += entry.name + "\t" + Hex(entry.data) + "\n";
    return text;
}

class ContainerPeerTest : public testing::Test {
protected:
    void SetUp() override
    {
        WriteWholeFile(folder_.File("list.py"), ListScript);
        WriteWholeFile(folder_.File("make.py"), MakeScript);
    }

    std::string PythonListing(const std::string& zip)
    {
        RunCommand(std::string(SONVIA_TEST_PYTHON) + " " + folder_.File("list.py") + " " + zip + " > " + folder_.File("listing"));
        return ReadWholeFile(folder_.File("listing"));
    }

    // A package made by the peers alone: zipfile, then openssl enc.
    void MakePeerPackage(const std::vector<Entry>& entries, const std::string& cipher, const std::string& key,
                         const std::string& versionByte, const std::string& path)
    {
        std::string command = std::string(SONVIA_TEST_PYTHON) + " " + folder_.File("make.py") + " " + folder_.File("peer.zip");
        // The data travels as hex on the command line, so the 40000-byte picture takes 80000
        // characters. Much larger samples could pass the system's limit on argument length.
        for (const Entry& entry : entries)
            command += " " + entry.name + "=" + Hex(entry.data);
        RunCommand(command);
        // A package's salt is also its initialization vector. A caller that derives a key from the
        // salt must hash these same bytes, or the container will work out another key.
        const std::string iv = "f0e1d2c3b4a5968778695a4b3c2d1e0f";
        RunCommand(std::string(SONVIA_TEST_OPENSSL) + " enc -" + cipher + " -K " + key + " -iv " + iv + " -in "
            + folder_.File("peer.zip") + " -out " + folder_.File("peer.body"));
        const Bytes ivBytes = FromHex(iv);
        // The frame is three zero bytes, the version byte, the 16-byte vector and the cipher text.
        // The explicit length keeps the three zeros, which would otherwise read as an empty
        // string.
        WriteWholeFile(path, std::string("\0\0\0", 3) + versionByte + std::string(ivBytes.begin(), ivBytes.end())
                                 + ReadWholeFile(folder_.File("peer.body")));
    }

    std::vector<Entry> ReadWithContainer(const std::string& path)
    {
        ZipContainer container;
        container.Open(std::wstring(path.begin(), path.end()));
        std::vector<Entry> entries;
        // An empty name marks the end of the archive.
        for (std::wstring name = container.GetNextEntry(); !name.empty(); name = container.GetNextEntry()) {
            std::string data;
            char buffer[4096];
            wxInputStream* in = container.GetInputStream();
            while (!container.Eof()) {
                in->Read(buffer, sizeof buffer);
                // Only the bytes just read are kept, as the last read of an entry is mostly short:
                // with full buffers before it, the picture ends with 40000 - 9 * 4096 = 3136
                // bytes.
                data.append(buffer, in->LastRead());
            }
            entries.push_back({std::string(name.begin(), name.end()), data});
        }
        return entries;
    }

    TempFolder folder_;
};

}  // namespace

TEST_F(ContainerPeerTest, OurPackagesDecipherWithOpensslAndListWithPython)
{
    const std::vector<Entry> entries = SampleEntries();
    const std::string path = folder_.File("ours.sns");
    {
        ZipContainer container;
        container.Create(std::wstring(path.begin(), path.end()));
        for (const Entry& entry : entries)
            container.PutNextEntry(std::wstring(entry.name.begin(), entry.name.end()))
                ->Write(entry.data.data(), entry.data.size());
        container.Save();
    }
    const std::string file = ReadWholeFile(path);
    // 36 bytes is the header, the salt and a single cipher block, and a real archive needs more.
    // Stopping here also keeps the substr calls below within the file.
    ASSERT_GT(file.size(), 36u);
    EXPECT_EQ(Hex(file.substr(0, 4)), "00000002");
    const std::string salt = Hex(file.substr(4, 16));
    const Bytes constant = FromHex(DefaultConstant);
    // The key is the SHA-256 digest of the constant followed by the salt, both as raw bytes and
    // not as hex text.
    const std::string key = DigestHex(std::string(constant.begin(), constant.end()) + file.substr(4, 16));
    // The first 20 bytes are left out because openssl gets the key and vector as arguments and
    // expects nothing but cipher text in its input.
    WriteWholeFile(folder_.File("ours.body"), file.substr(20));
    // openssl checks the padding as it deciphers.
    RunCommand(std::string(SONVIA_TEST_OPENSSL) + " enc -d -aes-256-cbc -K " + key + " -iv " + salt + " -in "
        + folder_.File("ours.body") + " -out " + folder_.File("ours.zip"));
    EXPECT_EQ(PythonListing(folder_.File("ours.zip")), Listing(entries));
}

TEST_F(ContainerPeerTest, PackagesMadeByThePeersReadByteForByte)
{
    const std::vector<Entry> entries = SampleEntries();
    const Bytes salt = FromHex("f0e1d2c3b4a5968778695a4b3c2d1e0f");
    const Bytes constant = FromHex(DefaultConstant);
    const std::string key = DigestHex(std::string(constant.begin(), constant.end()) + std::string(salt.begin(), salt.end()));

    // ReadWithContainer passes neither key nor version, so the container has to choose by the
    // fourth byte of the file: 2 here for the hashed key with AES-256, and 1 below for the fixed
    // key with AES-128.
    MakePeerPackage(entries, "aes-256-cbc", key, std::string(1, '\2'), folder_.File("v2.sns"));
    const std::vector<Entry> version2 = ReadWithContainer(folder_.File("v2.sns"));
    EXPECT_EQ(Listing(version2), Listing(entries));

    MakePeerPackage(entries, "aes-128-cbc", DefaultLegacy, std::string(1, '\1'), folder_.File("v1.sns"));
    const std::vector<Entry> version1 = ReadWithContainer(folder_.File("v1.sns"));
    EXPECT_EQ(Listing(version1), Listing(entries));
}
