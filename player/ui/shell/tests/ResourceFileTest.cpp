// The interface images on disk: the project's drawings, packing them into
// "sonvia.res" and reading them back by position.
#include "FileSystemPath.h"
#include "ResourceFile.h"
#include "ResourceList.h"
#include "images/Canvas.h"
#include "images/InterfaceImages.h"

#include "CoreTestSupport.h"
#include "PackageKeys.h"
#include "ZipContainer.h"
#include "errors/Exception.h"

#include <gtest/gtest.h>

#include <wx/init.h>

#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using Sonvia::UI::ResourceFile;
using Sonvia::UI::ResourceList;
using Sonvia::UI::Images::InterfaceImages;

namespace {

// Every container made here starts from the same default keys, so a file written through one can
// be read through another. Tests take a new one for reading back, which means they see what
// reached the disk and not what the writer still holds.
Sonvia::IO::ZipContainer Container()
{
    return Sonvia::IO::ZipContainer(Sonvia::IO::PackageKeys::Defaults());
}

// Collects the images by the row number that Read passes to its callback, not by the order of the
// calls. The slots start as default images, for which IsOk is false, so a row without a call stays
// empty. Exceptions from Read go through to the caller, and the refusal test depends on that.
std::vector<wxImage> ReadAll(const fs::path& folder)
{
    std::vector<wxImage> images(ResourceList::RowCount);
    Sonvia::IO::ZipContainer container(Sonvia::IO::PackageKeys::Defaults());
    ResourceFile::Read(sonvia::FromPath(folder), container, [&](int row, const wxImage& image) { images[row] = image; });
    return images;
}

// Two invalid images count as different, so an image missing on both sides fails a comparison
// instead of passing it. Size and alpha presence are matched before any memcmp, because the
// lengths are taken from the first image alone.
bool SamePixels(const wxImage& a, const wxImage& b)
{
    if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize() || a.HasAlpha() != b.HasAlpha())
        return false;
    // This is the number of pixels. wxImage keeps three colour bytes per pixel and a separate
    // plane of one alpha byte, so a 34 by 34 image compares 1156 * 3 = 3468 colour bytes and then
    // 1156 alpha bytes.
    const size_t bytes = static_cast<size_t>(a.GetWidth()) * a.GetHeight();
    if (std::memcmp(a.GetData(), b.GetData(), bytes * 3) != 0)
        return false;
    return !a.HasAlpha() || std::memcmp(a.GetAlpha(), b.GetAlpha(), bytes) == 0;
}

// A folder holding a copy of the loose images the build drew.
class LooseImages : public ::testing::Test {
protected:
    // Each test works on its own copy, so packing with deletion never touches the build's images.
    // copy_file throws when a listed image was not built, which fails the test before its body
    // runs.
    void SetUp() override
    {
        for (const auto& row : ResourceList::Rows())
            fs::copy_file(fs::path(SONVIA_TEST_IMAGES) / sonvia::ToPath(row.name), Folder() / sonvia::ToPath(row.name));
    }
    fs::path Folder() const { return temp.Path(); }
    fs::path Resource() const { return Folder() / "sonvia.res"; }

    Sonvia::Testing::TemporaryFolder temp;
};

TEST(InterfaceImages, EveryRowHasAnOriginalDrawingWithTheSizesThePanelsRelyOn)
{
    std::map<std::wstring, wxSize> sizes;
    for (const auto& row : ResourceList::Rows()) {
        const wxImage image = InterfaceImages::Draw(row.name);
        ASSERT_TRUE(image.IsOk()) << sonvia::PathBytes(row.name);
        sizes[row.name] = image.GetSize();
    }
    // Indexing the map with a name no row has gives a zero size, so a dropped row shows up here as
    // 0 against 50.
    EXPECT_EQ(50, sizes[L"top_nav_bar.png"].y) << "the task bar is as tall as its tile";
    EXPECT_EQ(wxSize(2, 16), sizes[L"empty_2x16.png"]);
    EXPECT_EQ(wxSize(80, 10), sizes[L"volume_line.png"]);
    EXPECT_EQ(10, sizes[L"volume_slider.png"].x);
    EXPECT_GT(sizes[L"track_line.png"].x, sizes[L"track_slider.png"].x);
    for (const wchar_t* icon : {L"volume_1.png", L"volume_2.png", L"volume_3.png", L"volume_4.png"})
        EXPECT_EQ(wxSize(22, 20), sizes[icon]);
    for (int frame = 2; frame <= 8; ++frame)
        EXPECT_EQ(sizes[L"spin-small_1.png"], sizes[L"spin-small_" + std::to_wstring(frame) + L".png"]);
    // A variant has the size of the picture it varies.
    for (const auto& [name, size] : sizes) {
        for (const std::wstring suffix : {L"_p.png", L"_d.png", L"_r.png", L"_dp.png"}) {
            // The strict comparison rules out a name that is nothing but the suffix. A name fits
            // one suffix at most: "x_dp.png" does not end in "_p.png", because the character
            // before its "p" is a "d", so its base is "x.png" and not "x_d.png".
            if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
                const std::wstring base = name.substr(0, name.size() - suffix.size()) + L".png";
                // The lookup goes through count because indexing would insert the missing base
                // into the map being walked and compare against a zero size. A name whose base is
                // no row is passed over.
                if (sizes.count(base) != 0) {
                    EXPECT_EQ(sizes[base], size) << sonvia::PathBytes(name);
                }
            }
        }
    }
    const wxImage empty = InterfaceImages::Draw(L"empty_2x16.png");
    for (int y = 0; y < 16; ++y)
        EXPECT_EQ(0, empty.GetAlpha(0, y));
    EXPECT_FALSE(InterfaceImages::Draw(L"no_such_picture.png").IsOk());
}

TEST(Canvas, ShapesAreAntialiasedAndHolesStayOpen)
{
    Sonvia::UI::Images::Canvas canvas(20, 20);
    // The centre lies at y 10. Pixel row 2 covers distances 7 to 8 from it, so an edge at 7.5 cuts
    // through that pixel and its alpha falls between 0 and 255. Row 4 covers distances 5 to 6,
    // well inside the band, and must be opaque.
    canvas.Fill(Sonvia::UI::Images::Ring(10, 10, 7.5, 4), Sonvia::UI::Images::Paint::Solid({255, 0, 0, 255}));
    EXPECT_EQ(0, canvas.PixelAt(10, 10).a) << "the hole";
    EXPECT_EQ(255, canvas.PixelAt(10, 4).a) << "the ring";
    EXPECT_EQ(0, canvas.PixelAt(0, 0).a) << "outside";
    const int edge = canvas.PixelAt(10, 2).a;
    EXPECT_GT(edge, 0);
    EXPECT_LT(edge, 255) << "a partly covered pixel";
}

TEST_F(LooseImages, PackingWritesOneEntryPerRowInOrderNamedLikeTheRow)
{
    auto container = Container();
    ResourceFile::Pack(sonvia::FromPath(Folder()), sonvia::FromPath(Resource()), container, false);
    ASSERT_TRUE(fs::exists(Resource()));
    EXPECT_TRUE(fs::exists(Folder() / "play.png")) << "kept when not asked to delete";

    auto reader = Container();
    reader.Open(sonvia::FromPath(Resource()));
    for (const auto& row : ResourceList::Rows())
        EXPECT_EQ(row.name, reader.GetNextEntry());
    // An empty name marks the end of the entries, so this also proves that nothing was written
    // after the last row.
    EXPECT_EQ(L"", reader.GetNextEntry());
}

TEST_F(LooseImages, TheResourceFileAndTheLooseFilesGiveTheSameImages)
{
    // The loose images have to be read first, since the packing below deletes them.
    const std::vector<wxImage> loose = ReadAll(Folder());
    auto container = Container();
    ResourceFile::Pack(sonvia::FromPath(Folder()), sonvia::FromPath(Resource()), container, true);
    for (const auto& row : ResourceList::Rows())
        EXPECT_FALSE(fs::exists(Folder() / sonvia::ToPath(row.name))) << "packed files go once the file is saved";
    const std::vector<wxImage> packed = ReadAll(Folder());
    for (int row = 0; row < ResourceList::RowCount; ++row)
        EXPECT_TRUE(SamePixels(loose[row], packed[row])) << sonvia::PathBytes(ResourceList::Rows()[row].name);
    // Index 38 is row 39 counted from one. Comparing the two sources with each other would not
    // notice an order that is wrong in both, so one position is tied to a known drawing.
    EXPECT_TRUE(SamePixels(loose[38], InterfaceImages::Draw(L"play.png"))) << "row 39 is the play button";
}

TEST_F(LooseImages, EntriesAreReadByPositionWhateverTheirNames)
{
    // Rows 39 and 42 ("play.png", "pause.png") swapped in the file.
    auto writer = Container();
    writer.Create(sonvia::FromPath(Resource()));
    const auto& rows = ResourceList::Rows();
    for (int row = 0; row < ResourceList::RowCount; ++row) {
        // Position 38 receives the name and bytes of row 41 and position 41 those of row 38; every
        // other position keeps its own. Name and content move together, so only the position
        // disagrees with the list.
        const int source = row == 38 ? 41 : row == 41 ? 38 : row;
        std::ifstream in(Folder() / sonvia::ToPath(rows[source].name), std::ios::binary);
        // The extra parentheses around the first argument keep this from being parsed as a
        // function declaration.
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        writer.PutNextEntry(rows[source].name)->WriteAll(bytes.data(), bytes.size());
    }
    writer.Save();
    Sonvia::Testing::LogCapture log;

    const std::vector<wxImage> images = ReadAll(Folder());
    EXPECT_TRUE(SamePixels(InterfaceImages::Draw(L"pause.png"), images[38]));
    EXPECT_TRUE(SamePixels(InterfaceImages::Draw(L"play.png"), images[41]));
    // One error for each of the two moved entries. The count is asserted because the next line
    // indexes the list.
    ASSERT_EQ(2u, log.Errors().size());
    EXPECT_NE(std::wstring::npos, log.Errors()[0].find(L"is named \"pause.png\"; it is read as \"play.png\""));
}

TEST_F(LooseImages, AMissingFileRefusesPackingAndTouchesNothing)
{
    fs::remove(Folder() / "grab.png");
    auto container = Container();
    try {
        // Deletion is asked for on purpose: if files were removed before the whole list had been
        // checked, play.png would be gone below.
        ResourceFile::Pack(sonvia::FromPath(Folder()), sonvia::FromPath(Resource()), container, true);
        FAIL() << "packing went on without grab.png";
    } catch (const Sonvia::Exception& error) {
        EXPECT_NE(std::wstring::npos, error.GetMessage().find(L"grab.png"));
    }
    EXPECT_FALSE(fs::exists(Resource()));
    EXPECT_TRUE(fs::exists(Folder() / "play.png"));
}

TEST_F(LooseImages, PackingReplacesAnExistingResourceFile)
{
    std::ofstream(Resource(), std::ios::binary) << "an older file";
    auto container = Container();
    ResourceFile::Pack(sonvia::FromPath(Folder()), sonvia::FromPath(Resource()), container, false);
    auto reader = Container();
    reader.Open(sonvia::FromPath(Resource()));
    EXPECT_EQ(L"app_bottom_bar.png", reader.GetNextEntry());
}

TEST(ResourceFile, AResourceFileTheContainerRefusesStopsTheLoadNamingItAndWhy)
{
    struct Case {
        const char* what;
        std::function<void(const fs::path& file)> make;
        std::wstring why;
    };
    const Case cases[] = {
        {"version word 7, then a salt and one block",
         [](const fs::path& file) {
             // The length is given explicitly because a string built from the literal alone would
             // end at its first zero byte.
             std::ofstream(file, std::ios::binary) << std::string("\0\0\0\7", 4) << std::string(32, 'x');
         },
         L"its first bytes are not those of a package"},
        {"version word 2, then cipher text that is not whole blocks",
         [](const fs::path& file) {
             std::ofstream(file, std::ios::binary) << std::string("\0\0\0\2", 4) << std::string(37, 'x');
         },
         L"it is damaged (its cipher text is not whole blocks)"},
        {"empty", [](const fs::path& file) { std::ofstream{file}; }, L"it is empty"},
        {"a folder", [](const fs::path& file) { fs::create_directory(file); }, L"it is a folder"},
        {"a FIFO", [](const fs::path& file) { mkfifo(file.c_str(), 0600); }, L"it is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sonvia::Testing::TemporaryFolder folder;
        const fs::path file = folder.Path() / "sonvia.res";
        c.make(file);
        try {
            // Opening a FIFO for reading normally blocks until a writer appears, so in that case
            // the kind of file has to be found out before the open, or this call would hang.
            ReadAll(folder.Path());
            // ADD_FAILURE, unlike FAIL, does not leave the function, so the remaining cases still
            // run.
            ADD_FAILURE() << "read a damaged file";
        } catch (const Sonvia::Exception& error) {
            EXPECT_EQ(L"The interface images " + sonvia::FromPath(file) + L" cannot be read: " + c.why + L".",
                      error.GetMessage());
        } catch (const std::exception&) {
            ADD_FAILURE() << "an error start-up reports without saying what is wrong";
        }
    }
}

// A folder with no images at all is not an error, in contrast to a "sonvia.res" that exists but is
// empty, which throws.
TEST(ResourceFile, WithNeitherFileNorLooseImagesEveryImageIsEmpty)
{
    Sonvia::Testing::TemporaryFolder folder;
    for (const wxImage& image : ReadAll(folder.Path()))
        EXPECT_FALSE(image.IsOk());
}

TEST(ResourceFile, AShortFileLeavesTheLaterRowsEmpty)
{
    Sonvia::Testing::TemporaryFolder folder;
    auto writer = Container();
    writer.Create(sonvia::FromPath(folder.Path() / "sonvia.res"));
    // The file holds a single valid entry, for row 0. Running out of entries ends the load without
    // an exception, and the later rows keep their default images.
    const std::vector<unsigned char> png = ResourceFile::EncodePng(InterfaceImages::Draw(L"app_bottom_bar.png"));
    writer.PutNextEntry(L"app_bottom_bar.png")->WriteAll(png.data(), png.size());
    writer.Save();
    const std::vector<wxImage> images = ReadAll(folder.Path());
    EXPECT_TRUE(images[0].IsOk());
    EXPECT_FALSE(images[1].IsOk());
    EXPECT_FALSE(images[166].IsOk());
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Lives until main returns, so the toolkit stays initialised for the whole run and is shut
    // down after the result has been computed.
    wxInitializer toolkit;
    return RUN_ALL_TESTS();
}
