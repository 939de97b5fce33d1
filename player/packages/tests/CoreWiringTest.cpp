// The packages on the core's own services: the key settings from the
// configuration's "appSettings" (and "Sonvia.exe.config"), the visual folder
// from the path manager.
#include "FileSystemPath.h"
#include "CoreTestSupport.h"
#include "PackageErrorText.h"
#include "PackageKeys.h"
#include "VisualStreamHandler.h"
#include "ZipContainer.h"
#include "core/CoreImp.h"
#include "services/PathManager.h"

#include <gtest/gtest.h>
#include <wx/stream.h>

namespace fs = std::filesystem;
using Sonvia::CoreImp;
using Sonvia::IO::PackageKeys;
using Sonvia::IO::ZipContainer;

namespace {

// Each test writes its own configuration and starts the core itself, so there is no SetUp: the
// file must be in place before Initialize runs.
class CoreWiringTest : public testing::Test {
protected:
    void Start(const std::string& config)
    {
        // With an empty text no configuration file is written, and the core starts on what it has
        // without one.
        if (!config.empty()) {
            fs::create_directories(home_.Settings());
            Sonvia::Testing::WriteWholeFile(home_.Settings() / "Sonvia.exe.config", config);
        }
        CoreImp::Get().Initialize(sonvia::FromPath(home_.AppData()), false, false);
    }
    // TearDown runs before the fixture's members are destroyed, so the services close while the
    // folders of home_ still exist.
    void TearDown() override { CoreImp::Get().CloseServices(); }

    Sonvia::Testing::TemporaryHome home_;
};

// The value goes in unescaped, so it must hold no quote, ampersand or angle bracket.
std::string Setting(const char* key, const std::string& value)
{
    return std::string("<add key=\"") + key + "\" value=\"" + value + "\"/>";
}

}  // namespace

TEST_F(CoreWiringTest, TheKeysComeFromTheConfigurationFile)
{
    const std::string constant(64, 'a');
    Start("<configuration><appSettings>" + Setting("PackageKeyConstant", constant) + "</appSettings></configuration>");
    const PackageKeys keys = PackageKeys::Current();
    // Two digits make one byte, so 64 digits 'a' fill the indexes 0 to 31 with 0xaa; the first and
    // last are looked at.
    EXPECT_EQ(keys.Constant()[0], 0xaa);
    EXPECT_EQ(keys.Constant()[31], 0xaa);
    EXPECT_EQ(keys.Legacy()[0], 0xe1);  // not named: the default

    // A package saved under the configured constant does not read under the default.
    const std::wstring path = sonvia::FromPath(home_.Root() / "p.sns");
    {
        // A container made without keys takes the configured ones, here for writing and below for
        // reading.
        ZipContainer container;
        container.Create(path);
        container.PutNextEntry(L"a")->Write("1", 1);
        container.Save();
    }
    ZipContainer configured;
    configured.Open(path);
    EXPECT_EQ(configured.GetNextEntry(), L"a");
    // With the other constant the entry is not reported by an exception: the name comes back
    // empty, just as at the end of a package.
    ZipContainer defaults(PackageKeys::Defaults());
    defaults.Open(path);
    EXPECT_EQ(defaults.GetNextEntry(), L"");
}

TEST_F(CoreWiringTest, AMalformedKeyIsReportedByName)
{
    // The value is 31 digits long, one short of the 16 bytes needed.
    Start("<configuration><appSettings>" + Setting("LegacyPackageKey", "e1c3a5f7092b4d6f8d1e3c5a7b9f0e2") +
          "</appSettings></configuration>");
    const std::wstring message = PackageErrorText([] { PackageKeys::Current(); });
    EXPECT_EQ(message, L"The setting \"LegacyPackageKey\" must be 32 hexadecimal digits.");
    // Saving a package must fail too under the malformed setting, so it cannot quietly fall back
    // on the default; which message comes is left open here.
    EXPECT_NE(PackageErrorText([&] {
                  ZipContainer container;
                  container.Create(sonvia::FromPath(home_.Root() / "p.sns"));
                  container.PutNextEntry(L"a");
                  container.Save();
              }),
              L"(none)");
}

TEST_F(CoreWiringTest, TheVisualHandlerWorksInThePathManagersVisualFolder)
{
    Start("");
    const Sonvia::Services::PathManager* paths = CoreImp::Get().GetPathManager();
    ASSERT_NE(paths, nullptr);
    const fs::path visual = sonvia::ToPath(paths->GetVisualFolder());
    fs::create_directories(visual);
    Sonvia::Testing::WriteWholeFile(visual / "custom.png", "x");
    Sonvia::Testing::WriteWholeFile(visual / "SONVIA.html", "x");
    Sonvia::IO::VisualStreamHandler handler;
    handler.BeginRead();
    // BeginRead clears what an earlier package left in the folder but spares SONVIA.html.
    EXPECT_FALSE(fs::exists(visual / "custom.png"));
    EXPECT_TRUE(fs::exists(visual / "SONVIA.html"));
}
