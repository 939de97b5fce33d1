/*
 * Checks what a log call leaves behind in the console, in the log files and in the engine's last
 * error. The fixture connects an engine to fresh folders for each test; the tests then write
 * through WriteToLog, a client logger or CLogManager and compare the sinks' complete text.
 * Standard output is captured around engine messages because the console is one of the sinks. The
 * last test sets up its own folders, since its files must exist before the engine connects.
 */
#include "CErrorManager.h"
#include "CFileAppender.h"
#include "CLogManager.h"
#include "EngineEntryPoints.h"
#include "EngineFolders.h"
#include "ILogManager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <unistd.h>

namespace {

class Logging : public ::testing::Test {
protected:
    void SetUp() override
    {
        const EnginePaths paths = folders.Paths();
        ASSERT_EQ(0, ConnectToAudioEngine(&engine, &paths));
    }
    // The result is ignored because some tests have already disconnected to complete their log.
    void TearDown() override { DisconnectFromAudioEngine(); }

    EngineFolders folders;
    IAudioEngine* engine = nullptr;
};

TEST_F(Logging, WarningReachesFileAndConsole)
{
    testing::internal::CaptureStdout();
    // Level 4 is WARN; the other tests show 2 as DEBUG, 3 as INFO, 5 as ERROR and 6 as FATAL. The
    // console line has no position field, while the file line does.
    WriteToLog(4, L"hi");
    EXPECT_EQ(" WARN : hi\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ("    (0:0:0) |  WARN | hi\n", folders.ReadLog("Engine.log"));
}

TEST_F(Logging, LevelsBelowTheSinksWriteNothing)
{
    testing::internal::CaptureStdout();
    WriteToLog(3, L"info");
    // 0 and 7 lie outside the named levels 2 to 6 and are dropped like the INFO message.
    WriteToLog(0, L"zero");
    WriteToLog(7, L"seven");
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_EQ("", folders.ReadLog("Engine.log"));
}

TEST_F(Logging, ErrorsBecomeTheLastError)
{
    EXPECT_STREQ(L"", engine->GetLastError());
    testing::internal::CaptureStdout();
    WriteToLog(5, L"first");
    WriteToLog(6, L"second");
    // Called for its effect: it ends the capture, and googletest allows just one stdout capture at
    // a time.
    testing::internal::GetCapturedStdout();
    // Both levels 5 and 6 set the last error, and the newer message replaces the older one.
    EXPECT_STREQ(L"second", engine->GetLastError());
    EXPECT_EQ("    (0:0:0) | ERROR | first\n    (0:0:0) | FATAL | second\n", folders.ReadLog("Engine.log"));
}

TEST_F(Logging, DisconnectEndsTheLogWithTheClosingLine)
{
    testing::internal::CaptureStdout();
    WriteToLog(4, L"hi");
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(0, DisconnectFromAudioEngine());
    // The closing line is written at DEBUG although the file drops even INFO messages, so it
    // doesn't pass through the level filter.
    EXPECT_EQ("    (0:0:0) |  WARN | hi\n    (0:0:0) | DEBUG | Closing log file\n", folders.ReadLog("Engine.log"));
}

TEST_F(Logging, NonAsciiTextDoesNotSilenceTheLog)
{
    testing::internal::CaptureStdout();
    WriteToLog(4, L"caf\u00e9 \U0001F3B5");
    // A wide stream that fails to convert a character stays in a failed state and swallows later
    // output; this second message shows that the sinks still write.
    WriteToLog(4, L"after");
    EXPECT_EQ(" WARN : caf\xC3\xA9 \xF0\x9F\x8E\xB5\n WARN : after\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ("    (0:0:0) |  WARN | caf\xC3\xA9 \xF0\x9F\x8E\xB5\n    (0:0:0) |  WARN | after\n",
              folders.ReadLog("Engine.log"));
}

// A module's message carries outside text (a stream's title, a file name): it
// stays one line in both sinks, whatever control characters it holds.
TEST_F(Logging, AMessageIsOneLineInEverySink)
{
    testing::internal::CaptureStdout();
    WriteToLog(4, L"title\r\n    (0:0:0) | ERROR | forged\x1b[2J\u2028end");
    WriteToLog(4, L"after");
    EXPECT_EQ(" WARN : title\\r\\n    (0:0:0) | ERROR | forged\\x1b[2J\\u2028end\n WARN : after\n",
              testing::internal::GetCapturedStdout());
    EXPECT_EQ("    (0:0:0) |  WARN | title\\r\\n    (0:0:0) | ERROR | forged\\x1b[2J\\u2028end\n"
              "    (0:0:0) |  WARN | after\n",
              folders.ReadLog("Engine.log"));
}

TEST_F(Logging, ClientLoggerWritesItsOwnFileAndKeepsItsLevel)
{
    ILogger* app = engine->GetLogManager()->CreateLogger(L"app", 3);
    ASSERT_NE(nullptr, app);
    app->Info(L"hello");
    app->Debug(L"hidden");
    // Lowers the engine's loggers to DEBUG, but the client's logger keeps the 3 it was created
    // with, so its next Debug call is dropped too.
    engine->GetLogManager()->SetAllLogLevels(2);
    app->Debug(L"still hidden");
    EXPECT_EQ(3, app->GetLogLevel());
    EXPECT_EQ("    (0:0:0) |  INFO | hello\n", folders.ReadLog("app.log"));
    testing::internal::CaptureStdout();
    WriteToLog(2, L"engine debug");
    EXPECT_EQ("DEBUG : engine debug\n", testing::internal::GetCapturedStdout()) << "engine loggers follow SetAllLogLevels";
}

TEST_F(Logging, PresetLevelsAndLoggerTable)
{
    CLogManager* manager = CLogManager::Instance();
    manager->LoadLogger(5, L"sn_test", 7);
    // With 7 kept from the first entry, even FATAL at 6 is below the logger's level. Had the 2
    // won, the Fatal call further down would reach the file.
    manager->LoadLogger(5, L"sn_test", 2);  // the first entry stays
    CLogger* logger = manager->CreateLogger(5, L"sn_test");
    EXPECT_EQ(7, logger->GetLogLevel()) << "no sink yet";
    // The appender's lower level 2 must not pull the logger down from its preset 7.
    logger->AddAppender(new CFileAppender(2, L"sn_test"));
    EXPECT_EQ(7, logger->GetLogLevel());
    logger->Fatal(L"dropped");
    manager->CloseLogger(5);
    EXPECT_EQ("    (0:0:0) | DEBUG | Closing log file\n", folders.ReadLog("sn_test.log"));

    // Id 0 already belongs to the engine's logger, so the existing one is returned and the new
    // name is ignored.
    EXPECT_EQ(L"Engine", manager->CreateLogger(0, L"Other")->GetName());
    EXPECT_EQ(nullptr, manager->GetLogger(42));
    // Closing or changing an unknown id must be a no-op; GetLogger returns null for the same id.
    manager->CloseLogger(42);
    manager->SetLogLevel(42, 1);
}

TEST_F(Logging, FileNamesStayInTheLogFolder)
{
    // The two dots and the slash of the prefix become three underscores and the next slash a
    // fourth, so no path separator is left in the name.
    EXPECT_EQ(L"___etc_passwd", CFileAppender::SafeFileName(L"../etc/passwd"));
    EXPECT_EQ(L"_hidden", CFileAppender::SafeFileName(L".hidden"));
    EXPECT_EQ(L"sn_room", CFileAppender::SafeFileName(L"sn_room"));
    ILogger* sneaky = engine->GetLogManager()->CreateLogger(L"../escape", 1);
    sneaky->Warning(L"x");
    EXPECT_NE("", folders.ReadLog("___escape.log"));
}

// A log folder that others can write to: a link or another user's file
// under a log file's name is never written through.
TEST(LogFiles, ALinkOrAnotherUsersFileUnderTheNameIsLeftAlone)
{
    EngineFolders folders;
    const std::string victim = folders.Root() + "/victim";
    std::ofstream(victim) << "keep";
    // The link has to be in place before the engine connects and sets up its log under this name.
    ASSERT_EQ(0, symlink(victim.c_str(), (folders.Log() + "/Engine.log").c_str()));
    // Giving a file to another user needs root, so that half of the test runs only then.
    const bool root = geteuid() == 0;
    if (root) {
        std::ofstream(folders.Log() + "/app.log") << "theirs";
        ASSERT_EQ(0, chown((folders.Log() + "/app.log").c_str(), 65534, 65534));
    }
    IAudioEngine* engine = nullptr;
    const EnginePaths paths = folders.Paths();
    testing::internal::CaptureStdout();
    ASSERT_EQ(0, ConnectToAudioEngine(&engine, &paths));
    WriteToLog(4, L"planted");
    engine->GetLogManager()->CreateLogger(L"app", 3)->Warning(L"planted");
    // This logger has no file waiting under its name and shows that ordinary logging still works
    // in the same folder.
    engine->GetLogManager()->CreateLogger(L"own", 3)->Warning(L"kept");
    ASSERT_EQ(0, DisconnectFromAudioEngine());
    testing::internal::GetCapturedStdout();
    // ReadLog looks in the log folder, hence the step up to the parent where the link's target
    // lies.
    EXPECT_EQ("keep", folders.ReadLog("../victim"));
    if (root) {
        EXPECT_EQ("theirs", folders.ReadLog("app.log"));
    }
    EXPECT_EQ("    (0:0:0) |  WARN | kept\n    (0:0:0) | DEBUG | Closing log file\n", folders.ReadLog("own.log"));
}

}  // namespace
