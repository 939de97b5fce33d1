/*
 * Runs the handler of a package's visual entries against real files in a temporary folder. The
 * first tests load, refuse and save entries through one handler and play its time line; the later
 * ones read into a stage, a folder beside the visual one, and apply it or remove it by name. The
 * handler keeps the time line and its texts in memory and the custom files on disk, so the tests
 * check both. A new handler on the same folders starts with empty memory but finds the files that
 * are there.
 */
#include "HandlerHarness.h"
#include "ModesHold.h"
#include "TempFolder.h"
#include "VisualStreamHandler.h"

#include "errors/Exception.h"
#include "helpers/Utf8Text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using Sonvia::IO::MovieKey;
using Sonvia::IO::VisualStreamHandler;
namespace fs = std::filesystem;

namespace {

// The visual folder lies inside the user data folder, as the handler empties no other. Both lie
// inside the temporary folder, which leaves room beside them for files that must stay untouched.
class VisualStreamHandlerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Fixes the modes of new files and folders whatever the caller's mask is: 0777 without 022
        // is 0755 and 0666 without 022 is 0644, the values checked below.
        umask(022);
        // Makes the user data folder on the way, as that is the parent of this one.
        fs::create_directories(Visual());
    }

    std::string UserData() const { return folder_.File("data"); }
    std::string Visual() const { return folder_.File("data/visual"); }
    std::string InVisual(const std::string& name) const { return Visual() + "/" + name; }
    VisualStreamHandler Handler() const
    {
        return VisualStreamHandler(Wide(Visual()), Wide(UserData()));
    }
    // Widens byte by byte, which is right only for ASCII text such as these paths.
    static std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

    TempFolder folder_;
};

// Gives the permission bits without the file type. A path that cannot be looked up gives 0, which
// equals none of the modes the tests expect.
mode_t ModeOf(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

}  // namespace

TEST_F(VisualStreamHandlerTest, LoadingDeletesEveryCustomFileButNoLinkTarget)
{
    fs::create_directories(InVisual("sub/deeper"));
    fs::create_directories(folder_.File("outside"));
    // The first three are the program's own files, known by their names at the top of the folder.
    // The same name in a folder below, as sub/SONVIA.html, is a custom file like the others.
    for (const char* name : {"SONVIA.html", "snRoot.swf", "player.swf", "custom.png", ".hidden", "sub/a.jpg",
                             "sub/deeper/.b", "sub/SONVIA.html"})
        WriteWholeFile(InVisual(name), "x");
    WriteWholeFile(folder_.File("outside/keep.txt"), "keep");
    // One link to a file and one to a folder. Emptying the visual folder must not reach keep.txt
    // through either.
    ASSERT_EQ(symlink(folder_.File("outside/keep.txt").c_str(), InVisual("link.txt").c_str()), 0);
    ASSERT_EQ(symlink(folder_.File("outside").c_str(), InVisual("linkdir").c_str()), 0);

    VisualStreamHandler handler = Handler();
    // A key and a text left from an earlier load, so that the checks below can tell that BeginRead
    // clears the memory as well as the folder.
    handler.GetMovieKeys().keys.push_back(MovieKey(0, L"a.xml"));
    handler.GetMovieTexts()[L"a.xml"] = L"<scene/>";
    handler.BeginRead();

    EXPECT_TRUE(FileExists(InVisual("SONVIA.html")));
    EXPECT_TRUE(FileExists(InVisual("snRoot.swf")));
    EXPECT_TRUE(FileExists(InVisual("player.swf")));
    for (const char* name : {"custom.png", ".hidden", "sub/a.jpg", "sub/deeper/.b", "sub/SONVIA.html"})
        EXPECT_FALSE(FileExists(InVisual(name))) << name;
    // Only files are deleted; the folders that held them may stay behind empty.
    EXPECT_TRUE(fs::is_directory(InVisual("sub/deeper")));
    // symlink_status looks at the link itself. FileExists would follow it and could not tell a
    // deleted link from one whose target is gone.
    EXPECT_FALSE(fs::symlink_status(InVisual("link.txt")).type() == fs::file_type::symlink);
    EXPECT_EQ(ReadWholeFile(folder_.File("outside/keep.txt")), "keep");
    EXPECT_TRUE(handler.GetMovieKeys().keys.empty());
    EXPECT_TRUE(handler.GetMovieTexts().empty());
}

TEST_F(VisualStreamHandlerTest, AVisualFolderOutsideTheUserDataIsNeverEmptied)
{
    // One file lies outside the user data and one in the proper visual folder, so a wrongly
    // accepted pair of paths shows in the loss of either.
    fs::create_directories(folder_.File("elsewhere"));
    WriteWholeFile(folder_.File("elsewhere/file"), "x");
    WriteWholeFile(InVisual("file"), "x");
    // Pairs of paths the handler must not empty. The visual folder has to lie truly below the user
    // data: being equal to it is not enough, and neither is a path that begins with it but climbs
    // out again, as data/../elsewhere does.
    const struct {
        std::string visual, userData;
    } cases[] = {
        {folder_.File("elsewhere"), UserData()},
        {"", UserData()},
        {"/", "/"},
        {UserData(), UserData()},
        {UserData() + "/../elsewhere", UserData()},
        {Visual(), ""},
    };
    for (const auto& c : cases) {
        VisualStreamHandler handler(Wide(c.visual), Wide(c.userData));
        // Refusing to empty the folder is no error here: BeginRead returns, and the files are
        // checked once after all the pairs.
        handler.BeginRead();
    }
    EXPECT_TRUE(FileExists(folder_.File("elsewhere/file")));
    EXPECT_TRUE(FileExists(InVisual("file")));
    // A visual folder reached through a link from inside the user data counts where it really is.
    ASSERT_EQ(symlink(folder_.File("elsewhere").c_str(), (UserData() + "/linked").c_str()), 0);
    // By its text this path lies inside the user data, but resolved it is the elsewhere folder, so
    // the handler has to compare real paths.
    VisualStreamHandler(Wide(UserData() + "/linked"), Wide(UserData())).BeginRead();
    EXPECT_TRUE(FileExists(folder_.File("elsewhere/file")));
}

TEST_F(VisualStreamHandlerTest, EntriesBecomeFilesTextsOrKeysAndNothingLandsOutside)
{
    // The package has no entry of this name, so the load must leave the program's file as it is.
    WriteWholeFile(InVisual("SONVIA.html"), "ours");
    // A folder an earlier package left, emptied, where this one has a file.
    fs::create_directories(InVisual("left/empty"));
    // scene.XML and scene.xml differ only in case. The ending is compared exactly, so the first
    // lands as a file and the second becomes a text in memory; movies.xml becomes the time line.
    WritePackage(folder_.WideFile("p.sns"),
                 {
                     {L"visual/a/b/c.png", "png"},
                     {L"visual/scene.XML", "upper"},
                     {L"visual/scene.xml", "<scene>\n<x/>\n</scene>"},
                     {L"visual/movies.xml", "<MovieKeys><MovieKey><FileName>scene.xml</FileName><Time>0</Time>"
                                            "</MovieKey></MovieKeys>"},
                     {L"visual/left", "a file now"},
                 });
    VisualStreamHandler handler = Handler();
    const std::vector<void*> results = ReadWithHandler(handler, folder_.WideFile("p.sns"));
    // The results stand in the order of the entries. The count is asserted because results[2] is
    // read below.
    ASSERT_EQ(results.size(), 5u);

    EXPECT_EQ(ReadWholeFile(InVisual("a/b/c.png")), "png");
    // Folders made on the way to a file get the usual modes too, not just the file at the end.
    EXPECT_EQ(ModeOf(InVisual("a")), 0755u);
    EXPECT_EQ(ModeOf(InVisual("a/b")), 0755u);
    EXPECT_EQ(ModeOf(InVisual("a/b/c.png")), 0644u);
    EXPECT_EQ(ReadWholeFile(InVisual("scene.XML")), "upper");
    // A text lives in memory only, so no file of its name may appear in the folder.
    EXPECT_FALSE(FileExists(InVisual("scene.xml")));
    ASSERT_NE(results[2], nullptr);
    // The line breaks between the elements are gone: "<scene>\n<x/>\n</scene>" is held as
    // "<scene><x/></scene>".
    EXPECT_EQ(*static_cast<std::wstring*>(results[2]), L"<scene><x/></scene>");
    EXPECT_EQ(handler.GetMovieKeys().keys.size(), 1u);
    // The empty folders left/empty had to give way before a file could take the name left.
    EXPECT_EQ(ReadWholeFile(InVisual("left")), "a file now");
    EXPECT_EQ(ReadWholeFile(InVisual("SONVIA.html")), "ours");

    // Puts the time line back at its start, so the key at time 0 is due. That key names scene.xml,
    // whose text comes back.
    handler.ResetMovieIndex();
    EXPECT_EQ(handler.GetMovieForTime(0), L"<scene><x/></scene>");
}

// What a load cannot take whole it refuses, never passing it over: each of
// these throws and writes nothing, and the check's names say the same.
TEST_F(VisualStreamHandlerTest, EntriesThatCannotLandWholeAreRefused)
{
    WriteWholeFile(InVisual("SONVIA.html"), "ours");
    // Stands exactly where visual/../escape.png would land, so following the two dots would
    // overwrite it and show in the check below.
    WriteWholeFile(folder_.File("data/escape.png"), "theirs");
    const std::string deep = [] {
        // Sixty-five folders with names of one letter: the path is only some 140 characters long,
        // so it is the depth that gets it refused and not the length of a name.
        std::string name;
        for (int level = 0; level < 65; ++level)
            name += "d/";
        return name + "deep.png";
    }();
    // Each case holds the entries in package order and how the refusal must begin. The two cases
    // with visual/a and visual/a/b.png show that a clash is found whichever of the two comes
    // first. The name of 256 letters and ".png" makes 260 characters, more than the 255 bytes
    // Linux file systems commonly allow for one name.
    const struct {
        std::vector<PackageEntry> entries;
        std::wstring why;
    } cases[] = {
        {{{L"visual/../escape.png", "no"}},
         L"its entry \"visual/../escape.png\" names no place inside the visual folder"},
        {{{L"visual//abs.png", "no"}}, L"its entry \"visual//abs.png\" names no place inside the visual folder"},
        {{{L"visual/a/./dot.png", "no"}}, L"its entry \"visual/a/./dot.png\" names no place inside the visual folder"},
        {{{L"visual/" + std::wstring(256, L'n') + L".png", "no"}},
         L"its entry \"visual/" + std::wstring(256, L'n') + L".png\" names no place inside the visual folder"},
        {{{L"visual/" + std::wstring(deep.begin(), deep.end()), "no"}},
         L"its entry \"visual/" + std::wstring(deep.begin(), deep.end()) +
             L"\" names no place inside the visual folder"},
        {{{L"visual/SONVIA.html", "theirs"}},
         L"its entry \"visual/SONVIA.html\" takes the name of a file of the program"},
        {{{L"visual/SONVIA.html/x.png", "no"}},
         L"its entry \"visual/SONVIA.html/x.png\" takes the name of a file of the program"},
        {{{L"visual/a", "file"}, {L"visual/a/b.png", "no"}},
         L"its entry \"visual/a/b.png\" needs a folder where the package has a file"},
        {{{L"visual/a/b.png", "png"}, {L"visual/a", "no"}},
         L"its entry \"visual/a\" is a file where the package has a folder"},
        {{{L"visual/movies.xml", "<MovieKeys><MovieKey>"}}, L"its entry \"visual/movies.xml\" is no XML document ("},
        {{{L"visual/movies.xml", "<keys/>"}},
         L"its entry \"visual/movies.xml\" is no time line (it holds no <MovieKeys>)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Sonvia::Helpers::ToUtf8(c.why));
        WritePackage(folder_.WideFile("p.sns"), c.entries);
        // A new handler for each case, so no key or name taken by an earlier package can play a
        // part in this one.
        VisualStreamHandler handler = Handler();
        // Stays empty when nothing is thrown. Searching an empty text for the reason finds
        // nothing, so the check below then fails as it should.
        std::wstring thrown;
        try {
            ReadWithHandler(handler, folder_.WideFile("p.sns"));
        } catch (const Sonvia::Exception& error) {
            thrown = error.GetMessage();
        }
        // Finding the reason at position 0 means the message begins with it. What follows may
        // vary, as the parser's own words do after the open bracket of the XML case.
        EXPECT_EQ(0u, thrown.find(c.why)) << Sonvia::Helpers::ToUtf8(thrown);
        EXPECT_EQ(ReadWholeFile(InVisual("SONVIA.html")), "ours");
        EXPECT_EQ(ReadWholeFile(folder_.File("data/escape.png")), "theirs");
        EXPECT_FALSE(FileExists(InVisual("dot.png")));
        // Where visual/a/./dot.png would land if the single dot were simply dropped; the line
        // before covers the top of the folder.
        EXPECT_FALSE(FileExists(InVisual("a/dot.png")));
        EXPECT_TRUE(handler.GetMovieKeys().keys.empty());

        // The check's reading of the same entries, writing nothing.
        Sonvia::IO::ZipContainer container;
        container.Open(folder_.WideFile("p.sns"));
        // Kept for the whole package, since it must remember earlier names to see a clash:
        // visual/a/b.png is refused only because visual/a was taken before it.
        VisualStreamHandler::EntryNames names;
        std::wstring refused;
        // Stops at the first refusal, as a load does at its first throw, so both report the same
        // entry.
        for (std::wstring name = container.GetNextEntry(); !name.empty() && refused.empty();
             name = container.GetNextEntry()) {
            // Cuts off "visual/", which has 7 characters: "visual/a/b.png" becomes "a/b.png".
            // Names are judged as they stand inside the folder.
            const std::wstring rest = name.substr(7);
            // A file is judged by its name alone, against the names taken so far. The time line
            // and the texts are judged by their content, which CheckText reads from the container,
            // so this must happen before the next entry is fetched.
            refused = VisualStreamHandler::KindOf(rest) == VisualStreamHandler::EntryKind::File
                          ? names.Take(rest)
                          : VisualStreamHandler::CheckText(rest, container);
        }
        EXPECT_EQ(0u, refused.find(c.why)) << Sonvia::Helpers::ToUtf8(refused);
    }
    // A NUL would end the name the system sees ("..").
    EXPECT_EQ(L"its entry \"visual/..\\0x/a.png\" names no place inside the visual folder",
              VisualStreamHandler::EntryNames().Take(std::wstring(L"..\0x/a.png", 10)));
}

TEST_F(VisualStreamHandlerTest, ALinkInTheVisualFolderIsNotFollowedOnLoad)
{
    fs::create_directories(folder_.File("outside"));
    ASSERT_EQ(symlink(folder_.File("outside").c_str(), InVisual("pics").c_str()), 0);
    // This link points to a file that does not exist. Opening it for writing would create
    // target.png outside, so a check that only looks whether the target exists would miss it.
    ASSERT_EQ(symlink(folder_.File("outside/target.png").c_str(), InVisual("top.png").c_str()), 0);
    WritePackage(folder_.WideFile("p.sns"), {{L"visual/pics/x.png", "no"}, {L"visual/top.png", "no"}});
    VisualStreamHandler handler = Handler();
    // Read without BeginRead, so the links are still there: each entry is refused, not written through them.
    Sonvia::IO::ZipContainer container;
    container.Open(folder_.WideFile("p.sns"));
    // Each refusal is caught inside the loop, so the second entry, a link at the file's own name,
    // is tried after the first, a link in place of a folder.
    for (std::wstring name = container.GetNextEntry(); !name.empty(); name = container.GetNextEntry())
        EXPECT_THROW(handler.Read(name.substr(7), container), Sonvia::Exception) << Sonvia::Helpers::ToUtf8(name);
    EXPECT_FALSE(FileExists(folder_.File("outside/x.png")));
    EXPECT_FALSE(FileExists(folder_.File("outside/target.png")));
}

TEST_F(VisualStreamHandlerTest, SavingWritesCustomFilesKeysAndTexts)
{
    WriteWholeFile(InVisual("SONVIA.html"), "built in");
    // The length is given because the data begins with a NUL, at which a plain literal would end:
    // three control bytes and "jpeg" make 7.
    WriteWholeFile(InVisual("photo.jpg"), std::string("\0\1\2jpeg", 7));
    WriteWholeFile(InVisual(".hidden"), "h");
    fs::create_directories(InVisual("sub/deeper"));
    // A hidden folder with an ordinary file in it: the whole folder is left out of the package,
    // not only files whose own names begin with a dot.
    fs::create_directories(InVisual(".cache"));
    WriteWholeFile(InVisual("sub/deep.png"), "d");
    WriteWholeFile(InVisual("sub/deeper/SONVIA.html"), "not the built-in one");
    WriteWholeFile(InVisual(".cache/x"), "c");
    VisualStreamHandler handler = Handler();
    handler.GetMovieKeys().keys = {MovieKey(0, L"a.xml"), MovieKey(1500, L"b & c.xml")};
    // The texts are put in with b first, yet the package is expected to list a.xml first, so the
    // order of putting them in does not matter.
    handler.GetMovieTexts()[L"b & c.xml"] = L"<b/>";
    handler.GetMovieTexts()[L"a.xml"] = L"<a>\u00e9</a>";
    WriteWithHandler(handler, folder_.WideFile("p.sns"));

    const std::vector<PackageEntry> entries = ReadPackage(folder_.WideFile("p.sns"));
    // Three custom files, the time line and two texts. The top SONVIA.html, .hidden and .cache/x
    // are not saved.
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[0].name, L"visual/photo.jpg");
    EXPECT_EQ(entries[0].data, std::string("\0\1\2jpeg", 7));
    EXPECT_EQ(entries[1].name, L"visual/sub/deep.png");
    EXPECT_EQ(entries[1].data, "d");
    EXPECT_EQ(entries[2].name, L"visual/sub/deeper/SONVIA.html");
    EXPECT_EQ(entries[3].name, L"visual/movies.xml");
    // The ampersand is escaped inside the XML of the time line, while the entry's own name further
    // down keeps it plain.
    EXPECT_EQ(entries[3].data, "<MovieKeys><MovieKey><FileName>a.xml</FileName><Time>0</Time></MovieKey><MovieKey>"
                               "<FileName>b &amp; c.xml</FileName><Time>1500</Time></MovieKey></MovieKeys>");
    EXPECT_EQ(entries[4].name, L"visual/a.xml");
    // Texts are stored as UTF-8, in which U+00E9 is the two bytes C3 A9.
    EXPECT_EQ(entries[4].data, "<a>\xc3\xa9</a>");
    EXPECT_EQ(entries[5].name, L"visual/b & c.xml");

    // And back: after a load the visual folder holds the package's files only.
    VisualStreamHandler reader = Handler();
    // Loads into the very folder that was saved from, so what the package does not hold must have
    // been deleted by the load itself.
    ReadWithHandler(reader, folder_.WideFile("p.sns"));
    EXPECT_EQ(ReadWholeFile(InVisual("photo.jpg")), std::string("\0\1\2jpeg", 7));
    EXPECT_EQ(ReadWholeFile(InVisual("sub/deep.png")), "d");
    EXPECT_EQ(ReadWholeFile(InVisual("sub/deeper/SONVIA.html")), "not the built-in one");
    // This file was never saved, so nothing brings it back; SONVIA.html was not saved either, but
    // the load spares it.
    EXPECT_FALSE(FileExists(InVisual(".cache/x")));
    EXPECT_EQ(ReadWholeFile(InVisual("SONVIA.html")), "built in");
    ASSERT_EQ(reader.GetMovieKeys().keys.size(), 2u);
    EXPECT_EQ(reader.GetMovieKeys().keys[1].fileName, L"b & c.xml");
    EXPECT_EQ(reader.GetMovieKeys().keys[1].time, 1500);
    // The two UTF-8 bytes have become one character again, so the text equals the one set before
    // saving.
    EXPECT_EQ(reader.GetMovieTexts().at(L"a.xml"), L"<a>\u00e9</a>");

    // Saved again, the package holds every entry under the same name.
    WriteWithHandler(reader, folder_.WideFile("again.sns"));
    const std::vector<PackageEntry> again = ReadPackage(folder_.WideFile("again.sns"));
    // Asserted before the loop, which uses the same index in both lists.
    ASSERT_EQ(again.size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(again[i].name, entries[i].name);
        EXPECT_EQ(again[i].data, entries[i].data);
    }
}

TEST_F(VisualStreamHandlerTest, TheTimeLineGivesEachTextOnce)
{
    VisualStreamHandler handler = Handler();
    // The steps below ask for times in rising order, as a running player would; ResetMovieIndex
    // starts over.
    handler.GetMovieKeys().keys = {MovieKey(0, L"0.xml"), MovieKey(10, L"10.xml"), MovieKey(20, L"20.xml")};
    for (const wchar_t* name : {L"0.xml", L"10.xml", L"20.xml"})
        handler.GetMovieTexts()[name] = std::wstring(L"text ") + name;

    handler.ResetMovieIndex();
    // At 5 the latest key that is due is the one at 0, so its text is given although the exact
    // time has passed.
    EXPECT_EQ(handler.GetMovieForTime(5), L"text 0.xml");
    // Both 10 and 20 are due by now. Only the latest counts, and the text of 10 is passed over.
    EXPECT_EQ(handler.GetMovieForTime(25), L"text 20.xml");
    // No key lies between 25 and 30. The text of 20 was already given, so the answer is empty,
    // which means no change.
    EXPECT_EQ(handler.GetMovieForTime(30), L"");

    handler.ResetMovieIndex();
    EXPECT_EQ(handler.GetMovieForTime(0), L"text 0.xml");
    // The text of 0 was given one step before, so it is not given a second time before the key at
    // 10 comes.
    EXPECT_EQ(handler.GetMovieForTime(5), L"");
    EXPECT_EQ(handler.GetMovieForTime(10), L"text 10.xml");

    // The time line already has a key at 0, and the new location is what that key gives from now
    // on.
    handler.SetFirstMovieLocation(L"first");
    // Needed because the key at 0 was already given; without it the time line would stand past it.
    handler.ResetMovieIndex();
    EXPECT_EQ(handler.GetMovieForTime(0), L"first");
}

// An Echoverse loaded without a time line (the bare room) and saved with a
// picture put in opens with that picture; saved bare, it stays bare. The
// new text takes a name no other text or custom file of the folder has.
TEST_F(VisualStreamHandlerTest, ABareRoomSavedWithAPictureOpensWithItAndSavedBareStaysBare)
{
    VisualStreamHandler bare = Handler();
    bare.SetFirstMovieLocation(L"");
    EXPECT_TRUE(bare.GetMovieKeys().keys.empty());
    EXPECT_TRUE(bare.GetMovieTexts().empty());
    WriteWithHandler(bare, folder_.WideFile("bare.sns"));
    const std::vector<PackageEntry> bareEntries = ReadPackage(folder_.WideFile("bare.sns"));
    // Without keys the package still gets its time line entry, an empty MovieKeys element, so a
    // load finds a valid document.
    ASSERT_EQ(bareEntries.size(), 1u);
    EXPECT_EQ(bareEntries[0].data, "<MovieKeys />");

    WriteWholeFile(InVisual("picture.png"), "png");
    // Takes the name scene.xml on disk, and the text below takes scene2.xml in memory. The new
    // text therefore has to look in both places and ends up as scene3.xml.
    WriteWholeFile(InVisual("scene.xml"), "a custom file of that name");
    VisualStreamHandler put = Handler();
    put.GetMovieTexts()[L"scene2.xml"] = L"a text no key names";
    put.SetFirstMovieLocation(L"picture.png");
    WriteWithHandler(put, folder_.WideFile("put.sns"));
    const std::vector<PackageEntry> entries = ReadPackage(folder_.WideFile("put.sns"));
    // Two custom files, the time line and two texts: the text that no key names is saved as well.
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].name, L"visual/picture.png");
    EXPECT_EQ(entries[1].name, L"visual/scene.xml");
    EXPECT_EQ(entries[1].data, "a custom file of that name");
    EXPECT_EQ(entries[2].data, "<MovieKeys><MovieKey><FileName>scene3.xml</FileName><Time>0</Time></MovieKey></MovieKeys>");

    VisualStreamHandler reader = Handler();
    ReadWithHandler(reader, folder_.WideFile("put.sns"));
    reader.ResetMovieIndex();
    // The new key has time 0, so the picture is what the time line gives first after a load.
    EXPECT_EQ(reader.GetMovieForTime(0), L"picture.png");
    EXPECT_EQ(ReadWholeFile(InVisual("picture.png")), "png");
}

namespace {

// Reads the visual entries of the package whose names (inside the folder) are listed into the stage.
void ReadIntoStage(Sonvia::API::IStreamStage& stage, const std::wstring& package, const std::set<std::wstring>& names)
{
    Sonvia::IO::ZipContainer container;
    container.Open(package);
    for (std::wstring name = container.GetNextEntry(); !name.empty(); name = container.GetNextEntry()) {
        // Entries are read in package order, whatever the order of the set. A name that is listed
        // but not in the package is passed over silently, so callers check the outcome.
        if (name.compare(0, 7, L"visual/") == 0 && names.count(name.substr(7)) != 0)
            stage.Read(name.substr(7), container);
    }
}

// The files below the folder, by their names inside it.
std::set<std::string> FilesBelow(const std::string& folder)
{
    std::set<std::string> names;
    std::error_code error;
    // The overloads with an error code end the walk instead of throwing. A folder that cannot be
    // read thus gives fewer names, which a comparison with the expected set shows.
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        // Folders are not listed, so an empty one left behind does not count as a difference.
        if (it->is_regular_file())
            names.insert(fs::relative(it->path(), folder).string());
    }
    return names;
}

// The names beside the visual folder that begin with its own.
std::set<std::string> NamesBeside(const std::string& visual)
{
    std::set<std::string> names;
    const fs::path folder(visual);
    const std::string own = folder.filename().string();
    for (const fs::directory_entry& entry : fs::directory_iterator(folder.parent_path())) {
        const std::string name = entry.path().filename().string();
        // For a folder named visual this finds names such as visual.loading-Ab3dE9, which is how
        // stages are called, and leaves out the folder itself.
        if (name != own && name.compare(0, own.size(), own) == 0)
            names.insert(name);
    }
    return names;
}

}  // namespace

// EveryRun goes by the form of the name alone and suits a start; ThisRun takes only stages this
// process made and has not ended.
constexpr auto EveryRun = VisualStreamHandler::StagesOf::EveryRun;
constexpr auto ThisRun = VisualStreamHandler::StagesOf::ThisRun;

// The stages' folders go by their name at the player's start, also one a
// stage under way is writing to: that stage makes nothing more, while one
// begun afterwards reads and takes the visual folder's place as ever.
TEST_F(VisualStreamHandlerTest, StagesRemovedByNameMakeNothingMoreAndLeaveLaterOnesAlone)
{
    const std::wstring package = folder_.WideFile("p.sns");
    WritePackage(package, {{L"visual/movies.xml", "<MovieKeys><MovieKey><FileName>scene.xml</FileName>"
                                                  "<Time>0</Time></MovieKey></MovieKeys>"},
                           {L"visual/a.png", "a"},
                           {L"visual/sub/b.png", "b"}});
    VisualStreamHandler handler = Handler();
    // One stage has read its time line only, so it has no folder yet; the other has written a file.
    std::unique_ptr<Sonvia::API::IStreamStage> early = handler.NewStage();
    std::unique_ptr<Sonvia::API::IStreamStage> writing = handler.NewStage();
    ReadIntoStage(*early, package, {L"movies.xml"});
    ReadIntoStage(*writing, package, {L"movies.xml", L"a.png"});
    // Only the stage that read a.png has a folder: the time line is kept in memory, and a folder
    // is made with the first file.
    ASSERT_EQ(1u, NamesBeside(Visual()).size());

    // What a run killed in the middle of a load left, and what only looks like it.
    for (const char* left : {"visual.loading-Zz9Aa0/deep", "visual.loading-Qw3rTy-old"})
        fs::create_directories(UserData() + "/" + left);
    // A file some levels down makes sure that leftovers are removed with their contents, not only
    // when empty.
    WriteWholeFile(UserData() + "/visual.loading-Zz9Aa0/deep/x.png", "x");
    WriteWholeFile(UserData() + "/visual.loading-Qw3rTy-old/y.png", "y");
    fs::create_directories(folder_.File("outside"));
    WriteWholeFile(folder_.File("outside/target.txt"), "target");
    // Names that nearly fit. A stage's name has exactly six letters or digits after the dash, then
    // nothing or "-old": notes and Ab3dE have five, ab_c12 holds an underscore, and the other two
    // go on with .bak or -older.
    const std::set<std::string> others = {"visual.loading-notes", "visual.loading-ab_c12", "visual.loading-Ab3dE9.bak",
                                          "visual.loading-Ab3dE", "visual.loading-Ab3dE9-older"};
    for (const std::string& name : others) {
        fs::create_directories(UserData() + "/" + name);
        WriteWholeFile(UserData() + "/" + name + "/keep.txt", "keep");
    }
    WriteWholeFile(UserData() + "/visual.loading-Fi1e00", "a file of the user's");
    // The name fits, but it is a link. Neither the link nor the folder it points to may be
    // touched, and the same goes for the plain file above.
    ASSERT_EQ(symlink(folder_.File("outside").c_str(), (UserData() + "/visual.loading-Lk5Jh4").c_str()), 0);
    std::set<std::string> kept = others;
    kept.insert({"visual.loading-Fi1e00", "visual.loading-Lk5Jh4"});

    // Three folders go: that of the writing stage and the two leftovers. The early stage has none
    // and adds nothing to the count.
    EXPECT_EQ(3, VisualStreamHandler::RemoveStages(Wide(Visual()), Wide(UserData()), EveryRun));
    EXPECT_EQ(kept, NamesBeside(Visual()));
    for (const std::string& name : others)
        EXPECT_EQ("keep", ReadWholeFile(UserData() + "/" + name + "/keep.txt")) << name;
    EXPECT_EQ("a file of the user's", ReadWholeFile(UserData() + "/visual.loading-Fi1e00"));
    EXPECT_EQ("target", ReadWholeFile(folder_.File("outside/target.txt")));

    // Neither stage adds anything any more: no new folder, no file.
    for (Sonvia::API::IStreamStage* stage : {early.get(), writing.get()})
        EXPECT_THROW(ReadIntoStage(*stage, package, {L"sub/b.png"}), Sonvia::Exception);
    // The early stage had no folder to lose, yet it must not make one now either; otherwise a
    // removal at the start could be followed by a new leftover.
    EXPECT_EQ(kept, NamesBeside(Visual()));

    // One begun afterwards reads as ever; the ones before, as they go, touch nothing of it.
    std::unique_ptr<Sonvia::API::IStreamStage> later = handler.NewStage();
    ReadIntoStage(*later, package, {L"movies.xml", L"a.png", L"sub/b.png"});
    // These two end while the later stage's folder stands beside them, so their own cleaning up
    // must not remove it.
    early.reset();
    writing.reset();
    // The one name more is the later stage's folder, still there.
    EXPECT_EQ(kept.size() + 1, NamesBeside(Visual()).size());
    handler.ApplyStage(*later);
    EXPECT_EQ(ReadWholeFile(InVisual("a.png")), "a");
    EXPECT_EQ(ReadWholeFile(InVisual("sub/b.png")), "b");
    EXPECT_EQ(handler.GetMovieKeys().keys.size(), 1u);
    // The stage still exists after it was applied. The names beside the visual folder are compared
    // only once it has ended and taken the rest of its folders along.
    later.reset();
    EXPECT_EQ(kept, NamesBeside(Visual()));

    // Beside a visual folder outside the user data folder nothing is removed.
    fs::create_directories(folder_.File("elsewhere.loading-Ab3dE9"));
    fs::create_directories(folder_.File("elsewhere"));
    // The folder's name fits the form, but the visual folder given lies outside the user data, so
    // the call removes nothing and returns 0.
    EXPECT_EQ(0, VisualStreamHandler::RemoveStages(Wide(folder_.File("elsewhere")), Wide(UserData()), EveryRun));
    EXPECT_TRUE(fs::is_directory(folder_.File("elsewhere.loading-Ab3dE9")));
}

// A close removes this run's stages only: another run of the program may be
// at a load of its own beside the same visual folder, mid-swap too.
TEST_F(VisualStreamHandlerTest, AClosesRemovalTakesThisRunsStagesAndLeavesAnotherRunsAlone)
{
    const std::wstring package = folder_.WideFile("p.sns");
    WritePackage(package, {{L"visual/movies.xml", "<MovieKeys><MovieKey><FileName>scene.xml</FileName>"
                                                  "<Time>0</Time></MovieKey></MovieKeys>"},
                           {L"visual/a.png", "a"},
                           {L"visual/sub/b.png", "b"}});
    VisualStreamHandler handler = Handler();
    std::unique_ptr<Sonvia::API::IStreamStage> writing = handler.NewStage();
    ReadIntoStage(*writing, package, {L"movies.xml", L"a.png"});
    const std::set<std::string> own = NamesBeside(Visual());
    // Makes sure the stage has its folder, or the removal below would have nothing to take.
    ASSERT_EQ(1u, own.size());

    // Both forms a stage's folder can have, the plain one and the "-old" one. EveryRun would
    // remove them, so only the question of whose they are keeps them here.
    const std::set<std::string> theirs = {"visual.loading-Ot4erR", "visual.loading-Ot4erS-old"};
    for (const std::string& name : theirs) {
        fs::create_directories(UserData() + "/" + name);
        WriteWholeFile(UserData() + "/" + name + "/theirs.png", "theirs");
    }

    // Only the folder of the writing stage is counted and removed.
    EXPECT_EQ(1, VisualStreamHandler::RemoveStages(Wide(Visual()), Wide(UserData()), ThisRun));
    EXPECT_EQ(theirs, NamesBeside(Visual()));
    for (const std::string& name : theirs)
        EXPECT_EQ("theirs", ReadWholeFile(UserData() + "/" + name + "/theirs.png")) << name;
    // The stage object is still there, but its removal has ended it for good: it must throw rather
    // than make its folder again.
    EXPECT_THROW(ReadIntoStage(*writing, package, {L"sub/b.png"}), Sonvia::Exception);
    writing.reset();
    EXPECT_EQ(theirs, NamesBeside(Visual()));

    // A stage that ended is no longer this run's: a later close leaves its
    // name alone, whoever has it by then.
    std::unique_ptr<Sonvia::API::IStreamStage> ended = handler.NewStage();
    // Reading a file is what makes the folder. A stage with only a time line would leave no name
    // to use again.
    ReadIntoStage(*ended, package, {L"movies.xml", L"a.png"});
    // Noted while the stage lives, since its end removes the folder and the name could not be
    // learned afterwards.
    const std::set<std::string> withEnded = NamesBeside(Visual());
    ended.reset();
    std::set<std::string> reused = theirs;
    for (const std::string& name : withEnded)
        if (theirs.count(name) == 0) {
            // Another run may happen to get the same name later. The folder made here stands for
            // that one.
            fs::create_directories(UserData() + "/" + name);
            WriteWholeFile(UserData() + "/" + name + "/theirs.png", "theirs");
            reused.insert(name);
        }
    // Exactly one name must have been used again; with none, the checks that follow would pass
    // without testing anything.
    ASSERT_EQ(theirs.size() + 1, reused.size());
    // The ended stage was struck off this run's list, so its old name alone does not get the
    // folder removed.
    EXPECT_EQ(0, VisualStreamHandler::RemoveStages(Wide(Visual()), Wide(UserData()), ThisRun));
    EXPECT_EQ(reused, NamesBeside(Visual()));
}

// A visual folder this user may not change (read-only) cannot give up the
// program's files to a load: the load is refused before anything moves, and
// its stage goes. One that may be changed gives them up whole, and the
// files it had go with the stage however read-only a folder of them is.
TEST_F(VisualStreamHandlerTest, AReadOnlyVisualFolderRefusesALoadAndNothingOfAStageStaysForGood)
{
    const std::wstring package = folder_.WideFile("p.sns");
    WritePackage(package, {{L"visual/a.png", "a"}, {L"visual/sub/b.png", "b"}});
    WriteWholeFile(InVisual("SONVIA.html"), "the program's page");
    WriteWholeFile(InVisual("old.png"), "old");
    fs::create_directories(InVisual("kept"));
    WriteWholeFile(InVisual("kept/c.png"), "c");
    VisualStreamHandler handler = Handler();
    // Does one whole load, from a new stage to its end, and expects it to be applied or refused as
    // told. Reading into the stage succeeds in both cases; only ApplyStage may refuse.
    const auto load = [&](bool applied) {
        std::unique_ptr<Sonvia::API::IStreamStage> stage = handler.NewStage();
        ReadIntoStage(*stage, package, {L"a.png", L"sub/b.png"});
        // Made after the stage, so it would be destroyed before it at the end of the lambda. That
        // is why the stage is reset by hand below, while this object still exists.
        Sonvia::Testing::ModesHold hold;
        std::wstring refused;
        try {
            handler.ApplyStage(*stage);
        } catch (const Sonvia::Exception& error) {
            // Empty means that nothing was thrown, so the text serves as both the outcome and the
            // reason.
            refused = error.GetMessage();
        }
        EXPECT_EQ(applied, refused.empty()) << std::string(refused.begin(), refused.end());
        if (!applied) {
            // "Permission denied" is the system's text for EACCES, so the message names the real
            // cause and not some later failure.
            EXPECT_NE(std::wstring::npos, refused.find(L"could not take its files (Permission denied)"));
        }
        stage.reset();
    };

    // Without write permission no entry can be moved out of this folder. The stage lies beside it
    // in the user data folder and can still be written.
    ASSERT_EQ(0, chmod(Visual().c_str(), 0555));
    load(false);
    ASSERT_EQ(0, chmod(Visual().c_str(), 0755));
    // The whole old content is there and nothing of the package, so the refusal came before the
    // first file moved.
    EXPECT_EQ((std::set<std::string>{"SONVIA.html", "old.png", "kept/c.png"}), FilesBelow(Visual()));
    EXPECT_EQ("the program's page", ReadWholeFile(InVisual("SONVIA.html")));
    EXPECT_TRUE(NamesBeside(Visual()).empty()) << "no stage left";

    // The folder of the files it had is read-only: they go all the same.
    ASSERT_EQ(0, chmod(InVisual("kept").c_str(), 0555));
    load(true);
    // The program's file was carried over, the package's two files came in, and old.png and
    // kept/c.png are gone.
    EXPECT_EQ((std::set<std::string>{"SONVIA.html", "a.png", "sub/b.png"}), FilesBelow(Visual()));
    EXPECT_EQ("the program's page", ReadWholeFile(InVisual("SONVIA.html")));
    // The folder now at this path must have the usual mode, whatever mode it had as a stage.
    EXPECT_EQ(0755u, ModeOf(Visual()));
    EXPECT_TRUE(NamesBeside(Visual()).empty()) << "no stage left";
}

// What an earlier run left of a stage goes however read-only it is; a folder
// of such a name that another user owns stays.
TEST_F(VisualStreamHandlerTest, AStartRemovesItsUsersStagesWhateverTheirModeAndNoOneElses)
{
    const std::string readOnly = UserData() + "/visual.loading-R0nly1";
    fs::create_directories(readOnly + "/deep/deeper");
    WriteWholeFile(readOnly + "/SONVIA.html", "page");
    WriteWholeFile(readOnly + "/deep/deeper/x.png", "x");
    // At none of the three levels can an entry be deleted while the mode is 0555, so it is not
    // enough to change the mode of the top folder.
    for (const std::string& folder : {readOnly + "/deep/deeper", readOnly + "/deep", readOnly})
        ASSERT_EQ(0, chmod(folder.c_str(), 0555));
    const std::string unreadable = UserData() + "/visual.loading-N0read-old";
    fs::create_directories(unreadable);
    WriteWholeFile(unreadable + "/y.png", "y");
    // With mode 0 the folder cannot even be listed, a harder case than read-only. Its name also
    // covers the "-old" form.
    ASSERT_EQ(0, chmod(unreadable.c_str(), 0));
    std::set<std::string> kept;
    // Giving a folder to another user takes root's rights, so this part is set up only then. For
    // other users kept stays empty and just the two removals are checked.
    if (geteuid() == 0) {
        const std::string theirs = UserData() + "/visual.loading-Ot4er9";
        fs::create_directories(theirs);
        WriteWholeFile(theirs + "/theirs.png", "theirs");
        ASSERT_EQ(0, chown(theirs.c_str(), 65534, 65534));
        // Open to all: only whose it is keeps it.
        ASSERT_EQ(0, chmod(theirs.c_str(), 0777));
        kept.insert("visual.loading-Ot4er9");
    }

    {
        // The block ends this object's life right after the removal, before the checks below read
        // the folders.
        Sonvia::Testing::ModesHold hold;
        // Two are removed, the read-only and the unreadable one. The other user's folder, if there
        // is one, is not counted.
        EXPECT_EQ(2, VisualStreamHandler::RemoveStages(Wide(Visual()), Wide(UserData()), EveryRun));
    }
    EXPECT_EQ(kept, NamesBeside(Visual()));
    if (!kept.empty()) {
        EXPECT_EQ("theirs", ReadWholeFile(UserData() + "/visual.loading-Ot4er9/theirs.png"));
    }
}
