// The log manager: level words, and lines kept before the engine is there and
// written through the real engine's "app" logger into "app.log".
#include "FileSystemPath.h"
#include "CoreTestSupport.h"

#include "core/CoreImp.h"
#include "services/ConfigurationManagerImpl.h"
#include "services/LogManager.h"
#include "services/PathManager.h"

#include "SonviaAPI.h"

#include <gtest/gtest.h>

#include <thread>

namespace fs = std::filesystem;
using Sonvia::CoreImp;
using Sonvia::Services::LogManager;
using Sonvia::Testing::ReadWholeFile;
using Sonvia::Testing::TemporaryHome;

namespace {

class LogManagerTest : public ::testing::Test {
protected:
    void SetUp() override { CoreImp::Get().Initialize(sonvia::FromPath(home.AppData()), false, false); }
    void TearDown() override
    {
        CoreImp::Get().CloseServices();
        SNV_Disconnect();
    }

    void SetWord(const std::wstring& word)
    {
        CoreImp::Get().GetConfiguration()->GetConfiguration().GetSection(L"appSettings")->Set(L"LogLevel", word);
    }
    std::wstring Word() { return CoreImp::Get().GetConfiguration()->GetConfiguration().GetSection(L"appSettings")->Get(L"LogLevel"); }

    // The engine, connected with the path manager's log and temporary folders.
    void ConnectEngine()
    {
        Sonvia::Services::PathManager* paths = CoreImp::Get().GetPathManager();
        EnginePaths enginePaths;
        enginePaths.AppPath = sonvia::FromPath(home.Root() / "app");
        enginePaths.LogPath = paths->GetLogFolder();
        enginePaths.TempPath = paths->GetTempFolder();
        fs::create_directories(home.Root() / "app" / "Modules");
        ASSERT_EQ(0, SNV_Connect(&enginePaths));
    }
    std::string AppLog() const { return ReadWholeFile(home.Logs() / "app.log"); }

    TemporaryHome home;
    Sonvia::Testing::DeliveryReset delivery;
};

TEST_F(LogManagerTest, LevelWordsInAnyCaseElseNothing)
{
    const std::pair<const wchar_t*, int> words[] = {
        {L"trace", 1}, {L"Debug", 2}, {L"INFO", 3}, {L"WARNING", 4}, {L"error", 5}, {L"fatal", 6},
        {L"off", 7},   {L"", 7},      {L"verbose", 7}, {L"warn", 7},  {L" error", 7},
    };
    for (const auto& [word, level] : words) {
        SetWord(word);
        EXPECT_EQ(level, LogManager::GetLogLevel()) << std::wstring(word).size();
    }
    CoreImp::Get().GetConfiguration()->GetConfiguration().GetSection(L"appSettings")->Remove(L"LogLevel");
    EXPECT_EQ(7, LogManager::GetLogLevel()) << "an absent key";

    for (int level = 0; level <= 9; ++level) {
        LogManager::SetLogLevel(level);
        EXPECT_EQ(level >= 1 && level <= 6 ? level : 7, LogManager::GetLogLevel()) << level;
    }
    LogManager::SetLogLevel(0);
    EXPECT_EQ(L"off", Word());
    LogManager::SetLogLevel(4);
    EXPECT_EQ(L"warning", Word());
}

TEST_F(LogManagerTest, LinesBeforeInitializeAreWrittenInOrderThroughTheEngineLogger)
{
    SetWord(L"debug");
    LogManager* log = LogManager::GetInstance();
    log->LogDebug(L"first, at debug");
    log->LogTrace(L"a trace line the level drops");
    log->LogError(L"second, an error \u00e9");
    Sonvia::Helpers::CoreLog::LogError(L"third, from the core's own diagnostics");
    log->LogWarning(L"fourth, a warning");
    Sonvia::Helpers::CoreLog::LogWarning(L"fifth, the core's warning");
    EXPECT_FALSE(log->IsConnected());

    ConnectEngine();
    log->Initialize();
    ASSERT_TRUE(log->IsConnected());
    const std::string text = AppLog();
    const size_t first = text.find("INFO | first, at debug");
    const size_t second = text.find("ERROR | second, an error \xc3\xa9");
    const size_t third = text.find("third, from the core's own diagnostics");
    const size_t fourth = text.find(" WARN | fourth, a warning");
    const size_t fifth = text.find(" WARN | fifth, the core's warning");
    EXPECT_NE(std::string::npos, first) << text;
    EXPECT_LT(first, second) << text;
    EXPECT_LT(second, third) << text;
    EXPECT_LT(third, fourth) << text;
    EXPECT_LT(fourth, fifth) << text;
    EXPECT_NE(std::string::npos, fifth) << text;
    EXPECT_EQ(std::string::npos, text.find("a trace line")) << text;

    // Lines are filtered as they come: the threshold may rise at once.
    LogManager::SetLogLevel(5);
    log->LogDebug(L"debug after raising");
    log->LogWarning(L"warning above the error level");
    log->LogError(L"error after raising");
    LogManager::SetLogLevel(4);
    log->LogDebug(L"debug at the warning level");
    log->LogWarning(L"warning at the warning level");
    LogManager::SetLogLevel(0);
    log->LogError(L"error while off");
    const std::string later = AppLog();
    EXPECT_EQ(std::string::npos, later.find("debug after raising"));
    EXPECT_EQ(std::string::npos, later.find("warning above the error level"));
    EXPECT_NE(std::string::npos, later.find("error after raising"));
    EXPECT_EQ(std::string::npos, later.find("debug at the warning level"));
    EXPECT_NE(std::string::npos, later.find(" WARN | warning at the warning level"));
    EXPECT_EQ(std::string::npos, later.find("error while off"));

    log->Close();
    log->LogError(L"kept again once closed");
    EXPECT_EQ(std::string::npos, AppLog().find("kept again")) << "nothing reaches the engine after Close";
}

TEST_F(LogManagerTest, TraceLevelWritesTraceLinesAndWorkersLogSafely)
{
    SetWord(L"TRACE");
    ConnectEngine();
    LogManager* log = LogManager::GetInstance();
    log->Initialize();
    log->LogTrace(L"a trace line");
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([log, t] {
            for (int i = 0; i < 200; ++i)
                log->LogError(L"worker " + std::to_wstring(t) + L" line " + std::to_wstring(i));
        });
    }
    for (int i = 0; i < 50; ++i)
        LogManager::SetLogLevel(i % 2 == 0 ? 1 : 5);
    for (std::thread& worker : workers)
        worker.join();
    const std::string text = AppLog();
    EXPECT_NE(std::string::npos, text.find("TRACE | a trace line")) << text;
    for (int t = 0; t < 4; ++t)
        EXPECT_NE(std::string::npos, text.find("worker " + std::to_string(t) + " line 199"));
}

TEST_F(LogManagerTest, NoLineWritesTheUserAndPasswordOfAnAddress)
{
    SetWord(L"trace");
    LogManager* log = LogManager::GetInstance();
    log->LogError(L"kept: http://user:secret@radio.example/live failed");
    ConnectEngine();
    log->Initialize();
    log->LogTrace(L"ftp://me:secret@files.example/a.m3u and https://secret@host/x");
    Sonvia::Helpers::CoreLog::LogError(L"WebClient Error: http://a:secret@host/ cannot be reached");
    const std::string text = AppLog();
    EXPECT_EQ(std::string::npos, text.find("secret")) << text;
    EXPECT_NE(std::string::npos, text.find("kept: http://radio.example/live failed")) << text;
    EXPECT_NE(std::string::npos, text.find("ftp://files.example/a.m3u and https://host/x")) << text;
    EXPECT_NE(std::string::npos, text.find("WebClient Error: http://host/ cannot be reached")) << text;
}

// Whatever a caller hands over, a message is one line of the file: a
// character that could end it or start another is written as an escape.
TEST_F(LogManagerTest, EveryMessageIsOneLineWithItsControlCharactersEscaped)
{
    SetWord(L"error");
    ConnectEngine();
    LogManager* log = LogManager::GetInstance();
    log->Initialize();
    const struct {
        std::wstring text;
        std::string written;
    } cases[] = {
        {L"lf\n    (0:0:0) | ERROR | forged", "lf\\n    (0:0:0) | ERROR | forged"},
        {L"cr\rover", "cr\\rover"},
        {L"crlf\r\n", "crlf\\r\\n"},
        {std::wstring(L"nul\0byte", 8), "nul\\0byte"},
        {L"esc\x1b[31mred", "esc\\x1b[31mred"},
        {L"tab\tbell\a vt\v ff\f us\x1f", "tab\\tbell\\x07 vt\\x0b ff\\x0c us\\x1f"},
        {L"del\x7f", "del\\x7f"},
        {L"nel\x85 csi\x9b", "nel\\x85 csi\\x9b"},
        {L"line\u2028para\u2029", "line\\u2028para\\u2029"},
        // A control of the text's direction in a name would turn the words after it around.
        {L"file \u202egakcap.sns cannot be read", "file \\u202egakcap.sns cannot be read"},
        {L"lre\u202a rle\u202b pdf\u202c lro\u202d", "lre\\u202a rle\\u202b pdf\\u202c lro\\u202d"},
        {L"lri\u2066 rli\u2067 fsi\u2068 pdi\u2069", "lri\\u2066 rli\\u2067 fsi\\u2068 pdi\\u2069"},
        {L"lrm\u200e rlm\u200f alm\u061c", "lrm\\u200e rlm\\u200f alm\\u061c"},
        // Letters of either direction and the joiners of a cluster stay.
        {L"\u05e9\u05dc\u05d5\u05dd \u0633\u0644\u0627\u0645 \U0001f469\u200d\U0001f4bb",
         "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd8\xb3\xd9\x84\xd8\xa7\xd9\x85 "
         "\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbb"},
        {L"a \\n stays", "a \\n stays"},
        {L"caf\u00e9 \u266b", "caf\xc3\xa9 \xe2\x99\xab"},
    };
    for (const auto& c : cases)
        log->LogError(c.text);
    Sonvia::Helpers::CoreLog::LogError(L"core\r\nline");

    std::vector<std::string> lines;
    const std::string text = AppLog();
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        ASSERT_NE(std::string::npos, end) << "every line ends with a line feed";
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    ASSERT_EQ(std::size(cases) + 1, lines.size()) << text;
    for (size_t n = 0; n < std::size(cases); ++n)
        EXPECT_EQ("    (0:0:0) | ERROR | " + cases[n].written, lines[n]);
    EXPECT_EQ("    (0:0:0) | ERROR | core\\r\\nline", lines.back());
}

TEST_F(LogManagerTest, WithoutAnEngineItStaysUnconnected)
{
    LogManager* log = LogManager::GetInstance();
    log->LogError(L"kept");
    log->Initialize();
    EXPECT_FALSE(log->IsConnected());
    EXPECT_STREQ("Log Manager", log->GetName());
}

}  // namespace
