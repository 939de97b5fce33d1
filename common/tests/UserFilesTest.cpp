/*
 * Checks on a real file system which paths may be opened for writing, and how the home folder is
 * found with and without a usable HOME. Each file test works in a new temporary folder, where
 * WriteThrough turns the outcome of an open into text: "" for a write that went through, otherwise
 * the reason for the refusal. Files are then read back, since a refusal must also leave the
 * contents as they were.
 */
#include "HomeFolder.h"
#include "OwnFileForWriting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void WriteAll(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

class OwnFileForWriting : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so the pattern itself becomes the folder's name.
        std::string pattern = (fs::temp_directory_path() / "sonvia-own-file-XXXXXX").string();
        ASSERT_NE(nullptr, mkdtemp(pattern.data()));
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }

    // What writing "new" through the path does: the reason it was refused, or "".
    std::string WriteThrough(const std::string& path)
    {
        std::string why;
        const int descriptor = OpenOwnFileForWriting(path, 0644, why);
        // An empty reason gets words of its own, or the caller would read the refusal as a
        // success.
        if (descriptor < 0)
            return why.empty() ? "refused without a reason" : why;
        // ASSERT needs a function that returns void; with EXPECT the descriptor is also closed
        // after a failed write.
        EXPECT_EQ(3, write(descriptor, "new", 3));
        close(descriptor);
        return "";
    }

    std::string folder;
};

TEST_F(OwnFileForWriting, CreatesANewFileAndEmptiesAnOwnOne)
{
    const std::string fresh = folder + "/fresh.log";
    EXPECT_EQ("", WriteThrough(fresh));
    EXPECT_EQ("new", ReadAll(fresh));
    struct stat info {};
    ASSERT_EQ(0, stat(fresh.c_str(), &info));
    // 022 are the write bits of group and others. A umask can clear bits of the 0644 asked for,
    // but not add any.
    EXPECT_EQ(0u, info.st_mode & 022) << "writable by others";

    const std::string old = folder + "/old.log";
    // The old text is longer than "new", so a file that was not emptied would show its tail.
    WriteAll(old, "an older and longer text");
    EXPECT_EQ("", WriteThrough(old));
    EXPECT_EQ("new", ReadAll(old));
}

TEST_F(OwnFileForWriting, NeverWritesThroughALinkOrIntoAnythingButAFile)
{
    const std::string victim = folder + "/victim";
    WriteAll(victim, "keep");
    const std::string link = folder + "/Engine.log";
    ASSERT_EQ(0, symlink(victim.c_str(), link.c_str()));
    EXPECT_EQ("is a symbolic link", WriteThrough(link));
    EXPECT_EQ("keep", ReadAll(victim));

    // A link to a file that does not exist yet is not followed to create it.
    const std::string dangling = folder + "/dangling.log";
    ASSERT_EQ(0, symlink((folder + "/made-elsewhere").c_str(), dangling.c_str()));
    EXPECT_EQ("is a symbolic link", WriteThrough(dangling));
    EXPECT_FALSE(fs::exists(folder + "/made-elsewhere"));

    // Neither open blocks on a FIFO without a reader.
    const std::string fifo = folder + "/fifo.log";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    // The wording of the reason is left open from here on: these checks ask only that the open was
    // refused.
    EXPECT_NE("", WriteThrough(fifo));
    EXPECT_NE("", WriteThrough(folder));
    EXPECT_NE("", WriteThrough(folder + "/no/such/folder.log"));
}

TEST_F(OwnFileForWriting, AFileOfAnotherUserIsLeftAlone)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    const std::string theirs = folder + "/theirs.log";
    WriteAll(theirs, "theirs");
    // Root passes the file's permission bits, so the refusal expected below has to come from a
    // look at the owner.
    ASSERT_EQ(0, chown(theirs.c_str(), 65534, 65534));
    EXPECT_EQ("belongs to another user", WriteThrough(theirs));
    EXPECT_EQ("theirs", ReadAll(theirs));
}

TEST(HomeFolder, TakenFromThePasswordDatabaseWhenHomeIsUnsetOrNotAbsolute)
{
    const passwd* entry = getpwuid(geteuid());
    ASSERT_NE(nullptr, entry);
    // Copied before FindHomeFolder runs, because getpwuid returns storage that a later password
    // lookup may overwrite.
    const std::string database = entry->pw_dir;

    setenv("HOME", "/somewhere/else", 1);
    HomeFolderFound found = FindHomeFolder();
    EXPECT_EQ("/somewhere/else", found.path);
    EXPECT_FALSE(found.fromPasswordDatabase);

    // The null pointer stands for an unset HOME, and its cast gives the list a single element
    // type.
    for (const char* home : {static_cast<const char*>(nullptr), "", "relative/home"}) {
        SCOPED_TRACE(home == nullptr ? "unset" : home);
        if (home == nullptr)
            unsetenv("HOME");
        else
            setenv("HOME", home, 1);
        found = FindHomeFolder();
        EXPECT_EQ(database, found.path);
        EXPECT_TRUE(found.fromPasswordDatabase);
    }
}

}  // namespace
