// Text commands and "sns://" links, dispatched to recording groups and a
// recording command host; malformed input is refused, never run.
#include "FileSystemPath.h"
#include "CoreTestSupport.h"
#include "FakeServiceCatalog.h"

#include "core/CoreImp.h"
#include "core/IAppUpgrader.h"
#include "events/StatusEventArgs.h"
#include "helpers/Action.h"
#include "services/ActionManager.h"
#include "services/CommandManager.h"
#include "services/StatusManager.h"

#include <gtest/gtest.h>

#include <cstring>

namespace fs = std::filesystem;
using Sonvia::CoreImp;
using Sonvia::Services::CommandManager;
using Sonvia::Testing::FakeService;
using Sonvia::Testing::Journal;

namespace {

class Group : public Sonvia::API::IActionGroup {
public:
    void GetName(char* buffer) override { std::strcpy(buffer, "grp"); }
    int GetCount() override { return 0; }
    Sonvia::API::IAction* GetAction(int) override { return nullptr; }
    void Execute(int action) override { Journal().push_back("Execute " + std::to_string(action)); }
    bool IsEnabled(int) override { return true; }
    int GetCheckState(int) override { return 0; }
    int FindAction(int) override { return -1; }
    SONVIA_RESERVED_SLOTS
};

class Upgrader : public Sonvia::IAppUpgrader {
public:
    bool CheckVersion(const Sonvia::Version& required, bool checkMinor, bool checkBuild) override
    {
        if (required.IsCoveredBy(Sonvia::Version(L"1.1.6.0"), checkMinor, checkBuild))
            return false;
        ShowUpgradePrompt();
        return true;
    }
    void ShowUpgradePrompt() override { Journal().push_back("upgrade offered"); }
};

class CommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        catalog.connectEngine = false;
        CoreImp::Get().SetServiceCatalog(&catalog);
        CoreImp::Get().SetAppUpgrader(&upgrader);
        CoreImp::Get().Initialize(sonvia::FromPath(home.AppData()), false, false);
        CoreImp::Get().CreateServices();
        CoreImp::Get().GetActionManager()->RegisterActionGroup(&group);
        Journal().clear();
    }
    void TearDown() override
    {
        CoreImp::Get().CloseServices();
        CoreImp::Get().SetServiceCatalog(nullptr);
        CoreImp::Get().SetAppUpgrader(nullptr);
    }
    CommandManager& Commands() { return *CoreImp::Get().GetCommandManager(); }
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(Journal());
        return taken;
    }
    FakeService& ServiceNamed(const char* prefix)
    {
        return *static_cast<FakeService*>(Commands().GetCommandGroup(prefix));
    }

    Sonvia::Testing::TemporaryHome home;
    Sonvia::Testing::DeliveryReset delivery;
    Sonvia::Testing::FakeServiceCatalog catalog;
    Upgrader upgrader;
    Group group;
};

TEST_F(CommandTest, GroupsAreReplacedAndLookedUpByPrefix)
{
    FakeService other("Other");
    Sonvia::Services::ICommandGroup* engine = Commands().GetCommandGroup("ae");
    Commands().RegisterCommandGroup("ae", &other);
    EXPECT_EQ(&other, Commands().GetCommandGroup("ae"));
    EXPECT_EQ(nullptr, Commands().GetCommandGroup("xx"));
    EXPECT_EQ(nullptr, Commands().GetCommandGroup(nullptr));
    Commands().RegisterCommandGroup("ae", engine);
}

TEST_F(CommandTest, TextCommands)
{
    const fs::path package = home.Root() / "local.sns";
    const fs::path song = home.Root() / "local.mp3";
    Sonvia::Testing::WriteWholeFile(package, "x");
    Sonvia::Testing::WriteWholeFile(song, "x");

    struct Case {
        const wchar_t* command;
        std::wstring arguments;
        bool answer;
        std::vector<std::string> done;
    };
    const Case cases[] = {
        {L"ExecuteAction", L"grp", false, {}},
        {L"ExecuteAction", L"grp,3.9", true, {"Execute 3"}},
        {L"ExecuteAction", L"grp,-2.7", true, {"Execute -2"}},
        {L"ExecuteAction", L"nobody,1", true, {}},
        {L"ExecuteAction", L"grp,abc", false, {}},
        {L"ExecuteAction", L"grp,99999999999999999999", false, {}},
        {L"ExecuteAction", L"grp,,", false, {}},
        {L"PlayFile", L"/music/a.mp3", true, {"PlayFile /music/a.mp3"}},
        {L"PlayFile", L"", false, {}},
        {L"LoadSkin", sonvia::FromPath(song), true, {}},
        {L"LoadSkin", sonvia::FromPath(package), true, {"LoadSkin " + package.string(), "PlayCurrentEntry"}},
        // A package from the web: the Echoverse group loads it once it is in.
        {L"LoadSkin", L"http://host/remote.sns", true,
         {"Echoverse Manager load baseUrl=http://host/remote.sns sonvia:playWhenIdle=1"}},
        {L"LoadSkin", L"http://host/remote.sna", false, {}},
        // A signed link: a package by its path, fetched with its query.
        {L"LoadSkin", L"http://host/remote.sns?token=abc", true,
         {"Echoverse Manager load baseUrl=http://host/remote.sns?token=abc sonvia:playWhenIdle=1"}},
        {L"LoadSkin", L"http://host/get?f=remote.sns", false, {}},
        {L"LoadSkin", sonvia::FromPath(home.Root() / "missing.sns"), false, {}},
        {L"LoadSkin", L"", false, {}},
        {L"PlayAudio", L"1,,2,,", true, {"Audio Engine PlayAudio [1] [] [2]"}},
        {L"StopAudio", L"", true, {"Audio Engine StopAudio"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Sonvia::Testing::Narrow(std::wstring(c.command) + L" " + c.arguments));
        EXPECT_EQ(c.answer, Commands().ExecuteCommand(c.command, c.arguments));
        EXPECT_EQ(c.done, Take());
    }

    catalog.playing = true;
    EXPECT_TRUE(Commands().ExecuteCommand(L"LoadSkin", sonvia::FromPath(package)));
    EXPECT_EQ((std::vector<std::string>{"LoadSkin " + package.string()}), Take()) << "already playing";
    catalog.skinFails = true;
    EXPECT_FALSE(Commands().ExecuteCommand(L"LoadSkin", sonvia::FromPath(package)));
    ServiceNamed("ae").answer = false;
    EXPECT_FALSE(Commands().ExecuteCommand(L"ShowItems", L"1"));
}

TEST_F(CommandTest, PendingCommandsRunAtIdleInNameOrderOnce)
{
    Commands().AddPendingCommand(L"StopAudio", L"");
    Commands().AddPendingCommand(L"PlayFile", L"/a.mp3");
    Commands().AddPendingCommand(L"PlayFile", L"/b.mp3");
    EXPECT_EQ(2u, Commands().GetPendingCount());
    Commands().ProcessPendingCommands();
    EXPECT_EQ((std::vector<std::string>{"PlayFile /b.mp3", "Audio Engine StopAudio"}), Take());
    Commands().ProcessPendingCommands();
    EXPECT_TRUE(Take().empty());
}

TEST_F(CommandTest, ParseQueryKeepsTheLastValueAndDecodesValuesOnly)
{
    const auto parameters = CommandManager::ParseUrl(L"http://host/p?a=1&a=2&b&c=%41&d%41=x+y&e=caf%C3%A9&f=");
    const CommandManager::Parameters expected = {
        {L"a", L"2"}, {L"c", L"A"}, {L"d%41", L"x+y"}, {L"e", L"caf\u00e9"}, {L"f", L""}};
    EXPECT_EQ(expected, parameters);
    EXPECT_TRUE(CommandManager::ParseUrl(L"http://host/p").empty());

    std::wstring url = L"http://host/p?x=1";
    std::wstring base;
    CommandManager::ParseQuery(Sonvia::Helpers::UriParts::Parse("http://host/p?x=1"), url, base);
    EXPECT_EQ(L"http://host/p", base);
    bool valid = true;
    CommandManager::ParseQuery(Sonvia::Helpers::UriParts::Parse("x?a=%zz"), url, base, &valid);
    EXPECT_FALSE(valid);
    valid = true;
    CommandManager::ParseQuery(Sonvia::Helpers::UriParts::Parse("x?a=%FF%FE"), url, base, &valid);
    EXPECT_FALSE(valid);
}

TEST_F(CommandTest, SchemeAddressesReachTheirGroupOrPlay)
{
    struct Case {
        const wchar_t* url;
        std::vector<std::string> done;
        int flag;
    };
    const Case cases[] = {
        {L"sns://www.site.example/sonvia/x?g=qm&c=plview&id=42&type=1",
         {"Queue Manager plview baseUrl=http://www.site.example/sonvia/x c=plview g=qm id=42 type=1 v="}, 1},
        {L"sns://http//host/path/a.sns",
         {"Echoverse Manager load baseUrl=http://host/path/a.sns g= sonvia:playWhenIdle=1 v="}, 1},
        {L"sns://host/pack/extra.sna?id=3", {"Queue Manager package baseUrl=http://host/pack/extra.sna g= id=3 v="}, 1},
        {L"sns://host/x.mp3?g=qm", {"PlayFile http://host/x.mp3?g=qm"}, 1},
        {L"SNS://host/x.mp3", {"PlayFile http://host/x.mp3"}, 1},
        // A user and password, or a port, make no scheme of their own.
        {L"sns://bob:secret@host:8080/l.m3u?g=qm&c=pladd",
         {"Queue Manager pladd baseUrl=http://bob:secret@host:8080/l.m3u c=pladd g=qm v="}, 1},
        {L"sns://bob:secret@host/a.sns",
         {"Echoverse Manager load baseUrl=http://bob:secret@host/a.sns g= sonvia:playWhenIdle=1 v="}, 1},
        {L"sns://bob@host/p.sna", {"Queue Manager package baseUrl=http://bob@host/p.sna g= v="}, 1},
        {L"sns://localhost:8080/p.sna", {"Queue Manager package baseUrl=http://localhost:8080/p.sna g= v="}, 1},
        {L"sns://https://bob:secret@host/a.sns",
         {"Echoverse Manager load baseUrl=https://bob:secret@host/a.sns g= sonvia:playWhenIdle=1 v="}, 1},
        // Only the command service asks a group to play once a package is in.
        {L"sns://host/a?g=ev&c=load&sonvia:playWhenIdle=1",
         {"Echoverse Manager load baseUrl=http://host/a c=load g=ev v="}, 1},
        {L"sns://host/a?g=ev&c=load&baseUrl=http://evil/", {"Echoverse Manager load baseUrl=http://host/a c=load g=ev v="}, 1},
        {L"sns://host/a?g=zz&c=load", {}, 1},
        {L"sns://host/a?v=1.1.5.0&g=ev&c=load", {"Echoverse Manager load baseUrl=http://host/a c=load g=ev v=1.1.5.0"}, 1},
        {L"sns://host/a?v=2.0.0.0&g=ev&c=load", {"upgrade offered"}, 1},
        {L"sns://host/a?g=ev&c=load&name=%zz", {}, 1},
        {L"sns://host/a?g=ev&c=load&name=%C3", {}, 1},
        {L"/music/b.mp3", {"AddLocations 7 /music/b.mp3", "PlayEntry 7 0"}, 0},
        // A package address with a query (a signed link) is a package by its path.
        {L"http://host/v/good.sns?token=abc",
         {"Echoverse Manager load baseUrl=http://host/v/good.sns?token=abc g= sonvia:playWhenIdle=1 v="}, 0},
        {L"https://host/v/songs.SNA?sig=a/b.mp3#top",
         {"Queue Manager package baseUrl=https://host/v/songs.SNA?sig=a/b.mp3#top g= v="}, 0},
        {L"http://host/get?f=good.sns", {"AddLocations 7 http://host/get?f=good.sns", "PlayEntry 7 0"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Sonvia::Testing::Narrow(c.url));
        int flag = -1;
        Commands().ExecuteUrl(c.url, &flag);
        EXPECT_EQ(c.flag, flag);
        EXPECT_EQ(c.done, Take());
    }

    catalog.addedIndex = -1;
    Commands().ExecuteUrl(L"/music/missing.mp3", nullptr);
    EXPECT_EQ((std::vector<std::string>{"AddLocations 7 /music/missing.mp3"}), Take()) << "nothing added, nothing played";

    ServiceNamed("qm").returnValue = L"/home/u/list.xspf";
    EXPECT_EQ(L"/home/u/list.xspf", Commands().ExecuteUrl(L"sns://host/a?g=qm&c=pladd", nullptr));
    EXPECT_EQ(L"carried", Commands().ExecuteUrl(L"sns://host/a?g=zz&c=x&returnValue=carried", nullptr))
        << "an unknown group executes nothing and answers what the address carried";
}

std::wstring Wide(const std::string& text)
{
    return sonvia::PathText(text);
}

// Message boxes the command service shows, in the journal as "told TEXT".
class ToldMessages : public Sonvia::API::IEventHandler {
public:
    ToldMessages() { CoreImp::Get().GetStatusManager()->StatusChanged.Subscribe(this); }
    ~ToldMessages() override { CoreImp::Get().GetStatusManager()->StatusChanged.Unsubscribe(this); }
    int Invoke(Sonvia::API::IBase*, Sonvia::API::IEventArgs* args) override
    {
        auto* status = static_cast<Sonvia::StatusEventArgs*>(args);
        if (status->Kind == Sonvia::StatusEventArgs::Message)
            Journal().push_back("told " + Sonvia::Testing::Narrow(status->Text));
        return 0;
    }
    SONVIA_RESERVED_SLOTS
};

TEST_F(CommandTest, APackageFileTheUserOpensIsLoadedOrInstalledWhereAPageNamingItGoesToTheGroup)
{
    ToldMessages told;
    const std::string echoverse = (home.Root() / "room.sns").string();
    const std::string capitals = (home.Root() / "ROOM.SNS").string();
    const std::string addOn = (home.Root() / "songs.sna").string();
    for (const std::string& file : {echoverse, capitals, addOn})
        Sonvia::Testing::WriteWholeFile(file, "x");
    const std::string missing = (home.Root() / "gone.sns").string();
    const std::string copy = (home.Root() / "skins" / "room.sns").string();
    catalog.downloadedPath = Wide(copy);

    using Origin = CommandManager::Origin;
    struct Case {
        std::string text;
        Origin origin;
        std::vector<std::string> done;
        std::string answer;
    };
    const Case cases[] = {
        {echoverse, Origin::User, {"OpenSkinFile " + echoverse, "PlayCurrentEntry"}, copy},
        {capitals, Origin::User, {"OpenSkinFile " + capitals, "PlayCurrentEntry"}, copy},
        {addOn, Origin::User, {"InstallPackageFile " + addOn}, addOn},
        // What is no file of this machine goes its usual way, whoever asks.
        {missing, Origin::User, {"Echoverse Manager load baseUrl=" + missing + " g= sonvia:playWhenIdle=1 v="}, ""},
        {"sns://host/a.sns", Origin::User,
         {"Echoverse Manager load baseUrl=http://host/a.sns g= sonvia:playWhenIdle=1 v="}, ""},
        // A page or a link naming the same files: the groups, which refuse them.
        {echoverse, Origin::Outside,
         {"Echoverse Manager load baseUrl=" + echoverse + " g= sonvia:playWhenIdle=1 v="}, ""},
        {addOn, Origin::Outside, {"Queue Manager package baseUrl=" + addOn + " g= v="}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + (c.origin == Origin::User ? " by the user" : " from outside"));
        int flag = -1;
        EXPECT_EQ(Wide(c.answer), Commands().ExecuteUrl(Wide(c.text), &flag, c.origin));
        EXPECT_EQ(c.text.rfind("sns://", 0) == 0 ? 1 : 0, flag);
        EXPECT_EQ(c.done, Take());
    }

    catalog.playing = true;
    Commands().ExecuteUrl(Wide(echoverse), nullptr, Origin::User);
    EXPECT_EQ((std::vector<std::string>{"OpenSkinFile " + echoverse}), Take()) << "already playing";

    // What fails is told.
    catalog.downloadedPath.clear();
    EXPECT_EQ(L"", Commands().ExecuteUrl(Wide(echoverse), nullptr, Origin::User));
    EXPECT_EQ((std::vector<std::string>{"OpenSkinFile " + echoverse, "told Failed to Load Echoverse: " + echoverse}),
              Take());
    // A name from outside shows as the log writes it: its line feed makes no line of the box.
    const std::string odd = (home.Root() / "ro\nom\x1b.sns").string();
    Sonvia::Testing::WriteWholeFile(odd, "x");
    Commands().ExecuteUrl(Wide(odd), nullptr, Origin::User);
    EXPECT_EQ((std::vector<std::string>{"OpenSkinFile " + odd, "told Failed to Load Echoverse: " +
                                                                   home.Root().string() + "/ro\\nom\\x1b.sns"}),
              Take());
    catalog.skinFails = true;
    Commands().ExecuteUrl(Wide(echoverse), nullptr, Origin::User);
    EXPECT_EQ((std::vector<std::string>{"OpenSkinFile " + echoverse, "told a bad package"}), Take());
    Commands().ExecuteUrl(Wide(addOn), nullptr, Origin::User);
    EXPECT_EQ((std::vector<std::string>{"InstallPackageFile " + addOn, "told a bad add-on package"}), Take());
}

TEST_F(CommandTest, NothingRunsOnceClosed)
{
    Commands().AddPendingCommand(L"PlayFile", L"/a.mp3");
    Commands().Close();
    EXPECT_FALSE(Commands().ExecuteCommand(L"PlayFile", L"/a.mp3"));
    EXPECT_EQ(L"", Commands().ExecuteUrl(L"/music/b.mp3", nullptr));
    Commands().ProcessPendingCommands();
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(nullptr, Commands().GetCommandGroup("ae"));
}

}  // namespace
