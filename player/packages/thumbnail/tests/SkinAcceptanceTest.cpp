// The Echoverse manager end to end, with the main window's four handlers (the
// thumbnail drawn from a shown window under Xvfb): room and recorded motion
// from the real engine service saved into a package, changed, and brought
// back by loading it; the library row carries the package's thumbnail.
#include "FileSystemPath.h"
#include "SkinManagerTestSupport.h"
#include "ThumbnailStreamHandler.h"

#include "Library.h"
#include "LibrarySession.h"
#include "engine/Engine.h"

#include "core/CoreImp.h"
#include "helpers/Guid.h"
#include "helpers/Utf8Text.h"
#include "services/PathManager.h"

#include "SonviaAPI.h"

#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>
#include <wx/wx.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace fs = std::filesystem;

namespace Sonvia::Testing {
namespace {

// A frame whose panel paints itself in one colour: the scene to draw.
class PaintedFrame {
public:
    // Runs the event loop until the panel is on screen and has painted at least once, because the
    // handler's Render gives an empty image for a window that is not shown. It stops waiting after
    // 10 s without reporting a failure itself; the test's later checks would show it.
    PaintedFrame() : mFrame(new wxFrame(nullptr, wxID_ANY, "scene", wxDefaultPosition, wxSize(320, 240)))
    {
        mPanel = new wxPanel(mFrame);
        mPanel->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(mPanel);
            dc.SetBackground(wxBrush(wxColour(30, 120, 200)));
            dc.Clear();
            ++mPaints;
        });
        mFrame->Show();
        wxStopWatch watch;
        while ((!mPanel->IsShownOnScreen() || mPaints == 0) && watch.Time() < 10000) {
            wxYield();
            wxMilliSleep(5);
        }
    }
    ~PaintedFrame()
    {
        // Destroy defers the deletion of a top-level window, so the yield handles pending events
        // while the members used by the paint handler still exist.
        mFrame->Destroy();
        wxYield();
    }
    wxWindow* Window() const { return mPanel; }

private:
    wxFrame* mFrame;
    wxPanel* mPanel = nullptr;
    int mPaints = 0;
};

// The count starts at 0, so that is the answer if the service leaves it untouched.
int RotationSamples()
{
    int count = 0;
    SNV_GetListenerRotationDataSize(&count);
    return count;
}

// True once the condition holds, within 20 s.
bool WaitFor(const std::function<bool()>& condition)
{
    // The steady clock keeps the limit independent of changes to the system time. The condition
    // runs again about every 2 ms, so it may also drive the work it waits for, as the rotation
    // loop in the test does.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Puts a recorder in place of the handler's default route to the active visualizer, so each hide
// (false) and show (true) lands in options in call order.
class SkinAcceptanceTest : public SkinManagerTest {
protected:
    SkinAcceptanceTest()
    {
        thumbnail.SetShowOptions([this](bool show) { options.push_back(show); });
        realThumbnailHandler = &thumbnail;
    }

    IO::ThumbnailStreamHandler thumbnail;
    std::vector<bool> options;
};

// Saves a recorded state, checks the package's entry order, moves the engine to a different state,
// then loads the package and compares the engine and the library row with what was saved. Each
// stage uses values kept by the one before.
TEST_F(SkinAcceptanceTest, SavedRoomAndMotionComeBackWithTheirPackage)
{
    PaintedFrame scene;
    // The handler keeps a bare pointer to the panel, so the scene has to live through the save.
    thumbnail.SetSourceWindow(scene.Window());
    Services::Engine& engine = *CoreImp::Get().GetEngine();
    SkinEventLog events(*skins);
    const fs::path visual = Helpers::ToUtf8(CoreImp::Get().GetPathManager()->GetVisualFolder());
    WriteWholeFile(visual / "picture.png", "png");

    // The room, and listener rotation recorded while a song plays.
    const fs::path song = home.Root() / "song.wav";
    WriteWav(song, 2, 30.0);
    engine.LoadFile(sonvia::FromPath(song));
    engine.SetRoomEnvironment(3);
    engine.SetRoomIntensity(3);
    ASSERT_TRUE(engine.ExecuteCommand(L"RecordMode", {L"0", L"1"}));
    engine.SetRecordEnable(0, true);
    float degrees = 0.0f;
    ASSERT_TRUE(WaitFor([&] {
        // Every poll turns the listener 3 degrees further, so the recording gets changing values
        // until it holds more than 8 samples.
        degrees += 3.0f;
        engine.RotateListener(degrees);
        return RotationSamples() > 8;
    }));
    engine.SetRecordEnable(0, false);
    const float* data = nullptr;
    int count = 0;
    engine.GetListenerRotationData(&data, &count);
    ASSERT_GT(count, 8);
    // A copy, because data is fetched again after the load and the recorded values are needed for
    // comparison then.
    const std::vector<float> recorded(data, data + count);

    Guid guid;
    guid.Generate();
    const std::wstring uuid = guid.GetText();
    skins->GetCurrentManifest()->properties[L"name"] = L"Turning";
    skins->GetCurrentManifest()->properties[L"uuid"] = uuid;
    std::wstring path = L"x";
    ASSERT_EQ(Skins("x.sns"), skins->SaveSkin(path, false));
    // Exactly one hide followed by one show also proves that Render got past its early returns
    // once.
    EXPECT_EQ((std::vector<bool>{false, true}), options) << "the scene's options are hidden while it is drawn";

    const std::vector<PackageEntry> entries = ReadPackage(path);
    // Four is the least that can pass: the manifest, two motion entries and the thumbnail.
    ASSERT_GE(entries.size(), 4u);
    EXPECT_EQ(L"manifest.xml", entries.front().name);
    // Starts behind the manifest and steps over the motion entries; with two of them, at indexes 1
    // and 2, it stops at 3, where the thumbnail must be.
    size_t at = 1;
    while (at < entries.size() && entries[at].name.rfind(L"motion/", 0) == 0)
        ++at;
    EXPECT_GE(at, 3u) << "the listener's rotation and translation at least";
    ASSERT_LT(at, entries.size());
    EXPECT_EQ(L"thumbnail.jpg", entries[at].name);
    // These three bytes open a JPEG stream.
    EXPECT_EQ("\xff\xd8\xff", entries[at].data.substr(0, 3));
    const std::string thumbnailBytes = entries[at].data;
    // Whatever follows the thumbnail must be under visual/; rfind with position 0 returns 0 only
    // for names that begin with the prefix.
    for (++at; at < entries.size(); ++at)
        EXPECT_EQ(0u, entries[at].name.rfind(L"visual/", 0)) << entries[at].name;

    // Another room, no motion.
    engine.Stop();
    // Both values differ from the saved 3 and 3, so a load that restored nothing would fail the
    // checks below.
    engine.SetRoomEnvironment(1);
    engine.SetRoomIntensity(2);
    engine.ResetMotion();
    ASSERT_TRUE(WaitFor([] { return RotationSamples() <= 1; }));
    EXPECT_EQ(1, engine.GetRoomEnvironment());

    // Drops the events logged so far, so the comparison sees only those of the load.
    events.Clear();
    ASSERT_TRUE(skins->LoadSkin(path, false, false));
    EXPECT_EQ((std::vector<std::wstring>{L"PreLoad:|" + path + L"|-", L"Loaded:Turning|" + path + L"|manifest"}),
              events.Entries());
    EXPECT_EQ(3, engine.GetRoomEnvironment());
    EXPECT_EQ(3, engine.GetRoomIntensity());
    // Here count is still the recorded length; the next call overwrites both it and data, so this
    // wait has to come first.
    ASSERT_TRUE(WaitFor([&] { return RotationSamples() == count; }));
    engine.GetListenerRotationData(&data, &count);
    EXPECT_EQ(recorded, std::vector<float>(data, data + count));

    EXPECT_EQ("Turning", SkinColumn(path, "NAME"));
    EXPECT_EQ(Helpers::ToUtf8(uuid), SkinColumn(path, "UUID"));
    // The row must hold the very bytes of the package entry, not a picture encoded again.
    EXPECT_EQ(thumbnailBytes, SkinColumn(path, "THUMBNAIL"));
    ASSERT_TRUE(skins->LoadSkin(path, false, false));
    EXPECT_EQ(1, CountSkinRows()) << "a second load adds no row";
    engine.LoadFile(L"");
}

}  // namespace
}  // namespace Sonvia::Testing

// The environment is set before wxEntryStart because the toolkit reads it while starting up, and
// the application object is installed before that so the start uses it. mkdtemp fills in the
// pattern in place, which is why it is a writable array.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // A home of its own for the toolkit; each test points the XDG folders at its own.
    char pattern[] = "/tmp/sonvia-skin-gui-XXXXXX";
    const std::string home = mkdtemp(pattern);
    setenv("HOME", home.c_str(), 1);
    const std::string runtime = home + "/runtime";
    std::filesystem::create_directories(runtime);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("GDK_BACKEND", "x11", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv))
        return 1;
    wxTheApp->CallOnInit();
    // Turns a toolkit assertion into a test failure, so the run goes on instead of waiting at a
    // dialog.
    wxSetAssertHandler([](const wxString& file, int line, const wxString&, const wxString& condition,
                          const wxString& message) {
        ADD_FAILURE() << "wx assert " << file << ":" << line << " " << condition << " " << message;
    });
    const int result = RUN_ALL_TESTS();
    wxEntryCleanup();
    std::error_code ignored;
    // With an error code the removal does not throw, so leftover files cannot change the test
    // result.
    std::filesystem::remove_all(home, ignored);
    return result;
}
