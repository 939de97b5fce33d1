// The whole program under a private X server, started with a web address the
// way a user or a desktop hands one over: a song on the web plays whatever
// the letter case of its scheme and with a space written raw, an https song
// becomes an entry like an http one, and an address of no other kind is told;
// a stream that fails on its server's certificate is told so, a station's
// name is shown on one line, and a stream still connecting leaves no file.
#include "ChildProgram.h"
#include "ProgramHome.h"
#include "ProgramTestMain.h"
#include "XvfbServer.h"

#include "InfoPanel.h"
#include "MainForm.h"
#include "SonviaApp.h"
#include "ToolPanel.h"
#include "TrackControl.h"

#include "TestMedia.h"
#include "support/LocalHttpServer.h"
#include "support/LocalTlsServer.h"

#include "core/CoreImp.h"
#include "engine/Engine.h"
#include "helpers/Utf8Text.h"
#include "manager/PlaylistManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Sonvia::SonviaApp;
using Sonvia::Testing::ChildProgram;
using Sonvia::Testing::MainWindowUp;
using Sonvia::Testing::ProgramHome;
using Sonvia::Testing::ProgramOutcome;
using Sonvia::Testing::ProgramScript;

namespace {

// A note counts when it begins with "dialog " and holds the text. rfind with position 0 can match
// nowhere but at the start, so it serves as a prefix test; a note like "ok the song plays" is
// passed over whatever its words are.
bool HasDialogWith(const ProgramOutcome& outcome, const std::string& text)
{
    for (const std::string& note : outcome.notes) {
        if (note.rfind("dialog ", 0) == 0 && note.find(text) != std::string::npos)
            return true;
    }
    return false;
}

// Answers false, without failing the test, while there is no playlist manager or no current entry,
// so a wait can ask it again and again as the program starts. The location must equal the wanted
// text exactly; isProtected is needed for the call but plays no part in the answer.
bool IsCurrentEntry(const std::wstring& wanted)
{
    Sonvia::Services::PlaylistManager* playlists = Sonvia::CoreImp::Get().GetPlaylistManager();
    std::wstring location;
    bool isProtected = false;
    return playlists != nullptr && playlists->GetCurrentEntry(location, isProtected) && location == wanted;
}

TEST(WebSongProgram, ASongOnTheWebInCapitalsAndWithARawSpacePlaysAndHttpsBecomesAnEntry)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    home.WriteNullOutputOptions();
    fs::create_directories(home.Root() / "music");
    const std::string wav = (home.Root() / "music" / "served.wav").string();
    // WriteWav answers with an empty text when it succeeds. Any other text ends the test here and
    // is printed, before a broken file could look like a playing fault.
    ASSERT_EQ("", sonvia::input::test::WriteWav(wav, sonvia::input::test::MakeSignal(20 * 44100, 2), 2, 44100));
    std::ifstream file(wav, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    sonvia::test::LocalHttpServer server;
    // The route has the space as %20 while the address handed to the program has it raw, so the
    // program must escape it by itself. The reply works on its own copy of the bytes.
    server.route("/songs/my%20song.wav", [bytes](const sonvia::test::HttpRequest&, sonvia::test::HttpReply& reply) {
        reply.sendResponse(200, bytes, "audio/wav");
    });

    // Static, because the checks in the script capture nothing and still have to read it. It is
    // filled before Run.
    static std::wstring song;
    std::string address = server.url("/songs/my song.wav");
    address.replace(0, 4, "HTTP");
    song = Sonvia::Helpers::FromUtf8(address);
    ProgramScript plays;
    plays
        .WaitFor("the song plays",
                 [](SonviaApp& app) {
                     Sonvia::Services::Engine& engine = *Sonvia::CoreImp::Get().GetEngine();
                     // All of these must hold at the same poll. The entry and the engine's source
                     // 0 are both compared with the address as it was given, so neither may swap
                     // in a lower-case scheme or an escaped space.
                     return MainWindowUp(app) && IsCurrentEntry(song) && engine.IsPlaying() &&
                            engine.GetSourceName(0) == song;
                 },
                 30000)
        .Close();
    // The run is allowed 120000, well above the 30000 of the wait, so a song that never plays
    // shows up as a missing "ok" note.
    const ProgramOutcome played = ChildProgram(home, plays, {address}).Run(120000);
    EXPECT_TRUE(played.HasNote("ok the song plays")) << played.Describe();
    EXPECT_EQ(0, played.exitCode) << played.Describe();
    // An assertion that stops the test, since back() on an empty list is undefined.
    ASSERT_FALSE(server.requests().empty());
    // What went over the wire is the escaped form, "my%20song.wav", although the entry keeps the
    // raw space.
    EXPECT_EQ("/songs/my%20song.wav", server.requests().back().path);

    // No server here speaks TLS: the song is taken, and its failure is the stream's.
    static std::wstring secure;
    secure = L"https://127.0.0.1:" + std::to_wstring(sonvia::test::closedPort()) + L"/secure.mp3";
    // This script does not ask whether anything plays. It is enough that the https address becomes
    // the current entry unchanged and that the program still ends with exit code 0.
    ProgramScript taken;
    taken
        .WaitFor("the https song is the current entry",
                 [](SonviaApp& app) { return MainWindowUp(app) && IsCurrentEntry(secure); }, 30000)
        .Close();
    const ProgramOutcome secured = ChildProgram(home, taken, {Sonvia::Helpers::ToUtf8(secure)}).Run(120000);
    EXPECT_TRUE(secured.HasNote("ok the https song is the current entry")) << secured.Describe();
    EXPECT_EQ(0, secured.exitCode) << secured.Describe();
}

TEST(WebSongProgram, AnAddressThatIsNeitherAFileNorOnTheWebIsTold)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    home.WriteNullOutputOptions();
    ProgramScript script;
    // The script waits for nothing but the window; the dialog is looked for among the notes once
    // the program has ended.
    script.WaitFor("the window is up", MainWindowUp, 30000).Close();
    const ProgramOutcome outcome = ChildProgram(home, script, {"gopher://127.0.0.1/song.mp3"}).Run(120000);
    EXPECT_EQ(0, outcome.exitCode) << outcome.Describe();
    // The message quotes the address just as it was given, scheme included, so an address first
    // turned into a file path would not match.
    EXPECT_TRUE(HasDialogWith(outcome, "\"gopher://127.0.0.1/song.mp3\" cannot be opened")) << outcome.Describe();
}

TEST(WebSongProgram, AStreamWhoseCertificateIsNotAcceptedIsToldSoInTheBoxAndTheLog)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    home.WriteNullOutputOptions();
    sonvia::test::LocalTlsServer selfSigned;
    const std::string address = selfSigned.url("/secure.mp3");
    // The part that the box and the log have in common. The log puts "a stream did not start: "
    // before it and the box text is matched with ": " before it; the address follows after the
    // comma.
    const std::string told = "Could not make a secure connection to the remote stream (its certificate was not "
                             "accepted, or TLS failed),";
    static std::string log;
    static std::string logged;
    log = home.AppLog().string();
    logged = "a stream did not start: " + told;
    // The wait reads the whole log again at each poll, so the program is closed only after the
    // failure has been written.
    ProgramScript script;
    script
        .WaitFor("the failure is logged",
                 [](SonviaApp&) { return Sonvia::Testing::ReadFileText(log).find(logged) != std::string::npos; },
                 30000)
        .Close();
    const ProgramOutcome outcome = ChildProgram(home, script, {address}).Run(120000);
    EXPECT_TRUE(outcome.HasNote("ok the failure is logged")) << outcome.Describe();
    EXPECT_EQ(0, outcome.exitCode) << outcome.Describe();
    EXPECT_TRUE(HasDialogWith(outcome, ": " + told)) << outcome.Describe();
    // In the source "\\n" is a backslash and the letter n: the log writes the message's line break
    // as those two characters, which keeps the address on the same log line.
    EXPECT_NE(std::string::npos, home.ReadLog().find(logged + "\\n" + address)) << home.ReadLog();
    // Shows that the failure came from talking to this server. More than one connection is
    // allowed.
    EXPECT_GE(selfSigned.connections(), 1);
}

// Goes from the main form through the tool panel to the info panel. If one of these is not there
// yet, the cast of a null pointer gives null and the answer is an empty text, so a wait may call
// this during the start.
std::wstring SongLine()
{
    Sonvia::UI::MainForm* form = Sonvia::UI::MainForm::GetInstance();
    auto* tool = form != nullptr ? dynamic_cast<Sonvia::UI::Panels::ToolPanel*>(form->GetPanels().tool) : nullptr;
    auto* info = tool != nullptr ? dynamic_cast<Sonvia::UI::Panels::InfoPanel*>(tool->GetInfo()) : nullptr;
    return info != nullptr ? info->GetTrack()->GetSongText().ToStdWstring() : std::wstring();
}

// A station's name from its answer's headers, with an escape sequence and a
// carriage return in it, shows them as the log writes them.
TEST(WebSongProgram, AStationsNameIsShownOnOneLine)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    home.WriteNullOutputOptions();
    const std::string mp3 = (home.Root() / "served.mp3").string();
    ASSERT_EQ("", sonvia::input::test::WriteMp3(mp3, sonvia::input::test::MakeSignal(30 * 44100, 2), 2, 44100));
    std::ifstream file(mp3, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    sonvia::test::LocalHttpServer server;
    server.route("/radio", [bytes](const sonvia::test::HttpRequest&, sonvia::test::HttpReply& reply) {
        // The headers are written by hand to get the raw escape character and a lone carriage
        // return into the name. The hex escape \x1b ends at "[", which is no hex digit.
        reply.send("HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nicy-name: Radio\x1b[2J\rRed\r\n\r\n");
        reply.send(bytes);
    });
    ProgramScript script;
    // The first wait looks for "Radio" alone, so the line is printed before the strict check; if
    // that one fails, the output tells what was shown. The strict check is a prefix test, and its
    // doubled backslashes stand for visible characters.
    script
        .WaitFor("the station's name is shown",
                 [](SonviaApp& app) {
                     return MainWindowUp(app) && SongLine().find(L"Radio") != std::wstring::npos;
                 },
                 30000)
        .Then("the song line is read",
              [](SonviaApp&) { std::fprintf(stderr, "song line: %s\n", Sonvia::Helpers::ToUtf8(SongLine()).c_str()); })
        .WaitFor("the name is one line with its escapes",
                 [](SonviaApp&) { return SongLine().rfind(L"Radio\\x1b[2J\\rRed", 0) == 0; }, 2000)
        .Close();
    const ProgramOutcome outcome = ChildProgram(home, script, {server.url("/radio")}).Run(120000);
    EXPECT_TRUE(outcome.HasNote("ok the station's name is shown")) << outcome.Describe();
    EXPECT_TRUE(outcome.HasNote("ok the name is one line with its escapes")) << outcome.Describe();
    EXPECT_EQ(0, outcome.exitCode) << outcome.Describe();
}

// Closed while its stream still connects to a server that never answers: the
// program ends at once and leaves no file of the stream behind.
TEST(WebSongProgram, AStreamStillConnectingAtTheCloseLeavesNoFile)
{
    ProgramHome home(Sonvia::Testing::ProgramXvfb().Display());
    home.WriteNullOutputOptions();
    sonvia::test::LocalHttpServer server;
    server.route("/silent.mp3", [](const sonvia::test::HttpRequest&, sonvia::test::HttpReply& reply) {
        // Two minutes is longer than the 60000 the run is given, so the program gets no answer in
        // its lifetime.
        reply.waitForClose(std::chrono::minutes(2));
    });
    static fs::path temp;
    temp = home.UserData() / "temp";
    // Used by the script while the program runs and again after it has ended. With an error code
    // the iterator does not throw on a folder that is missing, and the list is then empty.
    const auto streamFiles = [] {
        std::vector<std::string> files;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(temp, error))
            if (entry.path().filename().string().rfind("stream-", 0) == 0)
                files.push_back(entry.path().filename().string());
        return files;
    };
    static std::function<std::vector<std::string>()> listed;
    listed = streamFiles;
    ProgramScript script;
    // A "stream-" file has to be seen first; otherwise the empty list at the end would prove
    // nothing.
    script
        .WaitFor("the stream is connecting",
                 [](SonviaApp& app) { return MainWindowUp(app) && !listed().empty(); }, 30000)
        .Close();
    const ProgramOutcome outcome = ChildProgram(home, script, {server.url("/silent.mp3")}).Run(60000);
    EXPECT_TRUE(outcome.HasNote("ok the stream is connecting")) << outcome.Describe();
    EXPECT_EQ(0, outcome.exitCode) << outcome.Describe();
    // Comparing the lists themselves makes a failure print the names of the files left behind.
    EXPECT_EQ(std::vector<std::string>{}, streamFiles());
}

}  // namespace
