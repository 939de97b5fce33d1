/*
 * Sends manifests through the handler and a real package file, to pin both the stored form and the
 * refusals. The first test writes a manifest, looks at the raw entry and reads it back through the
 * same handler. The second puts texts straight into packages, going round the handler's own
 * writing, since it would not produce such damaged input.
 */
#include "HandlerHarness.h"
#include "ManifestNames.h"
#include "ManifestStreamHandler.h"
#include "TempFolder.h"
#include "errors/Exception.h"
#include "helpers/Utf8Text.h"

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
    // The handler asks for the manifest when it writes; the function holds a reference, so current
    // must outlive the handler's use of it.
    ManifestStreamHandler handler([&current] { return &current; });
    WriteWithHandler(handler, folder.WideFile("p.sns"));
    // The address is compared, so the handler must remember the very object it wrote and not a
    // copy.
    EXPECT_EQ(handler.GetLastWritten(), &current);

    const std::vector<PackageEntry> entries = ReadPackage(folder.WideFile("p.sns"));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, L"manifest.xml");
    EXPECT_EQ(entries[0].data.find('\n'), std::string::npos);

    const std::vector<void*> results = ReadWithHandler(handler, folder.WideFile("p.sns"));
    ASSERT_EQ(results.size(), 1u);
    // Read hands out a new manifest as a bare pointer, which the test must delete.
    std::unique_ptr<SkinManifest> read(static_cast<SkinManifest*>(results[0]));
    EXPECT_EQ(read->properties.at(Sonvia::IO::ManifestNames::Name), L"Echo \u00e9");
    EXPECT_TRUE(read->motionLock);
}

TEST(ManifestStreamHandlerTest, LinesAreJoinedAndATextThatIsNoManifestIsRefused)
{
    TempFolder folder;
    ManifestStreamHandler handler;
    // Line ends are dropped and not turned into spaces, so "Sp\nlit" reads as "Split". In the last
    // case the name alone fills MaxTextBytes and the tags push the text over the limit.
    const struct {
        std::string text;
        std::wstring name;     // of the manifest read
        std::wstring refusal;  // what the handler throws, at its start
    } cases[] = {
        {"<manifest version=\"1.0.8.6\">\r\n<name>Sp\nlit</name>\n</manifest>\n", L"Split", L""},
        {"<manifest version=\"1.0.8.6\"><name>cut", L"", L"its manifest is no XML document ("},
        {"\xff\xfe not text", L"", L"its manifest "},
        {"this is no manifest at all", L"", L"its manifest is no XML document ("},
        {"<skin><name>n</name></skin>", L"", L"its manifest is no Echoverse manifest (its root is not <manifest>)"},
        {"", L"", L"its manifest is no XML document ("},
        {"<manifest><name>" + std::string(ManifestStreamHandler::MaxTextBytes, 'n') + "</name></manifest>", L"",
         L"its manifest is larger than 8 MB"},
    };
    for (const auto& c : cases) {
        // The cut keeps the text of several megabytes out of a failure report.
        SCOPED_TRACE(c.text.substr(0, 40));
        WritePackage(folder.WideFile("p.sns"), {{L"manifest.xml", c.text}});
        std::vector<void*> results;
        std::wstring thrown;
        try {
            results = ReadWithHandler(handler, folder.WideFile("p.sns"));
        } catch (const Sonvia::Exception& error) {
            thrown = error.GetMessage();
        }
        if (!c.refusal.empty()) {
            // Only the start is compared, because some refusals go on with details after the
            // opening bracket.
            EXPECT_EQ(0u, thrown.find(c.refusal)) << Sonvia::Helpers::ToUtf8(thrown);
            EXPECT_TRUE(results.empty());
            continue;
        }
        EXPECT_EQ(L"", thrown);
        ASSERT_EQ(results.size(), 1u);
        std::unique_ptr<SkinManifest> read(static_cast<SkinManifest*>(results[0]));
        // This point is reached only by cases without a refusal.
        EXPECT_EQ(read->properties[Sonvia::IO::ManifestNames::Name], c.name);
    }
    // No current manifest: nothing is written.
    WriteWithHandler(handler, folder.WideFile("none.sns"));
    // Even though the harness calls Create and Save, a package without entries leaves no file
    // behind.
    EXPECT_FALSE(FileExists(folder.File("none.sns")));
}
