#include "ArchiveBytes.h"
#include "HexBytes.h"
#include "PackageError.h"
#include "PackageErrorText.h"
#include "TempFolder.h"
#include "ZipContainer.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <wx/datstrm.h>
#include <wx/stream.h>
#include <wx/txtstrm.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

using Sonvia::IO::PackageKeys;
using Sonvia::IO::ZipContainer;

namespace {

const char* const DefaultConstant = "5c0e8d1a6b3f4e2d7a9c0b1e8f2d4a6c3e5b7d9f1a2c4e6b8d0f2a4c6e8b0d2f";

struct Entry {
    std::wstring name;
    std::string data;
    bool operator==(const Entry& other) const { return name == other.name && data == other.data; }
};

void WriteEntries(ZipContainer& container, const std::vector<Entry>& entries)
{
    for (const Entry& entry : entries) {
        wxOutputStream* out = container.PutNextEntry(entry.name);
        out->Write(entry.data.data(), entry.data.size());
    }
}

void SavePackage(const std::wstring& path, const std::vector<Entry>& entries)
{
    ZipContainer container;
    container.Create(path);
    WriteEntries(container, entries);
    container.Save();
}

std::set<std::string> NamesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

std::string ReadEntry(ZipContainer& container)
{
    wxInputStream* in = container.GetInputStream();
    std::string data;
    char buffer[1000];
    while (!container.Eof()) {
        in->Read(buffer, sizeof buffer);
        data.append(buffer, in->LastRead());
    }
    return data;
}

std::vector<Entry> ReadEntries(ZipContainer& container)
{
    std::vector<Entry> entries;
    for (std::wstring name = container.GetNextEntry(); !name.empty(); name = container.GetNextEntry())
        entries.push_back({name, ReadEntry(container)});
    return entries;
}

std::vector<Entry> OpenPackage(const std::wstring& path)
{
    ZipContainer container;
    container.Open(path);
    return ReadEntries(container);
}

// The plain bytes of a version 2 file, padding included, deciphered by
// OpenSSL alone with the default constant.
Bytes DecipherWithOpenSsl(const std::string& file)
{
    const Bytes constant = FromHex(DefaultConstant);
    Bytes keyInput = constant;
    keyInput.insert(keyInput.end(), file.begin() + 4, file.begin() + 20);
    unsigned char key[32];
    unsigned int keyLength = 0;
    EVP_Digest(keyInput.data(), keyInput.size(), key, &keyLength, EVP_sha256(), nullptr);
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    EVP_DecryptInit_ex(context, EVP_aes_256_cbc(), nullptr, key,
                       reinterpret_cast<const unsigned char*>(file.data()) + 4);
    EVP_CIPHER_CTX_set_padding(context, 0);
    Bytes plain(file.size() - 20);
    int written = 0;
    EVP_DecryptUpdate(context, plain.data(), &written, reinterpret_cast<const unsigned char*>(file.data()) + 20,
                      static_cast<int>(plain.size()));
    EVP_CIPHER_CTX_free(context);
    return plain;
}

std::string RandomBytes(std::size_t length, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(length, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

std::string Repeat(const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

// A plain zip of stored (not deflated) entries, written by minizip itself.
std::vector<unsigned char> StoredZip(const std::string& path, const std::vector<Entry>& entries)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    for (const Entry& entry : entries) {
        const std::string name(entry.name.begin(), entry.name.end());
        zipOpenNewFileInZip(zip, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, 0, 0);
        zipWriteInFileInZip(zip, entry.data.data(), static_cast<unsigned>(entry.data.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
    const std::string bytes = ReadWholeFile(path);
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

class ZipContainerTest : public testing::Test {
protected:
    void TearDown() override { PackageKeys::SetSettingLookup(nullptr); }
    TempFolder folder_;
};

}  // namespace

TEST_F(ZipContainerTest, KnownFilesOfBothVersionsHoldTheEmptyArchive)
{
    const char* const files[] = {
        "00000002 000102030405060708090a0b0c0d0e0f e096108f62f6af01c80dd1ce0f6812ab953923cad6c3100ab0b6a8f1fb836bc6",
        "00000001 000102030405060708090a0b0c0d0e0f e0e43d751daabee840819a5fbbddc32ead06403e1ff04131b1268c34e88221bb",
    };
    for (const char* hex : files) {
        SCOPED_TRACE(hex);
        const Bytes bytes = FromHex(hex);
        WriteWholeFile(folder_.File("known.sns"), std::string(bytes.begin(), bytes.end()));
        ZipContainer container;
        container.Open(folder_.WideFile("known.sns"));
        EXPECT_EQ(container.GetNextEntry(), L"");
        EXPECT_TRUE(container.Eof());
        EXPECT_EQ(container.GetEntrySize(), 0u);
    }
    // The version 2 file is the 22-byte empty zip and 10 bytes of padding.
    const Bytes plain = DecipherWithOpenSsl(std::string(reinterpret_cast<const char*>(FromHex(files[0]).data()), 52));
    EXPECT_EQ(ToHex(plain), "504b0506" + std::string(36, '0') + Repeat("0a", 10));
}

TEST_F(ZipContainerTest, EntriesOfEveryKindReadBackInOrder)
{
    const std::wstring path = folder_.WideFile("p.sns");
    {
        ZipContainer container;
        container.Create(path);
        *container.PutNextTextEntry(L"manifest.xml") << wxString(L"<manifest version=\"1.0.8.6\"/>\nsecond line \u00e9");
        container.SetEntryFolder(L"motion");
        wxDataOutputStream* data = container.PutNextDataEntry(L"listrotate.htbin");
        data->Write32(2);
        data->WriteFloat(0.5f);
        data->WriteFloat(-1.25f);
        const std::string picture = RandomBytes(70000, 1);
        container.SetEntryFolder(L"visual");
        container.PutNextEntry(L"a/b/picture.png")->Write(picture.data(), picture.size());
        container.PutNextEntry(L"empty.txt");
        container.Save();
    }

    ZipContainer container;
    container.Open(path);
    EXPECT_EQ(container.GetNextEntry(), L"manifest.xml");
    wxTextInputStream* text = container.GetTextInputStream();
    EXPECT_EQ(text->ReadLine(), L"<manifest version=\"1.0.8.6\"/>");
    EXPECT_EQ(text->ReadLine(), L"second line \u00e9");
    EXPECT_TRUE(container.Eof());

    EXPECT_EQ(container.GetNextEntry(), L"motion/listrotate.htbin");
    EXPECT_EQ(container.GetEntrySize(), 12u);
    EXPECT_EQ(container.GetInputStream()->GetLength(), 12);
    wxDataInputStream* data = container.GetDataInputStream();
    EXPECT_EQ(data->Read32(), 2u);
    EXPECT_EQ(data->ReadFloat(), 0.5f);
    EXPECT_EQ(data->ReadFloat(), -1.25f);

    EXPECT_EQ(container.GetNextEntry(), L"visual/a/b/picture.png");
    EXPECT_EQ(container.GetEntrySize(), 70000u);
    EXPECT_EQ(ReadEntry(container), RandomBytes(70000, 1));
    EXPECT_EQ(container.GetNextEntry(), L"visual/empty.txt");
    EXPECT_EQ(ReadEntry(container), "");
    EXPECT_EQ(container.GetNextEntry(), L"");
    EXPECT_EQ(container.GetNextEntry(), L"");
}

TEST_F(ZipContainerTest, DataEntriesAreLittleEndian)
{
    const std::wstring path = folder_.WideFile("p.sns");
    {
        ZipContainer container;
        container.Create(path);
        wxDataOutputStream* data = container.PutNextDataEntry(L"d");
        data->Write32(1);
        data->WriteFloat(0.3f);
        container.Save();
    }
    const std::vector<Entry> entries = OpenPackage(path);
    ASSERT_EQ(entries.size(), 1u);
    const std::string& bytes = entries[0].data;
    EXPECT_EQ(ToHex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()), "010000009a99993e");
}

TEST_F(ZipContainerTest, EntryFolderPrefixesNewNames)
{
    const std::wstring path = folder_.WideFile("p.sns");
    ZipContainer writer;
    writer.Create(path);
    writer.SetEntryFolder(L"motion");
    WriteEntries(writer, {{L"a", "1"}, {L"b", "2"}});
    writer.SetEntryFolder(L"");
    WriteEntries(writer, {{L"a", "3"}, {L"b", "4"}});
    writer.Save();
    EXPECT_EQ(OpenPackage(path), (std::vector<Entry>{{L"motion/a", "1"}, {L"motion/b", "2"}, {L"a", "3"}, {L"b", "4"}}));
}

TEST_F(ZipContainerTest, RewindStartsAgainAtTheFirstEntry)
{
    const std::wstring path = folder_.WideFile("p.sns");
    SavePackage(path, {{L"one", "1"}, {L"two", "22"}, {L"three", "333"}});
    ZipContainer container;
    container.Open(path);
    EXPECT_EQ(container.GetNextEntry(), L"one");
    EXPECT_EQ(container.GetNextEntry(), L"two");
    container.Rewind();
    EXPECT_EQ(ReadEntries(container), (std::vector<Entry>{{L"one", "1"}, {L"two", "22"}, {L"three", "333"}}));
}

TEST_F(ZipContainerTest, LargePackagesReadBackInAnyOrderOfReading)
{
    // Larger than the pieces the file is read and deciphered in.
    const std::vector<Entry> entries = {{L"a", RandomBytes(700000, 5)},
                                        {L"b", Repeat("text that deflates well ", 50000)},
                                        {L"c", RandomBytes(300000, 6)},
                                        {L"d", "tail"}};
    const std::wstring path = folder_.WideFile("big.sns");
    SavePackage(path, entries);
    EXPECT_EQ(OpenPackage(path), entries);

    // Entries passed over or read in part, then the whole again.
    ZipContainer container;
    container.Open(path);
    EXPECT_EQ(container.GetNextEntry(), L"a");
    EXPECT_EQ(container.GetNextEntry(), L"b");
    char start[1000];
    container.GetInputStream()->Read(start, sizeof start);
    EXPECT_EQ(std::string(start, sizeof start), entries[1].data.substr(0, sizeof start));
    EXPECT_EQ(container.GetNextEntry(), L"c");
    EXPECT_EQ(ReadEntry(container), entries[2].data);
    container.Rewind();
    EXPECT_EQ(ReadEntries(container), entries);
}

TEST_F(ZipContainerTest, DamagedCipherTextSpoilsOnlyTheEntryItFallsIn)
{
    const std::vector<Entry> entries = {
        {L"a", RandomBytes(400000, 7)}, {L"b", RandomBytes(400000, 8)}, {L"c", RandomBytes(400000, 9)}};
    SavePackage(folder_.WideFile("p.sns"), entries);
    const std::string file = ReadWholeFile(folder_.File("p.sns"));

    // One byte changed in the middle of "b": that entry ends in a read error.
    std::string damaged = file;
    damaged[20 + 600000] = static_cast<char>(damaged[20 + 600000] ^ 0x01);
    WriteWholeFile(folder_.File("damaged.sns"), damaged);
    ZipContainer container;
    container.Open(folder_.WideFile("damaged.sns"));
    EXPECT_EQ(container.GetNextEntry(), L"a");
    EXPECT_EQ(ReadEntry(container), entries[0].data);
    EXPECT_EQ(container.GetNextEntry(), L"b");
    ReadEntry(container);
    EXPECT_TRUE(container.Eof());
    EXPECT_EQ(container.GetInputStream()->GetLastError(), wxSTREAM_READ_ERROR);
    EXPECT_EQ(container.GetNextEntry(), L"c");
    EXPECT_EQ(ReadEntry(container), entries[2].data);

    // Cut short at a block boundary: the archive's directory is gone.
    WriteWholeFile(folder_.File("short.sns"), file.substr(0, 20 + 16 * 40000));
    EXPECT_EQ(OpenPackage(folder_.WideFile("short.sns")), std::vector<Entry>{});
}

TEST_F(ZipContainerTest, StoredEntriesAreCheckedLikeDeflatedOnes)
{
    const std::vector<Entry> entries = {{L"one", RandomBytes(100000, 10)}, {L"two", "second"}, {L"empty", ""}};
    std::vector<unsigned char> zip = StoredZip(folder_.File("stored.zip"), entries);
    ZipContainer container;
    container.OpenDeciphered(zip);
    EXPECT_EQ(ReadEntries(container), entries);

    zip[30 + 3 + 50000] ^= 0x01;  // inside the data of "one"
    container.OpenDeciphered(zip);
    EXPECT_EQ(container.GetNextEntry(), L"one");
    ReadEntry(container);
    EXPECT_EQ(container.GetInputStream()->GetLastError(), wxSTREAM_READ_ERROR);
    EXPECT_EQ(container.GetNextEntry(), L"two");
    EXPECT_EQ(ReadEntry(container), "second");
}

TEST_F(ZipContainerTest, EachSaveDrawsANewSaltAndReadsBackTheSame)
{
    const std::vector<Entry> entries = {{L"manifest.xml", "<manifest/>"}, {L"visual/x", RandomBytes(5000, 2)}};
    SavePackage(folder_.WideFile("a.sns"), entries);
    SavePackage(folder_.WideFile("b.sns"), entries);
    const std::string a = ReadWholeFile(folder_.File("a.sns"));
    const std::string b = ReadWholeFile(folder_.File("b.sns"));
    EXPECT_EQ(a.substr(0, 4), std::string("\0\0\0\2", 4));
    EXPECT_NE(a.substr(4, 16), b.substr(4, 16));
    EXPECT_NE(a, b);
    EXPECT_EQ(OpenPackage(folder_.WideFile("a.sns")), entries);
    EXPECT_EQ(OpenPackage(folder_.WideFile("b.sns")), entries);
}

TEST_F(ZipContainerTest, AnArchiveOfWholeBlocksGetsAFullBlockOfPadding)
{
    // Entry lengths change the archive length by one byte at a time; one of
    // them makes it a multiple of 16.
    bool found = false;
    for (std::size_t length = 100; length < 140 && !found; ++length) {
        const std::vector<Entry> entries = {{L"e", RandomBytes(length, 3)}};
        SavePackage(folder_.WideFile("p.sns"), entries);
        const std::string file = ReadWholeFile(folder_.File("p.sns"));
        const Bytes plain = DecipherWithOpenSsl(file);
        if (plain.back() != 16)
            continue;
        found = true;
        EXPECT_EQ(ToHex(plain.data() + plain.size() - 16, 16), Repeat("10", 16));
        EXPECT_EQ(ToHex(plain.data() + plain.size() - 38, 4), "504b0506");  // the archive ends before the padding
        EXPECT_EQ(OpenPackage(folder_.WideFile("p.sns")), entries);
    }
    EXPECT_TRUE(found);
}

namespace {

// The message the container refuses the file with, and why.
std::wstring Refusal(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Sonvia::IO::PackageRefused& refused) {
        return refused.GetMessage() + L" / " + refused.Reason();
    }
    return L"(none)";
}

}  // namespace

TEST_F(ZipContainerTest, BadFilesGiveTheirErrors)
{
    EXPECT_EQ(Refusal([&] { ZipContainer().Open(folder_.WideFile("missing.sns")); }),
              L"Echoverse not found. / No such file or directory");
    EXPECT_EQ(PackageErrorText([&] { ZipContainer().Open(folder_.WideFile("")); }), L"Echoverse not found.");
    EXPECT_EQ(Refusal([&] { ZipContainer().Open(folder_.WideFile("")); }), L"Echoverse not found. / it is a folder");
    ASSERT_EQ(0, mkfifo(folder_.File("fifo.sns").c_str(), 0600));
    EXPECT_EQ(Refusal([&] { ZipContainer().Open(folder_.WideFile("fifo.sns")); }),
              L"Invalid Echoverse file / it is not a regular file");

    const struct {
        std::string bytes;
        const wchar_t* reason;
    } cases[] = {
        {std::string("\0\0\0\2", 4), L"it is too short to be a package"},
        {std::string("\0\0\0\3", 4) + std::string(32, 'x'), L"its first bytes are not those of a package"},
        {"", L"it is empty"},
        {"PK\3\4 a plain zip is not a package", L"its first bytes are not those of a package"},
    };
    for (const auto& c : cases) {
        WriteWholeFile(folder_.File("bad.sns"), c.bytes);
        EXPECT_EQ(PackageErrorText([&] { ZipContainer().Open(folder_.WideFile("bad.sns")); }),
                  L"Invalid Echoverse file");
        EXPECT_EQ(Refusal([&] { ZipContainer().Open(folder_.WideFile("bad.sns")); }),
                  std::wstring(L"Invalid Echoverse file / ") + c.reason);
    }
    if (geteuid() != 0) {
        chmod(folder_.File("bad.sns").c_str(), 0);
        EXPECT_EQ(Refusal([&] { ZipContainer().Open(folder_.WideFile("bad.sns")); }),
                  L"Invalid Echoverse file / Permission denied");
        chmod(folder_.File("bad.sns").c_str(), 0600);
    }

    for (const std::size_t length : {5, 19, 20 + 16 + 5}) {
        WriteWholeFile(folder_.File("bad.sns"), std::string("\0\0\0\2", 4) + std::string(length - 4, 'x'));
        EXPECT_THROW(ZipContainer().Open(folder_.WideFile("bad.sns")), Sonvia::Plugins::exception) << length;
    }
}

// A web address is never a path below the working folder, even where one of
// that spelling holds a package.
TEST_F(ZipContainerTest, AWebLocationIsNoPackageFile)
{
    std::filesystem::create_directories(folder_.File("http:"));
    SavePackage(folder_.WideFile("http:/room.sns"), {{L"one", "1"}});
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder_.File(""));
    for (const std::wstring location : {L"http:/room.sns", L"HTTP:/room.sns", L"http:room.sns"})
        EXPECT_EQ(PackageErrorText([&] { ZipContainer().Open(location); }), L"Echoverse not found.")
            << std::string(location.begin(), location.end());
    ZipContainer relative;
    relative.Open(L"./http:/room.sns");
    EXPECT_EQ(relative.GetNextEntry(), L"one");
    std::filesystem::current_path(before);
}

TEST_F(ZipContainerTest, AFailedOpenKeepsWhatWasBeingRead)
{
    SavePackage(folder_.WideFile("good.sns"), {{L"one", "1"}, {L"two", "2"}});
    WriteWholeFile(folder_.File("bad.sns"), std::string("\0\0\0\2", 4) + std::string(33, 'x'));
    ZipContainer container;
    container.Open(folder_.WideFile("good.sns"));
    EXPECT_EQ(container.GetNextEntry(), L"one");
    EXPECT_THROW(container.Open(folder_.WideFile("bad.sns")), Sonvia::Plugins::exception);
    EXPECT_NE(PackageErrorText([&] { container.Open(folder_.WideFile("missing.sns")); }), L"(none)");
    EXPECT_EQ(container.GetNextEntry(), L"two");
    EXPECT_EQ(ReadEntry(container), "2");
}

TEST_F(ZipContainerTest, AWrongKeyReadsAsEmpty)
{
    const std::wstring path = folder_.WideFile("p.sns");
    SavePackage(path, {{L"one", "1"}});
    PackageKeys::SetSettingLookup([](const std::wstring& key) -> std::wstring {
        return key == PackageKeys::ConstantSetting ? std::wstring(64, L'1') : L"";
    });
    EXPECT_EQ(OpenPackage(path), std::vector<Entry>{});
    SavePackage(folder_.WideFile("other.sns"), {{L"two", "2"}});
    EXPECT_EQ(OpenPackage(folder_.WideFile("other.sns")), (std::vector<Entry>{{L"two", "2"}}));
    PackageKeys::SetSettingLookup(nullptr);
    EXPECT_EQ(OpenPackage(folder_.WideFile("other.sns")), std::vector<Entry>{});
    EXPECT_EQ(OpenPackage(path), (std::vector<Entry>{{L"one", "1"}}));
}

TEST_F(ZipContainerTest, NothingIsWrittenWithoutEntriesOrWithoutSave)
{
    {
        ZipContainer container;
        container.Create(folder_.WideFile("dropped.sns"));
        WriteEntries(container, {{L"a", "1"}});
    }
    EXPECT_FALSE(FileExists(folder_.File("dropped.sns")));

    ZipContainer container;
    container.Create(folder_.WideFile("empty.sns"));
    container.Save();
    EXPECT_FALSE(FileExists(folder_.File("empty.sns")));
    container.Save();  // no Create: nothing
    EXPECT_NE(PackageErrorText([&] { container.PutNextEntry(L"x"); }), L"(none)");

    // A second Create saves the archive still pending.
    container.Create(folder_.WideFile("first.sns"));
    WriteEntries(container, {{L"a", "1"}});
    container.Create(folder_.WideFile("second.sns"));
    WriteEntries(container, {{L"b", "2"}});
    container.Save();
    EXPECT_EQ(OpenPackage(folder_.WideFile("first.sns")), (std::vector<Entry>{{L"a", "1"}}));
    EXPECT_EQ(OpenPackage(folder_.WideFile("second.sns")), (std::vector<Entry>{{L"b", "2"}}));
    EXPECT_EQ(NamesIn(folder_.Path()), (std::set<std::string>{"first.sns", "second.sns"})) << "no temporary file stays";
}

// A save goes through a temporary file of the program's own: files of the
// user's beside the package, under the names other programs give such
// files, stay as they are, whether the save succeeds or fails.
TEST_F(ZipContainerTest, AFailedSaveIsReportedAndKeepsTheOldFile)
{
    const std::wstring path = folder_.WideFile("p.sns");
    const std::set<std::string> users = {"p.sns.tmp", "p.sns.part", "p.sns.bkp"};
    for (const std::string& name : users)
        WriteWholeFile(folder_.File(name), "the user's");
    SavePackage(path, {{L"old", "1"}});
    const std::string before = ReadWholeFile(folder_.File("p.sns"));
    // A file size limit makes the write fail as a full disk would.
    rlimit previous;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::wstring error = PackageErrorText([&] { SavePackage(path, {{L"new", std::string(4096, 'n')}}); });
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_NE(error.find(L"could not be written"), std::wstring::npos) << std::string(error.begin(), error.end());
    EXPECT_EQ(ReadWholeFile(folder_.File("p.sns")), before);
    std::set<std::string> names = users;
    names.insert("p.sns");
    EXPECT_EQ(NamesIn(folder_.Path()), names) << "no temporary file stays";
    for (const std::string& name : users)
        EXPECT_EQ("the user's", ReadWholeFile(folder_.File(name))) << name;

    const std::wstring missingFolder = folder_.WideFile("no/such/folder/p.sns");
    EXPECT_NE(PackageErrorText([&] { SavePackage(missingFolder, {{L"new", "2"}}); }), L"(none)");
}

TEST_F(ZipContainerTest, SavedFilesAreNotWorldWritable)
{
    SavePackage(folder_.WideFile("p.sns"), {{L"a", "1"}});
    struct stat info;
    ASSERT_EQ(stat(folder_.File("p.sns").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0022, 0u);
}

TEST_F(ZipContainerTest, UnreadableEntriesEndAtOnce)
{
    // A stored entry whose data no longer matches its CRC.
    const std::wstring path = folder_.WideFile("p.sns");
    ZipContainer container;
    std::string zip;
    {
        // Build a plain zip through the container and corrupt a byte of its data.
        ZipContainer writer;
        writer.Create(path);
        WriteEntries(writer, {{L"a", std::string(3000, 'q')}, {L"b", "fine"}});
        writer.Save();
        const Bytes plain = DecipherWithOpenSsl(ReadWholeFile(folder_.File("p.sns")));
        zip.assign(plain.begin(), plain.end() - plain.back());
    }
    zip[40] = static_cast<char>(zip[40] ^ 0x55);
    container.OpenDeciphered(std::vector<unsigned char>(zip.begin(), zip.end()));
    EXPECT_EQ(container.GetNextEntry(), L"a");
    ReadEntry(container);  // ends, whatever it delivered
    EXPECT_TRUE(container.Eof());
    EXPECT_FALSE(container.GetInputStream()->IsOk());
    EXPECT_EQ(container.GetNextEntry(), L"b");
    EXPECT_EQ(ReadEntry(container), "fine");
}

TEST_F(ZipContainerTest, TheTextReaderReplacesBytesThatAreNotUtf8AndMovesOn)
{
    const std::string straddling = std::string(16 * 1024 - 1, 'x') + "\xc3\xa9";  // split across pieces
    const struct {
        std::string bytes;
        std::wstring lines;
    } cases[] = {
        {"a\xff" "b\r\nc\xc3\xa9\n", L"a\ufffdb|c\u00e9||"},  // after the last line break, one empty line
        {"\xc3", L"\ufffd|"},                          // cut short at the end
        {"\xed\xa0\x80z", L"\ufffd\ufffd\ufffdz|"},    // a surrogate
        {"\xe2\x82\xac\rnext", L"\u20ac|next|"},
        {straddling, std::wstring(16 * 1024 - 1, L'x') + L"\u00e9|"},
    };
    for (const auto& c : cases) {
        SavePackage(folder_.WideFile("t.sns"), {{L"text", c.bytes}});
        ZipContainer container;
        container.Open(folder_.WideFile("t.sns"));
        ASSERT_EQ(container.GetNextEntry(), L"text");
        wxTextInputStream* text = container.GetTextInputStream();
        std::wstring lines;
        for (int guard = 0; !container.Eof() && guard < 100; ++guard)
            lines += text->ReadLine().ToStdWstring() + L"|";
        EXPECT_EQ(lines, c.lines);
    }
}

// Another reader may go by an entry's own header instead of the archive's
// list of entries: where the two tell stories that read differently, the
// archive is damaged there; where they differ only in what changes nothing,
// it reads as it is.
TEST_F(ZipContainerTest, AnEntryWhoseHeaderDisagreesWithTheListIsDamaged)
{
    namespace Damage = Sonvia::IO::Fuzz::ZipDamage;
    const std::string entry = "motion/listtrans.xybin";
    const std::string data = RandomBytes(300, 3);
    const std::string good = Sonvia::IO::Fuzz::MakeArchive({{L"first", "one"}, {L"motion/listtrans.xybin", data},
                                                            {L"last", "three"}});
    // Field offsets: flags 6 and 8, CRC 14 and 16, sizes 18 and 20, 22 and 24, names 30 and 46.
    const auto local = [&entry](std::string& zip, std::size_t field, int size, std::uint32_t value) {
        Damage::SetField(zip, Damage::LocalHeaderOf(zip, entry) + field, size, value);
    };
    const auto flip = [&entry](std::string& zip, std::uint32_t bits, bool inList) {
        const std::size_t at = inList ? Damage::CentralRecordOf(zip, entry) + 8 : Damage::LocalHeaderOf(zip, entry) + 6;
        Damage::SetField(zip, at, 2, Damage::Field(zip, at, 2) ^ bits);
    };
    const auto descriptor = [&](std::string& zip) {
        flip(zip, 8, false);
        flip(zip, 8, true);
        for (std::size_t field : {14, 18, 22})
            local(zip, field, 4, 0);
    };
    const std::wstring damaged = std::wstring(L" is damaged (") + ZipContainer::HeaderDisagreesText + L")";
    const struct {
        const char* what;
        std::function<void(std::string&)> edit;
        std::wstring thrown;  // "" when it reads whole
    } cases[] = {
        {"the list names it otherwise",
         [&](std::string& zip) { zip[Damage::CentralRecordOf(zip, entry) + 46 + 10] = '\xef'; },
         L"its entry \"motion/lis\u00eftrans.xybin\"" + damaged},
        {"its header names it otherwise",
         [&](std::string& zip) { zip[Damage::LocalHeaderOf(zip, entry) + 30 + 7] = 'L'; },
         L"its entry \"motion/listtrans.xybin\"" + damaged},
        {"its header says it is enciphered", [&](std::string& zip) { flip(zip, 1, false); },
         L"its entry \"motion/listtrans.xybin\"" + damaged},
        {"its header writes its name otherwise", [&](std::string& zip) { flip(zip, 0x800, false); },
         L"its entry \"motion/listtrans.xybin\"" + damaged},
        {"its header leaves CRC and sizes to a data descriptor, as streaming writers do", descriptor, L""},
        {"its header gives another CRC beside a data descriptor",
         [&](std::string& zip) {
             descriptor(zip);
             local(zip, 14, 4, Damage::Field(zip, Damage::CentralRecordOf(zip, entry) + 16, 4) ^ 1);
         },
         L"its entry \"motion/listtrans.xybin\"" + damaged},
        {"its header gives another inflated size beside a data descriptor",
         [&](std::string& zip) {
             descriptor(zip);
             local(zip, 22, 4, 299);
         },
         L"its entry \"motion/listtrans.xybin\"" + damaged},
        {"only the deflating options differ", [&](std::string& zip) { flip(zip, 2, false); }, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string zip = good;
        c.edit(zip);
        ZipContainer container;
        container.OpenDeciphered(std::vector<unsigned char>(zip.begin(), zip.end()));
        ASSERT_EQ(L"first", container.GetNextEntry());
        if (c.thrown.empty()) {
            ASSERT_EQ(L"motion/listtrans.xybin", container.GetNextEntry());
            EXPECT_EQ(data, ReadEntry(container));
            EXPECT_TRUE(container.GetInputStream()->GetLastError() != wxSTREAM_READ_ERROR);
            EXPECT_EQ(L"last", container.GetNextEntry());
        } else {
            EXPECT_EQ(c.thrown, PackageErrorText([&] { container.GetNextEntry(); }));
        }
    }
}
