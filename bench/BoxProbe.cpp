// sonvia_box_probe RUNS: the program's message box under a private X server
// (1280 x 1024) for long texts: for each, the median time to fit it to the
// box, to make the box and have it on the screen, and for the toolkit to
// measure the whole text once. Prints "text fit_ms shown_ms measure_ms lines"
// lines.
#include "BoxText.h"
#include "GuiTesting.h"
#include "ProgramHome.h"
#include "XvfbServer.h"

#include <wx/app.h>
#include <wx/dcscreen.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/settings.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Makes no window and leaves out wxApp::OnInit, which would parse the command line.
class ProbeApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

// Sorts its own copy. With an even count it takes the upper of the two middle values: of four,
// index 2, the third smallest.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

double Ms(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Appends whole pieces until the length is reached, then cuts: 371 pieces of 27 characters make
// 10,017, cut to 10,000. piece must not be empty, or the loop would not end.
std::wstring Repeated(const std::wstring& piece, size_t length)
{
    std::wstring text;
    while (text.size() < length)
        text += piece;
    text.resize(length);
    return text;
}

// Each run times three things one after the other for the same text: the fit, the toolkit's
// measuring and the box itself. The medians are printed per text, in the field order that
// RunBoxBench reads.
int Measure(int runs)
{
    // Lengths count wchar_t, which is 32 bits wide on Linux, so the last text has 5,000 emoji. The
    // address texts are 23 characters longer than their names say, for what stands around the
    // letters.
    const struct {
        const char* name;
        std::wstring text;
    } texts[] = {
        {"address-10k", L"http://127.0.0.1:9/" + Repeated(L"a", 10000) + L".m3u"},
        {"address-100k", L"http://127.0.0.1:9/" + Repeated(L"a", 100000) + L".m3u"},
        {"words-10k", Repeated(L"lorem ipsum dolor sit amet ", 10000)},
        {"words-100k", Repeated(L"lorem ipsum dolor sit amet ", 100000)},
        {"emoji-5k", Repeated(L"\U0001F600\U0001F3B5", 5000)},
    };
    wxScreenDC screen;
    screen.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    const Sonvia::UI::BoxText::Room room = Sonvia::UI::BoxText::RoomFor(nullptr, 8);
    const Sonvia::UI::BoxText::Measure measure = [&screen](const wxString& piece) {
        return screen.GetTextExtent(piece).GetWidth();
    };
    for (const auto& text : texts) {
        std::vector<double> fit;
        std::vector<double> shown;
        std::vector<double> whole;
        int lines = 0;
        for (int run = 0; run < runs; ++run) {
            Clock::time_point start = Clock::now();
            const wxString fitted = Sonvia::UI::BoxText::Fitted(text.text, room, measure);
            fit.push_back(Ms(start, Clock::now()));
            // Three line breaks make four lines. Counted after the clock was read, so it adds
            // nothing to the fit time.
            lines = static_cast<int>(fitted.Freq('\n')) + 1;

            start = Clock::now();
            screen.GetTextExtent(text.text);
            whole.push_back(Ms(start, Clock::now()));

            // Starts before the constructor, so that making the box is part of the time.
            start = Clock::now();
            Sonvia::UI::FittedMessageBox box(nullptr, text.text, "Bench", wxOK | wxICON_ERROR);
            Clock::time_point up;
            // The first idle event that finds the box modal and on the screen takes the time and
            // closes it, so closing is not counted. Until then RequestMore keeps idle events
            // coming; without it the loop could sleep with nobody there to press a button. Skip
            // lets the toolkit do its own idle work.
            box.Bind(wxEVT_IDLE, [&box, &up](wxIdleEvent& event) {
                event.Skip();
                if (box.IsModal() && box.IsShownOnScreen()) {
                    up = Clock::now();
                    box.EndModal(wxID_OK);
                } else {
                    event.RequestMore();
                }
            });
            box.ShowModal();
            shown.push_back(Ms(start, up));
            // Handles what the closed box left in the queue, so that it does not fall into the
            // next run's times.
            Sonvia::Testing::ProcessEvents();
        }
        std::printf("%s %.3f %.2f %.3f %d\n", text.name, Median(fit), Median(shown), Median(whole), lines);
        // Standard output is a pipe under RunChild and thus fully buffered; flushing passes on
        // each line as it is finished.
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: sonvia_box_probe RUNS\n");
        return 2;
    }
    Sonvia::Testing::XvfbServer xvfb;
    std::string error;
    if (!xvfb.Start("1280x1024x24", error)) {
        std::fprintf(stderr, "no X server: %s\n", error.c_str());
        return 1;
    }
    // A shortened box writes its whole text to the program's log, which
    // without the program's core is the standard error: not wanted here.
    const int errors = ::dup(STDERR_FILENO);
    // errors keeps the real standard error, which is put back once the toolkit has been cleaned
    // up.
    const int nowhere = ::open("/dev/null", O_WRONLY);
    ::dup2(nowhere, STDERR_FILENO);
    ::close(nowhere);
    // Stays 1 when the toolkit does not start, so that the caller sees a failure.
    int result = 1;
    {
        // Has to come before wxEntryStart, where the toolkit opens its display.
        Sonvia::Testing::ProgramHome home(xvfb.Display());
        home.ApplyToThisProcess();
        wxApp::SetInstance(new ProbeApp());
        // The toolkit is shown only the program's name, not RUNS.
        int wxArgc = 1;
        if (wxEntryStart(wxArgc, argv) && wxTheApp->CallOnInit()) {
            // SetActiveTarget hands back the former target, which then belongs to the caller and
            // is deleted here.
            delete wxLog::SetActiveTarget(nullptr);
            wxLog::EnableLogging(false);
            {
                // wxApp::OnRun is not used, so a loop is made active by hand for code that handles
                // events outside a modal box. The block ends it before OnExit.
                wxGUIEventLoop loop;
                wxEventLoopActivator active(&loop);
                // atoi gives 0 for text that is no number, which becomes one run.
                result = Measure(std::max(1, std::atoi(argv[1])));
            }
            wxTheApp->OnExit();
        }
        wxEntryCleanup();
    }
    ::dup2(errors, STDERR_FILENO);
    ::close(errors);
    // The server goes last, after the toolkit has let go of its display.
    xvfb.Stop();
    return result;
}
