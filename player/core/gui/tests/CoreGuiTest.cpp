// Info records with their picture copies, the status picture file and the
// window helpers, with the toolkit running under Xvfb.
#include "FileSystemPath.h"
#include "InfoObject.h"
#include "InfoProvider.h"
#include "StatusImageWriter.h"
#include "WindowHelpers.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <filesystem>
#include <string>

namespace {

using Sonvia::Helpers::InfoObject;

wxBitmap Solid(int width, int height, const wxColour& colour)
{
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), colour.Red(), colour.Green(), colour.Blue());
    return wxBitmap(image);
}

wxColour PixelOf(const wxBitmap& bitmap, int x, int y)
{
    const wxImage image = bitmap.ConvertToImage();
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

TEST(InfoObject, NewRecordsAreEmptyWithTheirDefaults)
{
    Sonvia::Helpers::InfoProvider provider;
    Sonvia::API::IPlugin* info = provider.CreateInfo(24);
    ASSERT_NE(nullptr, info);
    EXPECT_STREQ("", info->GetName());
    EXPECT_STREQ("", info->GetDescription());
    EXPECT_STREQ("", info->GetFurtherText());
    EXPECT_EQ(0, info->GetFirstNumber());
    EXPECT_EQ(-1, info->GetSecondNumber());
    EXPECT_EQ(0, info->GetFurtherNumber());
    EXPECT_EQ(nullptr, info->GetImage1());
    EXPECT_EQ(nullptr, info->GetImage2());
    EXPECT_EQ(nullptr, info->GetImage3());
    EXPECT_EQ(24, dynamic_cast<InfoObject*>(info)->GetKind());
    EXPECT_EQ(info, info->QueryInterface(Sonvia::API::IID_IInfo));

    const std::string longName(300, 'n');
    EXPECT_EQ(std::string(255, 'n'), info->SetName(longName.c_str()));
    EXPECT_STREQ("1.2", info->SetFurtherText("1.2"));
    provider.DestroyInfo(info);
    provider.DestroyInfo(nullptr);
}

TEST(InfoObject, PicturesAreCopiedWhenHandedIn)
{
    InfoObject info(16);
    auto* source = new wxBitmap(Solid(8, 6, *wxRED));
    info.SetImage1(source);
    EXPECT_EQ(source, info.GetImage1());
    {
        wxMemoryDC dc(*source);
        dc.SetBackground(*wxBLUE_BRUSH);
        dc.Clear();
    }
    EXPECT_EQ(*wxBLUE, PixelOf(*source, 1, 1));
    EXPECT_EQ(*wxRED, PixelOf(info.GetOwnImage(0), 1, 1)) << "the record keeps the picture it was given";
    delete source;
    EXPECT_EQ(8, info.GetOwnImage(0).GetWidth());

    info.SetImage1(nullptr);
    EXPECT_EQ(nullptr, info.GetImage1());
    EXPECT_FALSE(info.GetOwnImage(0).IsOk());
}

TEST(StatusImage, TheFirstPictureIsWrittenAsPng)
{
    char pattern[] = "/tmp/sonvia-core-gui-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    const std::filesystem::path folder = pattern;
    const std::wstring file = sonvia::FromPath(folder / "flashStatus");

    InfoObject empty(16);
    EXPECT_FALSE(Sonvia::Helpers::WriteStatusImage(&empty, file));
    EXPECT_FALSE(Sonvia::Helpers::WriteStatusImage(nullptr, file));

    wxBitmap green = Solid(12, 10, *wxGREEN);
    InfoObject info(16);
    info.SetImage1(&green);
    ASSERT_TRUE(Sonvia::Helpers::WriteStatusImage(&info, file));
    wxImage written;
    ASSERT_TRUE(written.LoadFile(wxString(file), wxBITMAP_TYPE_PNG));
    EXPECT_EQ(12, written.GetWidth());
    EXPECT_EQ(10, written.GetHeight());
    std::filesystem::remove_all(folder);
}

TEST(WindowHelpers, LabelsShortenOnlyWhenTheyDoNotFit)
{
    wxBitmap canvas(400, 40);
    wxMemoryDC dc(canvas);
    dc.SetFont(*wxNORMAL_FONT);
    const wxString label = "A rather long label for a narrow place";
    const int width = dc.GetTextExtent(label).GetWidth();
    EXPECT_FALSE(Sonvia::Helpers::DrawEllipsizedLabel(dc, wxRect(0, 0, width + 10, 20), label, wxALIGN_LEFT));
    EXPECT_TRUE(Sonvia::Helpers::DrawEllipsizedLabel(dc, wxRect(0, 0, width / 2, 20), label, wxALIGN_LEFT));
    EXPECT_FALSE(Sonvia::Helpers::DrawEllipsizedLabel(dc, wxRect(0, 0, 1, 20), label, wxALIGN_LEFT))
        << "not even the first character fits";
    EXPECT_FALSE(Sonvia::Helpers::DrawEllipsizedLabel(dc, wxRect(0, 0, 50, 20), "", wxALIGN_LEFT));
}

TEST(WindowHelpers, StyleBitsAndFontSize)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "helpers");
    Sonvia::Helpers::SetWindowStyleBit(frame, wxSTAY_ON_TOP, true);
    EXPECT_TRUE(frame->HasFlag(wxSTAY_ON_TOP));
    Sonvia::Helpers::SetWindowStyleBit(frame, wxSTAY_ON_TOP, false);
    EXPECT_FALSE(frame->HasFlag(wxSTAY_ON_TOP));
    Sonvia::Helpers::SetWindowStyleBit(nullptr, wxSTAY_ON_TOP, true);
    Sonvia::Helpers::SetFontPointSize(frame, 17);
    EXPECT_EQ(17, frame->GetFont().GetPointSize());
    EXPECT_EQ(frame, Sonvia::Helpers::WindowFromNativeControl(frame, nullptr));
    Sonvia::Helpers::BeforeShowModal();
    Sonvia::Helpers::DestroyNativeControlWindows();
    frame->Destroy();
}

}  // namespace

class CoreGuiTestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

wxIMPLEMENT_APP_NO_MAIN(CoreGuiTestApp);

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // A home of its own, so nothing the toolkit writes is shared with other runs.
    char pattern[] = "/tmp/sonvia-core-gui-home-XXXXXX";
    const std::string home = ::mkdtemp(pattern);
    ::setenv("HOME", home.c_str(), 1);
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
        const std::string folder = home + "/" + variable;
        ::mkdir(folder.c_str(), 0700);
        ::setenv(variable, folder.c_str(), 1);
    }
    ::setenv("GDK_BACKEND", "x11", 1);
    ::setenv("NO_AT_BRIDGE", "1", 1);
    int result = 1;
    if (wxEntryStart(argc, argv) && wxTheApp != nullptr && wxTheApp->CallOnInit()) {
        wxInitAllImageHandlers();
        result = RUN_ALL_TESTS();
        wxTheApp->OnExit();
    } else {
        std::fprintf(stderr, "the toolkit did not start (no display?)\n");
    }
    wxEntryCleanup();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return result;
}
