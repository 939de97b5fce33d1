// The shell's decisions that need no window: the exception hooks' reports,
// the start-up switches, the arguments the toolkit is given, the maximize
// clamp, and the version gate.
#include "FileSystemPath.h"
#include "AppUpgrader.h"
#include "DesktopBrowser.h"
#include "ExceptionReport.h"
#include "MainForm.h"
#include "StartupSwitches.h"
#include "ToolkitArguments.h"

#include "CoreTestSupport.h"
#include "ServiceCatalog.h"
#include "core/CoreImp.h"
#include "errors/Exception.h"
#include "errors/FatalException.h"
#include "events/StatusEventArgs.h"
#include "services/StatusManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Sonvia::UI::ExceptionReport;
using Hook = ExceptionReport::Hook;
using Box = ExceptionReport::Box;

// Runs `thrower` and hands back what it threw as an exception_ptr, so a table row can hold an
// exception of any type as a lambda. The pointer keeps the exception object alive after the catch
// block ends; a thrower that returns normally gives nullptr.
std::exception_ptr Thrown(const std::function<void()>& thrower)
{
    try {
        thrower();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

TEST(ExceptionReport, EveryHookAndKindOfException)
{
    const std::wstring p = L"Unhandled exception caught in main loop:\r\n";
    struct Case {
        Hook hook;
        std::function<void()> thrower;
        Box box;
        std::wstring text;
        // Compared for the MainLoop rows only; in the Unhandled rows the value is a filler.
        bool goOn;
    } cases[] = {
        {Hook::MainLoop, [] { throw Sonvia::FatalException(L"disk gone"); }, Box::Error, p + L"disk gone", false},
        {Hook::MainLoop, [] { throw Sonvia::Exception(L"no such song"); }, Box::Message, L"no such song", true},
        {Hook::MainLoop, [] { throw std::runtime_error("caf\xc3\xa9"); }, Box::Error, p + L"caf\u00e9", true},
        {Hook::MainLoop, [] { throw 42; }, Box::Error, p + L"(42)", true},
        {Hook::MainLoop, [] { throw 'c'; }, Box::Error, p, true},
        {Hook::Unhandled, [] { throw Sonvia::FatalException(L"disk gone"); }, Box::Error, p + L"disk gone", false},
        {Hook::Unhandled, [] { throw Sonvia::Exception(L"no such song"); }, Box::Message, L"no such song", true},
        {Hook::Unhandled, [] { throw std::logic_error("bad"); }, Box::Error, p + L"bad\r\nProgram will terminate.", true},
        {Hook::Unhandled, [] { throw -7; }, Box::Error, p + L"(-7)", true},
        {Hook::Unhandled, [] { throw 1.5; }, Box::Error, p, true},
    };
    int row = 0;
    for (const Case& c : cases) {
        const ExceptionReport report = ExceptionReport::Describe(c.hook, Thrown(c.thrower));
        EXPECT_EQ(c.box, report.box) << "row " << row;
        EXPECT_EQ(c.text, report.text) << "row " << row;
        if (c.hook == Hook::MainLoop) {
            EXPECT_EQ(c.goOn, report.continueLoop) << "row " << row;
        }
        // Rows count from 0, so "row 3" in a failure is the MainLoop row that throws 42.
        ++row;
    }
    const ExceptionReport fatal = ExceptionReport::Describe(Hook::Fatal, nullptr);
    EXPECT_EQ(Box::Error, fatal.box);
    EXPECT_EQ(L"Program has crashed and will terminate.", fatal.text);
}

// The element after the program's name decides: it must be the whole word "package", in any letter
// case, behind a single '-' or '/'. A list of the program's name alone is legal and means no.
TEST(StartupSwitches, PackageModeOnlyFromTheFirstArgumentInAnyCase)
{
    using Sonvia::UI::StartupSwitches;
    const struct {
        std::vector<std::wstring> arguments;
        bool packing;
    } cases[] = {
        {{L"Sonvia", L"-package"}, true},   {{L"Sonvia", L"/package"}, true},   {{L"Sonvia", L"-PaCkAgE"}, true},
        {{L"Sonvia", L"/PACKAGE", L"x"}, true}, {{L"Sonvia", L"song.mp3", L"-package"}, false},
        {{L"Sonvia"}, false},              {{L"Sonvia", L"--package"}, false}, {{L"Sonvia", L"package"}, false},
        {{L"Sonvia", L"-packages"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.packing, StartupSwitches::IsPackageMode(c.arguments)) << c.arguments.back();
}

TEST(StartupSwitches, DumpReportsOnlyForValuesBeginningWithT)
{
    using Sonvia::UI::StartupSwitches;
    // "tomorrow" is on and " true" is off because the first character decides, with no blanks
    // trimmed.
    for (const char* on : {"true", "True", "T", "t", "tomorrow"})
        EXPECT_TRUE(StartupSwitches::IsDumpReportsEnabled(on)) << on;
    for (const char* off : {"yes", "1", "", "false", " true"})
        EXPECT_FALSE(StartupSwitches::IsDumpReportsEnabled(off)) << off;
    EXPECT_FALSE(StartupSwitches::IsDumpReportsEnabled(nullptr));
}

TEST(StartupSwitches, ATracerIsADebugger)
{
    using Sonvia::UI::StartupSwitches;
    // The number after TracerPid decides: 0 means no tracer, 4711 is one, and a text without that
    // entry counts as not traced.
    EXPECT_FALSE(StartupSwitches::HasTracer("Name:\tSonvia\nTracerPid:\t0\nUid:\t0\n"));
    EXPECT_TRUE(StartupSwitches::HasTracer("Name:\tSonvia\nTracerPid:\t4711\n"));
    EXPECT_FALSE(StartupSwitches::HasTracer("Name:\tSonvia\n"));
    // This asks about the running test process itself, so it fails when someone steps through the
    // tests in a debugger.
    EXPECT_FALSE(StartupSwitches::IsDebuggerAttached()) << "the tests do not run under a debugger";
}

// The toolkit reads only plain ASCII; every other argument comes back as
// its bytes read as a path, whatever the toolkit kept of its list.
TEST(ToolkitArguments, OnlyPlainAsciiReachesTheToolkitAndEveryArgumentComesBackAsItsBytes)
{
    std::vector<std::string> given = {"/opt/jos\xC3\xA9/Sonvia", "--sync", "/m/caf\xC3\xA9 \xF0\x9F\x8E\xB5.mp3",
                                      "/m/\xE9t\xE9 \xFF.wav", "sns://plain"};
    // argv points into the strings of `given`, so that vector must not grow or change while argv
    // or `handed` is in use.
    std::vector<char*> argv;
    for (std::string& argument : given)
        argv.push_back(argument.data());
    const std::vector<char*> handed = Sonvia::UI::ToolkitArguments::Hand(static_cast<int>(argv.size()), argv.data());
    // Five arguments and a closing null, as in a C argv; the ASSERT guards the indexing below.
    ASSERT_EQ(given.size() + 1, handed.size());
    EXPECT_EQ(nullptr, handed.back());
    EXPECT_STREQ("Sonvia", handed[0]) << "the program's name beyond ASCII is the program's name";
    // These compare pointers, not text: a plain argument is passed on as the very pointer it came
    // as.
    EXPECT_EQ(argv[1], handed[1]);
    EXPECT_EQ(argv[4], handed[4]);
    for (size_t i = 0; i + 1 < handed.size(); ++i) {
        // The cast matters where char is signed: there the byte C3 would be -61 and pass as less
        // than 0x80.
        for (const char* c = handed[i]; *c != '\0'; ++c)
            EXPECT_LT(static_cast<unsigned char>(*c), 0x80) << i;
    }
    // Whatever the toolkit keeps of its list comes back as the program gave it.
    for (size_t i : {size_t{2}, size_t{3}, size_t{4}})
        EXPECT_EQ(sonvia::PathText(given[i]), Sonvia::UI::ToolkitArguments::Text(wxString(handed[i])));
    EXPECT_EQ(L"--sync", Sonvia::UI::ToolkitArguments::Text(wxString("--sync")));
}

TEST(MainFormGeometry, AFrameLargerThanTheDisplayIsClampedPerDimension)
{
    using Sonvia::UI::MainForm;
    // A dimension beyond the area becomes the area's plus 3: width 1700 gives 1603, height 1200
    // gives 1003. At 1600x1200 the width, equal to the area's, becomes 1603 as well, while
    // 1600x1000, which overflows nowhere, stays as it is.
    const wxSize area(1600, 1000);
    const struct {
        wxSize frame;
        wxSize fitted;
    } cases[] = {
        {{1080, 700}, {1080, 700}},  {{1700, 700}, {1603, 700}}, {{1080, 1200}, {1080, 1003}},
        {{1700, 1200}, {1603, 1003}}, {{1600, 1200}, {1603, 1003}}, {{1600, 1000}, {1600, 1000}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.fitted, MainForm::FitToDisplay(c.frame, area)) << c.frame.x << "x" << c.frame.y;
}

class StatusRecorder : public Sonvia::API::IEventHandler {
public:
    int Invoke(Sonvia::API::IBase*, Sonvia::API::IEventArgs* args) override
    {
        // The handler interface passes base-class arguments; the cast picks out status events, and
        // anything else is ignored.
        if (auto* status = dynamic_cast<Sonvia::StatusEventArgs*>(args))
            shown.push_back({status->Kind, status->Text});
        return 0;
    }
    std::vector<std::pair<int, std::wstring>> shown;
    SONVIA_RESERVED_SLOTS
};

TEST(AppUpgrader, OlderOrEqualVersionsPassNewerOnesPromptAndOpenTheUpgradePage)
{
    Sonvia::Testing::TemporaryHome home;
    Sonvia::Testing::DeliveryReset delivery;
    std::filesystem::create_directories(home.Settings());
    Sonvia::Testing::WriteWholeFile(home.Settings() / "Sonvia.exe.config",
                                    "<configuration><appSettings><add key=\"UpgradeUrl\" "
                                    "value=\"http://127.0.0.1:1/upgrade.html\"/></appSettings></configuration>");
    Sonvia::ServiceCatalog catalog;
    Sonvia::CoreImp& core = Sonvia::CoreImp::Get();
    core.SetServiceCatalog(&catalog);
    core.Initialize(sonvia::FromPath(home.AppData()), false, false);
    core.CreateServices();
    StatusRecorder status;
    // Held by pointer so that it can be ended by hand before the services close. Being declared
    // after `status`, it is also destroyed before it when an ASSERT leaves the test early.
    auto subscribed =
        std::make_unique<Sonvia::Testing::Subscription>(core.GetStatusManager()->StatusChanged, status);
    std::vector<wxString> opened;
    // Takes the place of the real browser: it records the address and reports success.
    Sonvia::UI::DesktopBrowser::SetOpener([&opened](const wxString& address) {
        opened.push_back(address);
        return true;
    });

    Sonvia::UI::AppUpgrader upgrader;
    using Sonvia::Version;
    EXPECT_FALSE(upgrader.CheckVersion(Version(L"1.1.6.0"), true, true));
    EXPECT_FALSE(upgrader.CheckVersion(Version(L"1.1.5.9"), true, true));
    EXPECT_FALSE(upgrader.CheckVersion(Version(L"1.0"), true, true));
    EXPECT_FALSE(upgrader.CheckVersion(Version(L"1.2"), false, false)) << "only the major number counts";
    EXPECT_FALSE(upgrader.CheckVersion(Version(L"1.1.7.0"), true, false));
    EXPECT_TRUE(status.shown.empty());
    EXPECT_TRUE(opened.empty());

    EXPECT_TRUE(upgrader.CheckVersion(Version(L"1.2"), true, false));
    ASSERT_EQ(1u, status.shown.size());
    EXPECT_EQ(Sonvia::StatusEventArgs::Message, status.shown[0].first);
    EXPECT_EQ(L"This feature needs a newer version of the player. Please install it.", status.shown[0].second);
    ASSERT_EQ(1u, opened.size());
    EXPECT_EQ("http://127.0.0.1:1/upgrade.html", opened[0]);
    EXPECT_TRUE(upgrader.CheckVersion(Version(L"2.0"), false, false));
    EXPECT_TRUE(upgrader.CheckVersion(Version(L"1.1.7.0"), true, true));

    // The opener refers to the local `opened`, so it is taken out before that vector goes. Then
    // the subscription ends while the status manager still exists, and the core lets go of the
    // local catalog last.
    Sonvia::UI::DesktopBrowser::SetOpener(nullptr);
    subscribed.reset();
    core.CloseServices();
    core.SetServiceCatalog(nullptr);
}

}  // namespace
