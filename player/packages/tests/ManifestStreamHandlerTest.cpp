#include "HandlerHarness.h"
#include "ManifestNames.h"
#include "ManifestStreamHandler.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <memory>

using Sonvia::IO::ManifestStreamHandler;
using Sonvia::IO::SkinManifest;

TEST(ManifestStreamHandlerTest, TheCurrentManifestIsWrittenAndReadBack)
{
    TempFolder folder;
    SkinManifest current;
    current.properties[Sonvia::IO::ManifestNames::Name] = L"Echo \u00e9";
    current.motionLock = true;
    ManifestStreamHandler handler([&current] { return &current; });
    WriteWithHandler(handler, folder.WideFile("p.sns"));
    EXPECT_EQ(handler.GetLastWritten(), &current);

    const std::vector<PackageEntry> entries = ReadPackage(folder.WideFile("p.sns"));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, L"manifest.xml");
    EXPECT_EQ(entries[0].data.find('\n'), std::string::npos);

    const std::vector<void*> results = ReadWithHandler(handler, folder.WideFile("p.sns"));
    ASSERT_EQ(results.size(), 1u);
    std::unique_ptr<SkinManifest> read(static_cast<SkinManifest*>(results[0]));
    EXPECT_EQ(read->properties.at(Sonvia::IO::ManifestNames::Name), L"Echo \u00e9");
    EXPECT_TRUE(read->motionLock);
}

TEST(ManifestStreamHandlerTest, LinesAreJoinedAndDamageGivesAConstructedManifest)
{
    TempFolder folder;
    ManifestStreamHandler handler;
    const struct {
        std::string text;
        std::wstring name;
    } cases[] = {
        {"<manifest version=\"1.0.8.6\">\r\n<name>Sp\nlit</name>\n</manifest>\n", L"Split"},
        {"<manifest version=\"1.0.8.6\"><name>cut", L""},
        {"\xff\xfe not text", L""},
    };
    for (const auto& c : cases) {
        WritePackage(folder.WideFile("p.sns"), {{L"manifest.xml", c.text}});
        const std::vector<void*> results = ReadWithHandler(handler, folder.WideFile("p.sns"));
        ASSERT_EQ(results.size(), 1u);
        std::unique_ptr<SkinManifest> read(static_cast<SkinManifest*>(results[0]));
        const auto name = read->properties.find(Sonvia::IO::ManifestNames::Name);
        EXPECT_EQ(name != read->properties.end() ? name->second : L"", c.name);
    }
    // No current manifest: nothing is written.
    WriteWithHandler(handler, folder.WideFile("none.sns"));
    EXPECT_FALSE(FileExists(folder.File("none.sns")));
}
