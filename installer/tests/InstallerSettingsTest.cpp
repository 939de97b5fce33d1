// The settings file, its command-line overrides, and the digest's form.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "InstallerSettings.h"
#include "Sha256.h"

namespace sonvia::installer::test {
namespace {

// Gives each test a folder and a log of its own, and removes the folder afterwards.
class InstallerSettingsTest : public ::testing::Test {
protected:
    InstallerSettingsTest()
    {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array rather
        // than a pointer to a literal.
        char pattern[] = "/tmp/sonvia-installer-settings-XXXXXX";
        mFolder = ::mkdtemp(pattern);
    }
    ~InstallerSettingsTest() override { std::filesystem::remove_all(mFolder); }

    // The stream is a temporary that is flushed and closed at the end of its statement, so the
    // file is complete when the path is returned.
    std::string write(const std::string& text)
    {
        const std::string path = mFolder + "/" + InstallerSettings::kFileName;
        std::ofstream(path) << text;
        return path;
    }

    std::string mFolder;
    std::vector<std::string> log;
    InstallerSettings::Log logger = [this](const std::string& line) { log.push_back(line); };
};

TEST_F(InstallerSettingsTest, FileIsReadLineByLine)
{
    InstallerSettings settings;
    settings.LoadFile(write("# where the add-on comes from\n"
                            "\n"
                            "  DownloadServer = https://downloads.example/get?a=b \r\n"
                            "AacDecoderSha256=ABCDEF\n"
                            "Colour=blue\n"
                            "no equals sign here\n"),
                      logger);
    EXPECT_EQ("https://downloads.example/get?a=b", settings.Get(InstallerSettings::kDownloadServer));
    EXPECT_EQ("ABCDEF", settings.Get(InstallerSettings::kAacDecoderSha256));
    EXPECT_EQ("/tmp/sonvia_installer_", settings.Get(InstallerSettings::kFolderBase));
    ASSERT_EQ(2u, log.size());
    EXPECT_NE(std::string::npos, log[0].find(":5:"));
    EXPECT_NE(std::string::npos, log[1].find(":6:"));
}

// A file that isn't there is no error and isn't even logged.
TEST_F(InstallerSettingsTest, MissingFileLeavesTheDefaults)
{
    InstallerSettings settings;
    settings.LoadFile(mFolder + "/none.conf", logger);
    EXPECT_EQ("", settings.Get(InstallerSettings::kDownloadServer));
    EXPECT_EQ("/tmp/sonvia_installer_", settings.Get(InstallerSettings::kFolderBase));
    EXPECT_TRUE(log.empty());
}

TEST_F(InstallerSettingsTest, CommandLineOverridesTheFile)
{
    InstallerSettings settings;
    settings.LoadFile(write("DownloadServer=http://a\nFolderBase=/var/x_\n"), logger);
    // Applied after the file, so these values win. An empty value is accepted and stored as such,
    // and FolderBase, not named here, keeps what the file gave it.
    settings.ApplyArguments({"--DownloadServer=http://127.0.0.1:8080/", "--AacDecoderSha256="});
    EXPECT_EQ("http://127.0.0.1:8080/", settings.Get(InstallerSettings::kDownloadServer));
    EXPECT_EQ("", settings.Get(InstallerSettings::kAacDecoderSha256));
    EXPECT_EQ("/var/x_", settings.Get(InstallerSettings::kFolderBase));

    // Unknown key, missing dashes, missing value, unknown short option. Where the file only logs
    // an unknown key, the command line throws.
    for (const char* bad : {"--Colour=blue", "DownloadServer=http://a", "--DownloadServer", "-x"})
        EXPECT_THROW(settings.ApplyArguments({bad}), UsageError) << bad;
}

TEST(Sha256Test, DigestTextIsExactlySixtyFourHexDigits)
{
    const std::string digest = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";
    std::string lower = digest;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Outer blanks are dropped and the letters lowered, so digests can be compared as plain text.
    EXPECT_EQ(lower, Sha256::NormalizeHex(" " + digest + "\t"));
    // The refused forms are 63 digits, 65 digits, and two texts of the right length with one wrong
    // character: an "x" in front, and a blank inside (32 + 1 + 31 = 64).
    EXPECT_FALSE(Sha256::NormalizeHex(digest.substr(1)));
    EXPECT_FALSE(Sha256::NormalizeHex(digest + "0"));
    EXPECT_FALSE(Sha256::NormalizeHex("x" + digest.substr(1)));
    EXPECT_FALSE(Sha256::NormalizeHex(digest.substr(0, 32) + " " + digest.substr(33)));
    EXPECT_FALSE(Sha256::NormalizeHex(""));

    // Adding "a" and then "bc" must give the digest of "abc", however the data is cut into pieces.
    Sha256 sha;
    sha.Add("a", 1);
    sha.Add("bc", 2);
    EXPECT_EQ(lower, sha.FinishHex());
}

} // namespace
} // namespace sonvia::installer::test
