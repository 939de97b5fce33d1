// Installing the AAC decoder add-on from the options dialog's import page,
// end to end: a copy of this test program in an application folder of its
// own (its Modules, without the add-on), the add-on this project builds
// served from 127.0.0.1, and the engine on the "Null" device playing an M4A
// file once the add-on is in place. Run from the build folder (which holds
// the add-on) the test lays out that copy and runs the same test in it.
#include "FileSystemPath.h"
#include "GuiTesting.h"

#include "ImportOptions.h"
#include "OptionsDlg.h"

#include "FfmpegEncoder.h"
#include "core/CoreImp.h"
#include "engine/Engine.h"
#include "errors/Exception.h"
#include "events/StatusEventArgs.h"
#include "helpers/Utf8Text.h"
#include "logic/AacDecoderInstaller.h"
#include "services/ConfigurationManagerImpl.h"
#include "services/PathManager.h"
#include "services/StatusManager.h"
#include "settings/PropertyMap.h"
#include "support/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/stattext.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace Sonvia::Testing {
namespace {

namespace fs = std::filesystem;
using UI::Panels::AacDecoderInstaller;
using UI::Panels::ImportOptions;

// Set in the environment of the copied program only. It tells the test that it already runs in the
// copy; without it the copy would make another copy of itself, and so on.
const char* const CopyMarker = "SONVIA_DECODER_TEST_COPY";

std::string ReadWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::wstring HexDigest(const fs::path& path)
{
    const auto digest = AacDecoderInstaller::FileSha256(sonvia::FromPath(path));
    std::wstring text;
    const wchar_t* digits = L"0123456789abcdef";
    for (unsigned char byte : *digest) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// Three seconds of a stereo tone as AAC in an MP4 container.
void WriteM4a(const fs::path& path)
{
    // 44100 * 3 gives 132300 frames, and each value is stored twice, for left and right, making
    // 264600 samples. A peak of 8000 stays well inside the 16-bit range.
    std::vector<int16_t> samples;
    for (int i = 0; i < 44100 * 3; ++i) {
        const auto value = static_cast<int16_t>(8000.0 * std::sin(i * 2.0 * 3.14159265 * 440.0 / 44100.0));
        samples.push_back(value);
        samples.push_back(value);
    }
    const std::string error = sonvia::bass::test::encodeWithFfmpeg(path.string(), "ipod", "aac", samples, 44100, 2,
                                                                   128000);
    ASSERT_TRUE(error.empty()) << error;
}

// Hands the button event straight to the window's handler, so it is processed before Press returns
// and needs neither the mouse nor a visible button.
void Press(wxWindow* window, int id)
{
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(click);
}

// Sorts status events by kind while it lives: plain status texts go to one list and all other
// kinds to shown, so a test can demand that the second stays empty.
class Messages : public API::IEventHandler {
public:
    Messages() { CoreImp::Get().GetStatusManager()->StatusChanged.Subscribe(this); }
    ~Messages() override { CoreImp::Get().GetStatusManager()->StatusChanged.Unsubscribe(this); }
    int Invoke(API::IBase*, API::IEventArgs* args) override
    {
        auto* status = dynamic_cast<StatusEventArgs*>(args);
        if (status != nullptr && status->Kind == StatusEventArgs::StatusText)
            statusTexts.push_back(status->Text);
        else if (status != nullptr)
            shown.push_back(status->Text);
        return 0;
    }
    SONVIA_RESERVED_SLOTS

    std::vector<std::wstring> shown;
    std::vector<std::wstring> statusTexts;
};

// In the build folder: the program copied into a folder of its own, with its
// Modules and libraries but without the add-on, and this test run there.
void RunInACopy(const std::string& testName)
{
    // The link leads to the running program itself, whatever the working folder or the name it was
    // started with.
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const fs::path build = self.parent_path();
    char pattern[] = "/tmp/decoder-app-XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(pattern));
    const fs::path root = pattern;
    const fs::path application = root / "application";
    fs::create_directories(application);
    // Copied and not linked, because /proc/self/exe resolves links: a linked program would seem to
    // run from the build folder, where the add-on is already present.
    fs::copy_file(self, application / self.filename());
    fs::create_directory_symlink(build / "Modules", application / "Modules");
    for (const auto& entry : fs::directory_iterator(build)) {
        const std::string name = entry.path().filename().string();
        // Takes names that end in ".so" and have something before it: for "libbass.so", 10
        // characters long, the last three are compared from position 7. The add-on matches too and
        // is left out by name below.
        const bool library = name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0;
        if (library && name != AacDecoderInstaller::FileName)
            fs::create_symlink(entry.path(), application / name);
    }
    const fs::path output = root / "output.txt";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child sends both output streams to the file, sets the marker and turns into the copied
    // program. If that program cannot be started, _exit ends the child with 127 without running
    // the exit handlers inherited from the parent, and the status check below fails.
    if (child == 0) {
        const std::string program = (application / self.filename()).string();
        const std::string filter = "--gtest_filter=" + testName;
        std::FILE* out = std::freopen(output.c_str(), "w", stdout);
        (void)out;
        ::dup2(::fileno(stdout), 2);
        ::setenv(CopyMarker, "1", 1);
        ::execl(program.c_str(), program.c_str(), filter.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    // Waits for the child to end before reading the file, so the text is complete when it is shown
    // with a failure.
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    const std::string text = ReadWhole(output);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
    // The exit code alone is not enough: a filter that matches no test also ends with 0, but
    // reports 0 tests passed.
    EXPECT_NE(std::string::npos, text.find("[  PASSED  ] 1 test")) << text;
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

TEST(DecoderInstall, FromTheImportPageTheAddOnIsDownloadedCheckedInstalledAndPlaysM4aFiles)
{
    // The run in the build folder ends here; everything after this block happens in the copy only.
    if (std::getenv(CopyMarker) == nullptr) {
        // Has to match this test's suite and name exactly, as it becomes the filter for the copy.
        RunInACopy("DecoderInstall.FromTheImportPageTheAddOnIsDownloadedCheckedInstalledAndPlaysM4aFiles");
        return;
    }
    const std::string addon = ReadWhole(SONVIA_AAC_ADDON);
    ASSERT_FALSE(addon.empty());
    sonvia::test::LocalHttpServer server;
    std::atomic<int> requests{0};
    server.route("/installer/libbass_aac.so", [&](const sonvia::test::HttpRequest&, sonvia::test::HttpReply& reply) {
        ++requests;
        reply.sendResponse(200, addon, "application/octet-stream");
    });

    ShellCore core;
    CoreImp& sonvia = CoreImp::Get();
    Services::Engine* engine = sonvia.GetEngine();
    ASSERT_NE(nullptr, engine);
    engine->SetOutputDevice(L"Null");
    PropertyMap* settings = sonvia.GetConfiguration()->GetConfiguration().GetSection(L"appSettings");
    // Both settings point at this run's server and at the digest of the add-on it serves. They are
    // in place before the options dialog opens and the install starts.
    settings->Set(L"DecoderDownloadUrl", Helpers::FromUtf8(server.url("/installer")));
    settings->Set(L"AacDecoderSha256", HexDigest(SONVIA_AAC_ADDON));

    const fs::path application = sonvia::ToPath(sonvia.GetPathManager()->GetExecutableFolder());
    // If the add-on were already here, the checks that follow would prove nothing about installing
    // it.
    ASSERT_FALSE(fs::exists(application / AacDecoderInstaller::FileName));
    const fs::path song = core.Home() / "tone.m4a";
    WriteM4a(song);
    // The same file must fail first, so that playing it at the end can be credited to the
    // installed add-on.
    EXPECT_THROW(engine->LoadFile(sonvia::FromPath(song)), Sonvia::Exception) << "no AAC decoder yet";

    auto* frame = new wxFrame(nullptr, wxID_ANY, "decoder", wxPoint(0, 0), wxSize(600, 500));
    frame->Show();
    OptionsDlg::ShowOptions(frame, OptionsDlg::ImportPage);
    ProcessEvents();
    auto* page = dynamic_cast<ImportOptions*>(OptionsDlg::GetInstance()->GetPage(OptionsDlg::ImportPage));
    ASSERT_NE(nullptr, page);
    EXPECT_EQ(sonvia::FromPath(application), page->GetApplicationFolder().ToStdWstring());
    // Without the decoder the iTunes choice is disabled, while the install button and its note are
    // shown. After the install all three must have changed over.
    EXPECT_FALSE(page->GetItunesCheck()->IsEnabled());
    EXPECT_TRUE(page->GetInstallButton()->IsShown());
    EXPECT_TRUE(page->GetDecoderNoteText()->IsShown());
    SaveScreenshot(OptionsDlg::GetInstance(), "options-import-without-decoder.png");

    Messages messages;
    Press(page, ImportOptions::ID_INSTALL_DECODER);
    // The install goes on after the button press returns, so events are processed until the page
    // reports that it is done.
    ASSERT_TRUE(RunUntil([&] { return !page->IsInstallingDecoder(); }));
    EXPECT_EQ(1, requests.load());
    // A good install stays quiet: no modal dialog and no message beyond the status texts.
    EXPECT_TRUE(ModalAnswers::Get().GetShown().empty());
    EXPECT_TRUE(messages.shown.empty());
    ASSERT_FALSE(messages.statusTexts.empty());
    EXPECT_EQ(L"Downloading AAC Decoder...", messages.statusTexts.front());
    EXPECT_EQ(addon, ReadWhole(application / AacDecoderInstaller::FileName));
    EXPECT_FALSE(fs::exists(sonvia::ToPath(sonvia.GetPathManager()->GetTempFolder()) / AacDecoderInstaller::FileName));
    EXPECT_TRUE(page->GetItunesCheck()->IsEnabled());
    EXPECT_TRUE(page->GetItunesInfoText()->IsShown());
    EXPECT_FALSE(page->GetInstallButton()->IsShown());
    EXPECT_FALSE(page->GetDecoderNoteText()->IsShown());
    SaveScreenshot(OptionsDlg::GetInstance(), "options-import-with-decoder.png");

    // The engine takes the add-on up without a restart.
    bool loaded = false;
    // The decoder may not be ready at the first try. An exception leaves loaded false, so the file
    // is tried again until it loads or the time limit runs out.
    ASSERT_TRUE(RunUntil(
        [&] {
            try {
                engine->LoadFile(sonvia::FromPath(song));
                loaded = true;
            } catch (const Sonvia::Exception&) {
            }
            return loaded;
        },
        20000));
    // No play call is made, so loading alone has to start playback. A time above 0 shows that
    // sound is really being decoded and not just that the file was opened.
    EXPECT_TRUE(RunUntil([&] { return engine->IsPlaying() && engine->GetCurrentTime() > 0; }, 20000));
    engine->Stop();
    // Destroying a frame only marks it for deletion; the events processed next let that happen
    // while the core still exists.
    frame->Destroy();
    ProcessEvents();
}

}  // namespace
}  // namespace Sonvia::Testing
