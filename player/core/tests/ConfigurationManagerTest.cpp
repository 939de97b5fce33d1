// The configuration manager with real files under a temporary home: the
// built-in settings, "Sonvia.exe.config" on top, and "options.xml" read,
// checked, kept aside when bad, and saved.
#include "FileSystemPath.h"
#include "CoreTestSupport.h"

#include "core/CoreImp.h"
#include "services/ConfigurationManagerImpl.h"
#include "services/PathManager.h"
#include "events/ExitEventArgs.h"
#include "settings/PropertyEventArgs.h"

#include <gtest/gtest.h>

#include <set>

namespace fs = std::filesystem;
using Sonvia::CoreImp;
using Sonvia::PropertyEventArgs;
using Sonvia::PropertyMap;
using Sonvia::Services::ConfigurationManagerImpl;
using Sonvia::Testing::ReadWholeFile;
using Sonvia::Testing::TemporaryHome;
using Sonvia::Testing::WriteWholeFile;

namespace {

const char* const kCurrentOptions =
    "<options><add key=\"MajorVersion\" value=\"0\"/><add key=\"MinorVersion\" value=\"3\"/>"
    "<audio><add key=\"OutputDevice\" value=\"2\"/></audio></options>";

// An option owner: reads its section on reason 0, stores it on reason 1.
class OptionOwner : public Sonvia::API::IEventHandler {
public:
    int Invoke(Sonvia::API::IBase*, Sonvia::API::IEventArgs* args) override
    {
        const int reason = static_cast<PropertyEventArgs*>(args)->Reason;
        reasons.push_back(reason);
        if (reason == 1)
            CoreImp::Get().GetConfiguration()->GetOptions().GetSection(L"audio")->Set(L"OutputDevice", device);
        return 0;
    }
    std::vector<int> reasons;
    std::wstring device = L"5";
    SONVIA_RESERVED_SLOTS
};

class ConfigurationTest : public ::testing::Test {
protected:
    void Start() { CoreImp::Get().Initialize(sonvia::FromPath(home.AppData()), false, false); }
    void TearDown() override { CoreImp::Get().CloseServices(); }

    ConfigurationManagerImpl& Manager() { return *CoreImp::Get().GetConfiguration(); }
    PropertyMap& AppSettings() { return *Manager().GetConfiguration().GetSection(L"appSettings"); }
    PropertyMap& Audio() { return *Manager().GetOptions().GetSection(L"audio"); }
    fs::path OptionsFile() const { return home.Settings() / "options.xml"; }
    fs::path ConfigFile() const { return home.Settings() / "Sonvia.exe.config"; }
    void WriteSettings(const fs::path& file, const std::string& text)
    {
        fs::create_directories(home.Settings());
        WriteWholeFile(file, text);
    }

    TemporaryHome home;
    Sonvia::Testing::DeliveryReset delivery;
};

TEST_F(ConfigurationTest, BuiltInDefaultsHoldEveryKeyOnce)
{
    Start();
    const auto defaults = ConfigurationManagerImpl::BuiltInDefaults();
    std::set<std::wstring> keys;
    for (const auto& [key, value] : defaults) {
        keys.insert(key);
        EXPECT_EQ(value, AppSettings().Get(key)) << std::string(key.begin(), key.end());
    }
    EXPECT_EQ(40u, defaults.size());
    EXPECT_EQ(keys.size(), AppSettings().GetEntries().size()) << "\"PluginsUrl\" is set twice, held once";
    EXPECT_EQ(L"error", AppSettings().Get(L"LogLevel"));
    EXPECT_EQ(L"60", AppSettings().Get(L"TotalTimeout"));
    const std::wstring site = AppSettings().Get(L"DomainUrl");
    EXPECT_EQ(L"https://www.sonvia.example", site);
    // Every address is on the service over https, where cookies and events may go.
    for (const auto& [key, value] : defaults) {
        if (key.size() > 3 && key.compare(key.size() - 3, 3, L"Url") == 0) {
            EXPECT_EQ(0u, value.rfind(site, 0)) << std::string(key.begin(), key.end());
        }
    }
    EXPECT_EQ(site + L"/sonvia/media/S1.1.6.0", AppSettings().Get(L"OnlineMediaUrl"));
    EXPECT_EQ(site + L"/info/1.1.6.0", AppSettings().Get(L"AdvertUrl"));
    EXPECT_EQ(site + L"/config/osx/1.1.4.0", AppSettings().Get(L"MediaXmlUrl"));
    EXPECT_EQ(64u, AppSettings().Get(L"PackageKeyConstant").size());
    EXPECT_EQ(32u, AppSettings().Get(L"LegacyPackageKey").size());
    EXPECT_EQ(L"", AppSettings().Get(L"EventInterval"));
    EXPECT_FALSE(Manager().HasOptionsFile());
    EXPECT_EQ(L"0", Manager().GetOptions().Get(L"MajorVersion"));
    EXPECT_EQ(L"3", Manager().GetOptions().Get(L"MinorVersion"));
}

TEST_F(ConfigurationTest, ConfigurationFileOverridesAndIsNeverWritten)
{
    const std::string config =
        "<configuration><appSettings><add key=\"LogLevel\" value=\"debug\"/>"
        "<add key=\"HomeUrl\" value=\"http://127.0.0.1:1/home\"/></appSettings>"
        "<other><add key=\"a\" value=\"b\"/></other><loose key=\"k\" value=\"v\"/></configuration>";
    WriteSettings(ConfigFile(), config);
    Start();
    EXPECT_EQ(L"debug", AppSettings().Get(L"LogLevel"));
    EXPECT_EQ(L"http://127.0.0.1:1/home", AppSettings().Get(L"HomeUrl"));
    EXPECT_EQ(L"20", AppSettings().Get(L"ConnectionTimeout")) << "keys it does not name keep their defaults";
    EXPECT_EQ(L"b", Manager().GetConfiguration().GetSection(L"other")->Get(L"a"));
    EXPECT_EQ(L"v", Manager().GetConfiguration().Get(L"k"));

    Manager().SaveOptions();
    CoreImp::Get().CloseServices();
    EXPECT_EQ(config, ReadWholeFile(ConfigFile()));
}

TEST_F(ConfigurationTest, EmptyAppSettingsElementChangesNoSetting)
{
    WriteSettings(ConfigFile(), "<configuration><appSettings></appSettings></configuration>");
    Start();
    EXPECT_EQ(L"error", AppSettings().Get(L"LogLevel"));
    EXPECT_EQ(L"", Manager().GetConfiguration().Get(L""));
    EXPECT_EQ(1u, Manager().GetConfiguration().GetEntries().count(L""));
}

TEST_F(ConfigurationTest, UnreadableConfigurationFileIsKeptAsideAndDefaultsStand)
{
    WriteSettings(ConfigFile(), "<configuration><appSettings><add key=\"LogLevel\" value=\"debug\"");
    Start();
    EXPECT_EQ(L"error", AppSettings().Get(L"LogLevel"));
    EXPECT_FALSE(fs::exists(ConfigFile()));
    EXPECT_TRUE(fs::exists(ConfigFile().string() + ".bad"));
    const std::vector<std::wstring> notes = CoreImp::Get().TakeUserNotes();
    ASSERT_EQ(1u, notes.size()) << "the user hears of it";
    EXPECT_NE(std::wstring::npos, notes[0].find(sonvia::FromPath(ConfigFile()) + L".bad")) << "and where the file went";
}

// A file of the installation, written by hand or by other tools: what is not
// ours or not in form is passed over, and the settings are still read.
TEST_F(ConfigurationTest, ConfigurationFileIsReadPastWhatOtherToolsPutInIt)
{
    const std::string settings = "<appSettings><add key=\"LogLevel\" value=\"debug\"/></appSettings>";
    const std::pair<const char*, std::string> cases[] = {
        {"diagnostics block",
         "<configuration><system.diagnostics><sources><source name=\"x\"><listeners><add name=\"y\"/>"
         "</listeners></source></sources></system.diagnostics>" + settings + "</configuration>"},
        {"not UTF-8 in a comment", "<configuration><!-- caf\xe9 -->" + settings + "</configuration>"},
        {"not UTF-8 in another section",
         "<configuration><other><add key=\"a\" value=\"\xff\"/></other>" + settings + "</configuration>"},
        {"element inside an entry",
         "<configuration><appSettings><add key=\"LogLevel\" value=\"debug\"><note/></add></appSettings>"
         "</configuration>"},
        {"not UTF-8 in a value of ours",
         "<configuration><appSettings><add key=\"TotalTimeout\" value=\"6\xb0\"/>"
         "<add key=\"LogLevel\" value=\"debug\"/></appSettings></configuration>"},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        WriteSettings(ConfigFile(), bytes);
        Start();
        EXPECT_EQ(L"debug", AppSettings().Get(L"LogLevel"));
        EXPECT_EQ(L"60", AppSettings().Get(L"TotalTimeout")) << "a value that is not UTF-8 is not taken";
        EXPECT_EQ(bytes, ReadWholeFile(ConfigFile()));
        EXPECT_FALSE(fs::exists(ConfigFile().string() + ".bad"));
        CoreImp::Get().CloseServices();
    }

    // The limits stand: a document nested too deeply is refused whole.
    std::string deep = "<configuration>" + settings;
    for (int level = 0; level < 20; ++level)
        deep += "<d" + std::to_string(level) + ">";
    for (int level = 19; level >= 0; --level)
        deep += "</d" + std::to_string(level) + ">";
    WriteSettings(ConfigFile(), deep + "</configuration>");
    Start();
    EXPECT_EQ(L"error", AppSettings().Get(L"LogLevel"));
    EXPECT_TRUE(fs::exists(ConfigFile().string() + ".bad"));
}

TEST_F(ConfigurationTest, CurrentOptionsFileLoadsAsItIs)
{
    WriteSettings(OptionsFile(), kCurrentOptions);
    Start();
    EXPECT_TRUE(Manager().HasOptionsFile());
    EXPECT_EQ(L"2", Audio().Get(L"OutputDevice"));
    EXPECT_EQ(L"3", Manager().GetOptions().Get(L"MinorVersion"));
    EXPECT_FALSE(fs::exists(OptionsFile().string() + ".bad"));
}

// Each of these is set aside whole: the user's file is kept as options.xml.bad
// (as options.xml.bad.1 beside an older one), the program runs on the
// defaults, and the next save writes a whole valid file.
TEST_F(ConfigurationTest, OptionsFileThatCannotBeTakenIsKeptAsideAndRewrittenWhole)
{
    const std::pair<const char*, std::string> cases[] = {
        {"truncated", std::string(kCurrentOptions).substr(0, 90)},
        {"not XML", "this is not xml at all \x01\x02"},
        {"empty", ""},
        {"older version", "<options><add key=\"MajorVersion\" value=\"0\"/><add key=\"MinorVersion\" value=\"2\"/>"
                          "<audio><add key=\"OutputDevice\" value=\"2\"/></audio></options>"},
        {"newer version", "<options><add key=\"MajorVersion\" value=\"0\"/><add key=\"MinorVersion\" value=\"4\"/></options>"},
        {"no version", "<options><audio><add key=\"OutputDevice\" value=\"2\"/></audio></options>"},
        {"section of the wrong shape",
         "<options><add key=\"MajorVersion\" value=\"0\"/><add key=\"MinorVersion\" value=\"3\"/>"
         "<audio><add key=\"OutputDevice\" value=\"2\"><deeper/></add></audio></options>"},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        WriteSettings(OptionsFile().string() + ".bad", "an older bad file");
        WriteSettings(OptionsFile(), bytes);
        Start();
        EXPECT_FALSE(Manager().HasOptionsFile());
        EXPECT_EQ(L"", Audio().Get(L"OutputDevice")) << "nothing of it is used";
        EXPECT_EQ("an older bad file", ReadWholeFile(OptionsFile().string() + ".bad")) << "an earlier copy stays";
        EXPECT_EQ(bytes, ReadWholeFile(OptionsFile().string() + ".bad.1")) << "the user's file is kept beside it";
        EXPECT_FALSE(fs::exists(OptionsFile()));
        const std::vector<std::wstring> notes = CoreImp::Get().TakeUserNotes();
        ASSERT_EQ(1u, notes.size()) << "the user hears of it";
        EXPECT_NE(std::wstring::npos, notes[0].find(sonvia::FromPath(OptionsFile()) + L".bad.1")) << "and where the file went";
        fs::remove(OptionsFile().string() + ".bad.1");

        OptionOwner owner;
        Manager().GetOptions().Changed.Subscribe(&owner);
        Manager().SaveOptions();
        Manager().GetOptions().Changed.Unsubscribe(&owner);
        EXPECT_TRUE(Manager().HasOptionsFile());
        CoreImp::Get().CloseServices();

        Start();
        EXPECT_TRUE(Manager().HasOptionsFile()) << "the new file is whole and of this version";
        EXPECT_EQ(L"5", Audio().Get(L"OutputDevice"));
        EXPECT_TRUE(CoreImp::Get().TakeUserNotes().empty()) << "a file read as it is is nothing to tell";
        CoreImp::Get().CloseServices();
        fs::remove(OptionsFile());
    }
}

TEST_F(ConfigurationTest, SavingAsksTheOwnersFirstAndWritesVersionEntriesFirst)
{
    Start();
    Manager().SaveOptions();
    const std::string bare = ReadWholeFile(OptionsFile());
    EXPECT_NE(std::string::npos, bare.find("MajorVersion")) << bare;
    EXPECT_EQ(std::string::npos, bare.find("<audio")) << "no owner, no section";

    OptionOwner owner;
    Manager().GetOptions().Changed.Subscribe(&owner);
    Manager().GetOptions().FireChanged(0);
    Manager().SaveOptions();
    EXPECT_EQ((std::vector<int>{0, 1}), owner.reasons);
    const std::string saved = ReadWholeFile(OptionsFile());
    EXPECT_LT(saved.find("MinorVersion"), saved.find("<audio")) << saved;
    EXPECT_NE(std::string::npos, saved.find("key=\"OutputDevice\" value=\"5\"")) << saved;
    Manager().GetOptions().Changed.Unsubscribe(&owner);
}

TEST_F(ConfigurationTest, EveryExitRequestSavesTheOptionsAlsoWhenCancelled)
{
    Start();
    OptionOwner owner;
    Manager().GetOptions().Changed.Subscribe(&owner);

    class Canceller : public Sonvia::API::IEventHandler {
    public:
        int Invoke(Sonvia::API::IBase*, Sonvia::API::IEventArgs* args) override
        {
            static_cast<Sonvia::ExitEventArgs*>(args)->Cancel = 1;
            return 0;
        }
        SONVIA_RESERVED_SLOTS
    } canceller;
    CoreImp::Get().PlayerExit.Subscribe(&canceller);
    EXPECT_FALSE(CoreImp::Get().CanClose());
    EXPECT_EQ((std::vector<int>{1}), owner.reasons);
    EXPECT_TRUE(fs::exists(OptionsFile()));
    CoreImp::Get().PlayerExit.Unsubscribe(&canceller);

    owner.device = L"7";
    EXPECT_TRUE(CoreImp::Get().CanClose());
    EXPECT_NE(std::string::npos, ReadWholeFile(OptionsFile()).find("value=\"7\""));
    Manager().GetOptions().Changed.Unsubscribe(&owner);
}

TEST_F(ConfigurationTest, CloseEmptiesBothCollections)
{
    WriteSettings(OptionsFile(), kCurrentOptions);
    Start();
    Manager().Close();
    EXPECT_EQ(L"", AppSettings().Get(L"LogLevel"));
    EXPECT_EQ(L"", Audio().Get(L"OutputDevice"));
    EXPECT_EQ(0, CoreImp::Get().PlayerExit.GetHandlerCount());
    Manager().Initialize();  // so the core closes it once more without harm
}

}  // namespace
