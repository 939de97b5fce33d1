/*
 * Checks saving and loading of serializable objects against real files in a temporary folder. Most
 * tests put a known file in place, save over it through the helper, and then compare the raw
 * bytes, the number of folder entries and the logged errors. Together they pin down one rule: a
 * save either replaces the whole content or leaves the old file as it was, with no extra file
 * beside it. Missing paths, non-ASCII names, symbolic links and in-memory texts are covered as
 * well.
 */
#include "FileSystemPath.h"
#include "CoreTestSupport.h"

#include "errors/Exception.h"
#include "serialization/SerializationHelper.h"
#include "settings/PropertyCollection.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <sys/resource.h>
#include <sys/stat.h>

namespace Sonvia {
namespace {

namespace fs = std::filesystem;

// Reads in binary so the comparison is byte for byte. A file that cannot be opened reads as an
// empty string.
std::string FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    // The unnamed stream is closed at the end of this statement, so the bytes are in the file
    // before the caller goes on.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Counts the direct entries of a folder, subfolders included; a result of 1 after a save shows
// that only the target is there.
size_t FileCount(const fs::path& folder)
{
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

class SerializationHelperTest : public ::testing::Test {
protected:
    Testing::DeliveryReset mReset;
    Testing::LogCapture mLog;
    Testing::TemporaryFolder mFolder;
    SerializationHelper mHelper;
};

TEST_F(SerializationHelperTest, SavingOverALongerFileLeavesNothingOfIt)
{
    const fs::path path = mFolder.Path() / "options.xml";
    // The old content is 4096 bytes and the new document 55, so any remainder of the old file
    // would show up in the comparison.
    WriteBytes(path, std::string(4096, '#'));
    // Sets the mode explicitly, so the result does not depend on the umask; the save has to keep
    // it.
    chmod(path.c_str(), 0640);
    PropertyCollection options(L"options");
    options.Set(L"MajorVersion", L"0");
    ASSERT_TRUE(mHelper.SaveToFile(sonvia::FromPath(path), options));
    EXPECT_EQ(FileBytes(path), "<options><add key=\"MajorVersion\" value=\"0\" /></options>");
    EXPECT_EQ(FileCount(mFolder.Path()), 1u);  // no temporary file left behind
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);

    PropertyCollection read(L"options");
    EXPECT_TRUE(mHelper.LoadFromFile(sonvia::FromPath(path), read));
    EXPECT_EQ(read.Get(L"MajorVersion"), L"0");
}

// A missing folder makes the save return false; it is neither created nor reported in the error
// log.
TEST_F(SerializationHelperTest, AMissingFolderGetsNothing)
{
    const fs::path path = mFolder.Path() / "absent" / "options.xml";
    PropertyCollection options(L"options");
    EXPECT_FALSE(mHelper.SaveToFile(sonvia::FromPath(path), options));
    EXPECT_FALSE(fs::exists(mFolder.Path() / "absent"));
    EXPECT_TRUE(mLog.Errors().empty());
}

TEST_F(SerializationHelperTest, LoadingAMissingFileChangesNothing)
{
    PropertyCollection options(L"options");
    options.Set(L"kept", L"1");
    EXPECT_FALSE(mHelper.LoadFromFile(sonvia::FromPath(mFolder.Path() / "none.xml"), options));
    // The entry set beforehand survives, so a failed load does not clear the object first.
    EXPECT_EQ(options.GetEntries(), (PropertyMap::Entries{{L"kept", L"1"}}));
    EXPECT_TRUE(mLog.Errors().empty());
}

TEST_F(SerializationHelperTest, NonAsciiPathsReachTheFileSystemAsUtf8)
{
    const std::wstring path = sonvia::FromPath(mFolder.Path()) + L"/M\u00fcsik \u97f3\u697d.xml";
    PropertyMap map(L"m");
    map.Set(L"k", L"v");
    ASSERT_TRUE(mHelper.SaveToFile(path, map));
    EXPECT_TRUE(fs::exists(mFolder.Path() / "M\xc3\xbcsik \xe9\x9f\xb3\xe6\xa5\xbd.xml"));
    PropertyMap read(L"m");
    EXPECT_TRUE(mHelper.LoadFromFile(path, read));
    EXPECT_EQ(read.Get(L"k"), L"v");
}

TEST_F(SerializationHelperTest, AFailingObjectLeavesTheOldFile)
{
    class Failing : public API::ISerializable {
    public:
        void Serialize(std::ostream& out) override
        {
            // Some output is produced before the exception, so a helper writing straight into the
            // target would already have damaged it.
            out << "<partial";
            throw Exception(L"cannot write");
        }
        void Deserialize(std::istream&) override {}
        SONVIA_RESERVED_SLOTS
    } failing;
    const fs::path path = mFolder.Path() / "options.xml";
    WriteBytes(path, "<options />");
    EXPECT_THROW(mHelper.SaveToFile(sonvia::FromPath(path), failing), Exception);
    EXPECT_EQ(FileBytes(path), "<options />");
    EXPECT_EQ(FileCount(mFolder.Path()), 1u);
}

TEST_F(SerializationHelperTest, AFullDiskLeavesTheOldFile)
{
    // A file size limit makes the write fail as a full disk would.
    const fs::path path = mFolder.Path() / "options.xml";
    WriteBytes(path, "<options />");
    PropertyCollection options(L"options");
    options.Set(L"big", std::wstring(10000, L'x'));
    rlimit previous;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Going over the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write fails with an error instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    // Only the soft limit is lowered, so it can be raised again below. The value of 10000
    // characters is sure to exceed 4096 bytes.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = mHelper.SaveToFile(sonvia::FromPath(path), options);
    // Restored before any check, since a failing ASSERT leaves the test at once and would keep the
    // small limit for the whole process.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(FileBytes(path), "<options />");
    EXPECT_EQ(FileCount(mFolder.Path()), 1u);
    // Unlike a missing folder, a failed write is logged once, with the file name in the message.
    ASSERT_EQ(mLog.Errors().size(), 1u);
    EXPECT_NE(mLog.Errors()[0].find(L"options.xml"), std::wstring::npos);
}

TEST_F(SerializationHelperTest, ASymbolicLinkStaysALink)
{
    const fs::path real = mFolder.Path() / "real.xml";
    const fs::path link = mFolder.Path() / "options.xml";
    WriteBytes(real, "<m />");
    fs::create_symlink(real, link);
    PropertyMap map(L"m");
    map.Set(L"k", L"v");
    // Renaming a new file onto the link would replace the link itself, so the save must reach the
    // file it points to.
    ASSERT_TRUE(mHelper.SaveToFile(sonvia::FromPath(link), map));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(FileBytes(real), "<m><add key=\"k\" value=\"v\" /></m>");
}

TEST_F(SerializationHelperTest, TextsRoundTrip)
{
    PropertyMap map(L"appSettings");
    map.Set(L"HomeUrl", L"http://127.0.0.1/sonvia/home?a=1&b=\u00e9");
    std::wstring text;
    mHelper.SaveToString(text, map);
    EXPECT_EQ(text, L"<appSettings><add key=\"HomeUrl\" value=\"http://127.0.0.1/sonvia/home?a=1&amp;b=\u00e9\" />"
                    L"</appSettings>");
    PropertyMap read(L"appSettings");
    mHelper.LoadFromString(text, read);
    EXPECT_EQ(read.GetEntries(), map.GetEntries());
}

}  // namespace
}  // namespace Sonvia
