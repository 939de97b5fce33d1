// The installer program's window under Xvfb: a user answers yes, presses
// Continue, and the run ends with the verified add-on.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/image.h>
#include <wx/radiobut.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>

#include "InstallerApp.h"
#include "InstallerFrame.h"
#include "InstallerProgram.h"
#include "LocalHttpServer.h"
#include "PaneFixture.h"

namespace sonvia::installer::test {
namespace {

namespace fs = std::filesystem;

std::string gHome;

// What the walk through the window came to.
struct WalkOutcome {
    std::string problem;
    bool screenshot = false;
};

// Clicks through the pane as a user would, one step per tick, each step
// waiting for the effect of the one before. It goes with the window.
class PaneWalker : public wxEvtHandler {
public:
    PaneWalker(InstallerApp& app, std::string screenshot, WalkOutcome& outcome)
        : mApp(app), mScreenshot(std::move(screenshot)), mOutcome(outcome)
    {
        mTimer.SetOwner(this);
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
        mApp.Frame()->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& event) {
            event.Skip();
            if (mStep != Step::Continued && mOutcome.problem.empty())
                mOutcome.problem = "the window closed before Continue";
            mTimer.Stop();
            wxTheApp->ScheduleForDestruction(this);
        });
        mTimer.Start(kTickMs);
    }

private:
    static constexpr int kTickMs = 50;
    static constexpr int kPatienceTicks = 60 * 1000 / kTickMs;
    static constexpr int kReclickTicks = 40;
    enum class Step { Shown, ChoseNo, ChoseYes, Drawn, Continued };

    void Tick()
    {
        if (mBusy)
            return; // the simulator may run a nested loop
        mBusy = true;
        Advance();
        mBusy = false;
    }

    void Advance()
    {
        InstallerFrame* frame = mApp.Frame();
        if (!frame)
            return;
        if (++mTicks > kPatienceTicks) {
            mOutcome.problem = "stuck at step " + std::to_string(static_cast<int>(mStep));
            mTimer.Stop();
            frame->Destroy();
            return;
        }
        const bool again = ++mStepTicks % kReclickTicks == 0;
        switch (mStep) {
        case Step::Shown:
            // Clicking "no" first shows that clicks land; "yes" is the default.
            if (frame->IsShownOnScreen() && frame->NoButton()->GetScreenRect().GetWidth() > 0)
                Click(frame->NoButton(), Step::ChoseNo);
            break;
        case Step::ChoseNo:
            if (frame->NoButton()->GetValue())
                Click(frame->YesButton(), Step::ChoseYes);
            else if (again)
                Click(frame->NoButton(), mStep);
            break;
        case Step::ChoseYes:
            if (frame->YesButton()->GetValue()) {
                // The picture waits for the next tick, once the choice is drawn.
                frame->Update();
                mStep = Step::Drawn;
            } else if (again) {
                Click(frame->YesButton(), mStep);
            }
            break;
        case Step::Drawn:
            mOutcome.screenshot = TakeScreenshot(frame->GetScreenRect());
            Click(frame->ContinueButton(), Step::Continued);
            break;
        case Step::Continued:
            break;
        }
    }

    void Click(wxWindow* window, Step next)
    {
        const wxRect rect = window->GetScreenRect();
        // A radio button's circle is at its left end.
        const bool radio = dynamic_cast<wxRadioButton*>(window) != nullptr;
        const wxPoint at(rect.x + (radio ? 10 : rect.width / 2), rect.y + rect.height / 2);
        wxUIActionSimulator simulator;
        simulator.MouseMove(at);
        simulator.MouseClick();
        mStep = next;
        mStepTicks = 0;
    }

    // The window's part of the screen, through a temporary name so a
    // reader never sees half a file.
    bool TakeScreenshot(const wxRect& window)
    {
        fs::create_directories(fs::path(mScreenshot).parent_path());
        const std::string partial = mScreenshot + ".part-" + std::to_string(::getpid()) + ".png";
        const std::string command = "import -window root -crop " + std::to_string(window.width) + "x" +
                                    std::to_string(window.height) + "+" + std::to_string(window.x) + "+" +
                                    std::to_string(window.y) + " +repage '" + partial + "' 2>/dev/null";
        wxImage image;
        if (std::system(command.c_str()) != 0 || !image.LoadFile(partial, wxBITMAP_TYPE_PNG))
            return false;
        // Coarse: the window was drawn, not one flat colour.
        std::set<unsigned long> colours;
        for (int y = 0; y < image.GetHeight(); y += 3) {
            for (int x = 0; x < image.GetWidth(); x += 3)
                colours.insert(static_cast<unsigned long>(image.GetRed(x, y)) << 16 |
                               static_cast<unsigned long>(image.GetGreen(x, y)) << 8 | image.GetBlue(x, y));
        }
        std::error_code ignored;
        fs::rename(partial, mScreenshot, ignored);
        return colours.size() > 2 && image.GetWidth() == window.width;
    }

    InstallerApp& mApp;
    const std::string mScreenshot;
    WalkOutcome& mOutcome;
    wxTimer mTimer;
    Step mStep = Step::Shown;
    int mTicks = 0;
    int mStepTicks = 0;
    bool mBusy = false;
};

TEST(InstallerGuiTest, YesAndContinueEndWithTheVerifiedAddon)
{
    // The engine's own add-on where it was built, else bytes of our own.
    std::string addon = readFile(SONVIA_TEST_AAC_ADDON);
    if (addon.empty())
        addon.assign(100000, 'x');
    LocalHttpServer server;
    server.route(Corvish::kAddonPath, [addon](const HttpRequest&, HttpReply& reply) {
        reply.send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(addon.size()) +
                   "\r\nConnection: close\r\n\r\n");
        reply.send(addon);
    });

    // A folder of this run's own: the installer numbers its folders past those already there.
    std::string run = gHome + "/run-XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(run.data()));
    struct RemovedAtEnd {
        const std::string& folder;
        ~RemovedAtEnd()
        {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    } removed{run};
    const std::string folderBase = run + "/sonvia_installer_";
    std::vector<std::string> log;
    WalkOutcome outcome;
    char* printed = nullptr;
    size_t printedSize = 0;
    std::FILE* output = ::open_memstream(&printed, &printedSize);
    const int status = RunInstallerProgram(
        {"--DownloadServer=" + server.url(""), "--AacDecoderSha256=" + sha256Hex(addon), "--FolderBase=" + folderBase},
        output, [&log](const std::string& line) { log.push_back(line); },
        [&outcome](InstallerApp& app) {
            wxImage::AddHandler(new wxPNGHandler);
            new PaneWalker(app, SONVIA_TEST_ARTIFACTS "/installer-pane.png", outcome);
        });
    std::fclose(output);
    const std::string printedText(printed, printedSize);
    std::free(printed);

    EXPECT_EQ("", outcome.problem);
    EXPECT_TRUE(outcome.screenshot);
    const std::string expected = folderBase + "0/" + Corvish::kAddonFileName;
    EXPECT_EQ(kInstalled, status);
    EXPECT_EQ(expected + "\n", printedText);
    EXPECT_EQ(addon, readFile(expected));
    EXPECT_EQ(std::vector<std::string>{"Downloading AAC Decoder to [" + expected + "]"}, log);
}

} // namespace
} // namespace sonvia::installer::test

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // A home of its own, so nothing the toolkit writes is shared with other runs.
    char pattern[] = "/tmp/sonvia-installer-gui-XXXXXX";
    sonvia::installer::test::gHome = ::mkdtemp(pattern);
    const std::string& home = sonvia::installer::test::gHome;
    ::setenv("HOME", home.c_str(), 1);
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
                                 "XDG_RUNTIME_DIR"}) {
        const std::string folder = home + "/" + variable;
        ::mkdir(folder.c_str(), 0700);
        ::setenv(variable, folder.c_str(), 1);
    }
    // Without transitions a choice is drawn at once, not faded in.
    const std::string gtkSettings = home + "/XDG_CONFIG_HOME/gtk-3.0";
    std::filesystem::create_directories(gtkSettings);
    std::ofstream(gtkSettings + "/settings.ini") << "[Settings]\ngtk-enable-animations=0\n";
    ::setenv("GDK_BACKEND", "x11", 1);
    ::setenv("NO_AT_BRIDGE", "1", 1);
    ::setenv("GTK_THEME", "Adwaita", 1);
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return result;
}
