// The real program under a private X server at starts that fail: whatever
// failed, and whenever, its "Fatal Error" box is on the screen and names the
// file and the cause, and what stands in a file's place keeps its mode; a
// close ends the start with status 1. A library another program
// holds locked, from before the start or from the middle of it, is told
// within seconds, naming the file. Without a display the start says so and
// ends with status 1.
#include "ChildProgram.h"
#include "GuiTesting.h"
#include "ProgramHome.h"
#include "ProgramProcess.h"
#include "ProgramTestMain.h"
#include "XvfbServer.h"

#include "CppSQLite3DB.h"
#include "SkinManager.h"
#include "core/CoreImp.h"
#include "helpers/Utf8Text.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using Sonvia::Testing::ChildProgram;
using Sonvia::Testing::ProgramHome;
using Sonvia::Testing::ProgramOutcome;
using Sonvia::Testing::ProgramProcess;
using Sonvia::Testing::ProgramScript;

namespace {

// Well above the program's own wait for a locked library, well below the
// normal wait of a statement (a minute).
constexpr int kBoxMilliseconds = 40000;

// The application data of the build, all but the file named (none for "").
fs::path AppDataWithout(const ProgramHome& home, const std::string& left)
{
    const fs::path appData = home.Root() / "appdata";
    fs::create_directories(appData);
    for (const auto& file : fs::directory_iterator(Sonvia::Testing::BuiltAppDataFolder())) {
        if (file.is_regular_file() && file.path().filename() != left)
            fs::copy_file(file.path(), appData / file.path().filename());
    }
    return appData;
}

// A library the program wrote, and nothing else of a start.
void WriteLibrary(const fs::path& database)
{
    fs::create_directories(database.parent_path());
    CppSQLite3DB db;
    db.open(database.c_str());
    db.execDML("CREATE TABLE VERSION (ID INTEGER PRIMARY KEY, MAJOR INTEGER, MINOR INTEGER);");
}

struct FailedStart {
    std::string what;
    // Prepares the home; what stays for the length of the start (a lock).
    std::function<std::shared_ptr<void>(ProgramHome& home)> arrange;
    // What standard error (the box's text) says.
    std::function<std::vector<std::string>(const ProgramHome& home)> told;
    // Checks what is left once the start ended (none: nothing).
    std::function<void(const ProgramHome& home)> left;
};

TEST(FailedStart, EachFailingStartShowsItsFatalErrorBoxAndACloseEndsItWithStatusOne)
{
    const std::vector<FailedStart> cases = {
        {"a folder where the library file is",
         [](ProgramHome& home) {
             fs::create_directories(home.UserData() / "SONVIA.db" / "in-the-way");
             fs::permissions(home.UserData() / "SONVIA.db", fs::perms::owner_all | fs::perms::group_read |
                                                                fs::perms::group_exec);
             return std::shared_ptr<void>();
         },
         [](const ProgramHome& home) {
             return std::vector<std::string>{
                 "A fatal error occurred while trying to start the application: Library Manager",
                 "The media library " + (home.UserData() / "SONVIA.db").string() +
                     " cannot be opened: it is a folder, not a file."};
         },
         [](const ProgramHome& home) {
             EXPECT_EQ(fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
                       fs::status(home.UserData() / "SONVIA.db").permissions())
                 << "the folder keeps its mode";
         }},
        {"a FIFO where the library file is",
         [](ProgramHome& home) {
             fs::create_directories(home.UserData());
             mkfifo((home.UserData() / "SONVIA.db").c_str(), 0600);
             return std::shared_ptr<void>();
         },
         [](const ProgramHome& home) {
             return std::vector<std::string>{"The media library " + (home.UserData() / "SONVIA.db").string() +
                                             " cannot be opened: it is not a regular file."};
         },
         [](const ProgramHome& home) {
             EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write,
                       fs::status(home.UserData() / "SONVIA.db").permissions())
                 << "the FIFO keeps its mode";
         }},
        {"the library held locked by another program",
         [](ProgramHome& home) {
             const fs::path database = home.UserData() / "SONVIA.db";
             WriteLibrary(database);
             auto holder = std::make_shared<CppSQLite3DB>();
             holder->open(database.c_str());
             holder->execDML("BEGIN EXCLUSIVE;");
             return std::shared_ptr<void>(holder);
         },
         [](const ProgramHome& home) {
             return std::vector<std::string>{"The media library " + (home.UserData() / "SONVIA.db").string() +
                                             " is held by another program"};
         },
         nullptr},
        {"interface images that cannot be read, before the splash screen",
         [](ProgramHome& home) {
             const fs::path appData = AppDataWithout(home, "sonvia.res");
             std::string bytes = {0, 0, 0, 7};
             bytes.append(48, 'x');
             std::ofstream(appData / "sonvia.res", std::ios::binary) << bytes;
             home.SetEnvironment("SONVIA_APP_DATA", appData.string());
             return std::shared_ptr<void>();
         },
         [](const ProgramHome& home) {
             return std::vector<std::string>{
                 "A fatal error occurred while trying to start the application: The interface images " +
                 (home.Root() / "appdata" / "sonvia.res").string() +
                 " cannot be read: its first bytes are not those of a package."};
         },
         nullptr},
        {"no scene template, while the main window is built",
         [](ProgramHome& home) {
             const std::string left = Sonvia::Helpers::ToUtf8(Sonvia::Services::SkinManager::SceneTemplateFile);
             home.SetEnvironment("SONVIA_APP_DATA", AppDataWithout(home, left).string());
             return std::shared_ptr<void>();
         },
         [](const ProgramHome&) { return std::vector<std::string>{"Echoverse Template not found"}; },
         nullptr},
    };
    for (const FailedStart& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
        home.WriteNullOutputOptions();
        const std::shared_ptr<void> held = c.arrange(home);
        ProgramProcess program(SONVIA_PROGRAM, {}, home);
        ASSERT_TRUE(program.Start());
        ProgramProcess::Window box;
        EXPECT_TRUE(program.WaitForWindow("Fatal Error", 100, kBoxMilliseconds, box)) << program.StandardError();
        const std::string told = program.StandardError();
        for (const std::string& text : c.told(home))
            EXPECT_NE(std::string::npos, told.find(text)) << text << "\n" << told;
        EXPECT_EQ(std::string::npos, told.find("assert")) << told;
        program.Signal(SIGTERM);
        ASSERT_TRUE(program.WaitForExit(kBoxMilliseconds)) << program.StandardError();
        EXPECT_TRUE(program.ExitedNormally()) << "signal " << program.TermSignal() << "\n" << program.StandardError();
        EXPECT_EQ(1, program.ExitCode()) << program.StandardError();
        if (c.left)
            c.left(home);
    }
}

// Stops the start where it fires the player-start event (the library opened
// and every service up, the window still to be built) until the test's
// process has locked the library. Subscribed here, it is the program's child
// process that calls it.
class HoldTheStart : public Sonvia::API::IEventHandler {
public:
    HoldTheStart()
    {
        if (::pipe(mReached) != 0 || ::pipe(mLocked) != 0)
            ADD_FAILURE() << "no pipes";
    }
    ~HoldTheStart() override
    {
        for (int end : {mReached[0], mReached[1], mLocked[0], mLocked[1]})
            ::close(end);
    }

    int Invoke(Sonvia::API::IBase*, Sonvia::API::IEventArgs*) override
    {
        char byte = 'r';
        if (::write(mReached[1], &byte, 1) == 1)
            (void)!::read(mLocked[0], &byte, 1);
        return 0;
    }

    // In this process: true once the start is held (false when woken by
    // Wake); LetGo lets the start go on.
    bool WaitUntilReached()
    {
        char byte = 0;
        return ::read(mReached[0], &byte, 1) == 1 && byte == 'r';
    }
    void LetGo()
    {
        const char byte = 'l';
        (void)!::write(mLocked[1], &byte, 1);
    }
    // Ends a WaitUntilReached that nothing answered.
    void Wake()
    {
        const char byte = 'x';
        (void)!::write(mReached[1], &byte, 1);
    }

    SONVIA_RESERVED_SLOTS

private:
    int mReached[2] = {-1, -1};
    int mLocked[2] = {-1, -1};
};

TEST(FailedStart, ALibraryLockedInTheMiddleOfTheStartIsToldWithinSecondsAsHeld)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    home.WriteNullOutputOptions();
    const fs::path database = home.UserData() / "SONVIA.db";
    HoldTheStart hold;
    CppSQLite3DB holder;
    std::thread locking([&] {
        if (!hold.WaitUntilReached())
            return;
        holder.open(database.c_str());
        holder.execDML("BEGIN EXCLUSIVE;");
        hold.LetGo();
    });
    Sonvia::CoreImp::Get().PlayerStart.Subscribe(&hold);
    // Each statement of the start waiting the normal minute, the box would come after minutes.
    const ProgramOutcome outcome = ChildProgram(home, ProgramScript()).Run(kBoxMilliseconds);
    Sonvia::CoreImp::Get().PlayerStart.Unsubscribe(&hold);
    hold.Wake();
    locking.join();

    ASSERT_TRUE(outcome.finished) << outcome.Describe();
    EXPECT_TRUE(outcome.exited) << outcome.Describe();
    EXPECT_EQ(1, outcome.exitCode) << outcome.Describe();
    EXPECT_TRUE(outcome.HasNoteStartingWith(
        "dialog Fatal Error: A fatal error occurred while trying to start the application: The media library " +
        database.string() + " is held by another program"))
        << outcome.Describe();
    ASSERT_TRUE(holder.isOpen()) << "the start was not held";
    holder.execDML("ROLLBACK;");
    EXPECT_TRUE(fs::exists(database));
    EXPECT_FALSE(fs::exists(database.string() + ".bad")) << "a library held is left as it is";
}

TEST(FailedStart, WithoutADisplayTheStartSaysSoAndEndsWithStatusOne)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    // A display no server answers.
    int number = 5000;
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(number)) || fs::exists("/tmp/.X" + std::to_string(number) + "-lock"))
        ++number;
    home.SetEnvironment("DISPLAY", ":" + std::to_string(number));
    ProgramProcess program(SONVIA_PROGRAM, {}, home);
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.WaitForExit(kBoxMilliseconds)) << program.StandardError();
    EXPECT_TRUE(program.ExitedNormally()) << "signal " << program.TermSignal();
    EXPECT_EQ(1, program.ExitCode()) << program.StandardError();
    EXPECT_NE(std::string::npos, program.StandardError().find("cannot be opened, so no window can be shown"))
        << program.StandardError();
    EXPECT_EQ(std::string::npos, program.StandardError().find("assert")) << program.StandardError();
}

}  // namespace
