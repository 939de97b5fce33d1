/*
 * Writes packages through ThumbnailStreamHandler and reads them back, with a real window as the
 * picture's source. PaintedFrame gives that window one known colour, so the pixels of the decoded
 * image can be predicted, and the harness functions do the package work in a temporary folder. A
 * custom main starts wxWidgets before the tests run, because a frame can't be created without it;
 * an X11 display is needed.
 */
#include "HandlerHarness.h"
#include "TempFolder.h"
#include "ThumbnailStreamHandler.h"

#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>
#include <wx/wx.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

using Sonvia::IO::ThumbnailStreamHandler;

namespace {

// A frame whose panel paints itself in one colour.
class PaintedFrame {
public:
    explicit PaintedFrame(const wxColour& colour)
        : frame_(new wxFrame(nullptr, wxID_ANY, "scene", wxDefaultPosition, wxSize(320, 240)))
    {
        panel_ = new wxPanel(frame_);
        // The handler captures this, so the object has to stay at one address while the panel can
        // be painted.
        panel_->Bind(wxEVT_PAINT, [this, colour](wxPaintEvent&) {
            wxPaintDC dc(panel_);
            dc.SetBackground(wxBrush(colour));
            dc.Clear();
            ++paints_;
        });
        frame_->Show();
        // Shown and painted once: the condition, not a time, ends the wait.
        wxStopWatch watch;
        // Visibility alone isn't enough, since a shown panel may not have its colour yet. After
        // ten seconds the wait ends without failing, and the checks in the test decide.
        while ((!panel_->IsShownOnScreen() || paints_ == 0) && watch.Time() < 10000) {
            wxYield();
            wxMilliSleep(5);
        }
    }
    // Destroy only queues a top-level window for deletion; the yield lets the event loop get to it
    // while this object still exists.
    ~PaintedFrame() { frame_->Destroy(); wxYield(); }

    wxWindow* Window() const { return panel_; }

private:
    wxFrame* frame_;
    wxPanel* panel_ = nullptr;
    int paints_ = 0;
};

bool Near(int a, int b)
{
    // JPEG is lossy, so a channel may drift by 6 either way: for 200, the values 194 to 206 pass.
    return std::abs(a - b) <= 6;
}

}  // namespace

TEST(ThumbnailStreamHandlerTest, AWindowOfOneColourGivesASquareJpegOfIt)
{
    TempFolder folder;
    PaintedFrame frame(wxColour(200, 40, 90));
    ThumbnailStreamHandler handler;
    handler.SetSourceWindow(frame.Window());
    std::vector<bool> options;
    handler.SetShowOptions([&options](bool show) { options.push_back(show); });
    WriteWithHandler(handler, folder.WideFile("p.sns"));
    // Compared before the read, so these are the calls made while writing: false first, then true.
    EXPECT_EQ(options, (std::vector<bool>{false, true}));

    const std::vector<PackageEntry> entries = ReadPackage(folder.WideFile("p.sns"));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, L"thumbnail.jpg");
    EXPECT_EQ(entries[0].data.substr(0, 3), "\xff\xd8\xff");

    const std::vector<void*> results = ReadWithHandler(handler, folder.WideFile("p.sns"));
    ASSERT_EQ(results.size(), 1u);
    std::unique_ptr<wxImage> image(static_cast<wxImage*>(results[0]));
    ASSERT_TRUE(image->IsOk());
    EXPECT_EQ(image->GetWidth(), 128);
    EXPECT_EQ(image->GetHeight(), 128);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{64, 64}, std::pair{127, 127}}) {
        EXPECT_TRUE(Near(image->GetRed(x, y), 200) && Near(image->GetGreen(x, y), 40) && Near(image->GetBlue(x, y), 90))
            << x << "," << y << ": " << int(image->GetRed(x, y)) << " " << int(image->GetGreen(x, y)) << " "
            << int(image->GetBlue(x, y));
    }
}

TEST(ThumbnailStreamHandlerTest, NoImageNoEntryAndADamagedEntryReadsInvalid)
{
    TempFolder folder;
    ThumbnailStreamHandler handler;
    WriteWithHandler(handler, folder.WideFile("none.sns"));  // no window
    EXPECT_FALSE(FileExists(folder.File("none.sns")));

    // The entry starts with the same three bytes as a real thumbnail, so looking at the start
    // alone would accept it.
    WritePackage(folder.WideFile("bad.sns"), {{L"thumbnail.jpg", "\xff\xd8\xff not a picture"}});
    const std::vector<void*> results = ReadWithHandler(handler, folder.WideFile("bad.sns"));
    ASSERT_EQ(results.size(), 1u);
    std::unique_ptr<wxImage> image(static_cast<wxImage*>(results[0]));
    EXPECT_FALSE(image->IsOk());
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // A home of its own, so nothing the toolkit writes is shared with other runs.
    char pattern[] = "/tmp/sonvia-thumbnail-gui-XXXXXX";
    const std::string home = mkdtemp(pattern);
    // Set before wxEntryStart, because GTK reads its environment when it is initialised there.
    setenv("HOME", home.c_str(), 1);
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
        const std::string path = home + "/" + variable;
        std::filesystem::create_directories(path);
        setenv(variable, path.c_str(), 1);
    }
    setenv("GDK_BACKEND", "x11", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv))
        return 1;
    wxTheApp->CallOnInit();
    wxSetAssertHandler([](const wxString& file, int line, const wxString&, const wxString& condition,
                          const wxString& message) {
        ADD_FAILURE() << "wx assert " << file << ":" << line << " " << condition << " " << message;
    });
    const int result = RUN_ALL_TESTS();
    wxEntryCleanup();
    std::error_code ignored;
    // Comes after the toolkit's cleanup; with the error code, a failed removal neither throws nor
    // changes the test result.
    std::filesystem::remove_all(home, ignored);
    return result;
}
