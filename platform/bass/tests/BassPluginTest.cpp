// Loading and freeing the decoder add-ons.
#include <gtest/gtest.h>

#include "BassTestBase.h"
#include "TestFixtures.h"

namespace sonvia::bass::test {
namespace {

// Checks what loading and freeing add-ons returns, which error code follows, and which files can
// be opened as a result. Loaded add-ons are state shared by the whole library, so each test starts
// and ends by freeing them all with handle 0. Set-up does this after the base class is ready,
// tear-down before the base class cleans up. Error codes are read straight after the call they
// belong to, since a later call replaces them.
class BassPluginTest : public BassTestBase {
protected:
    void SetUp() override
    {
        BassTestBase::SetUp();
        ASSERT_TRUE(BASS_PluginFree(0));
    }
    void TearDown() override
    {
        BASS_PluginFree(0);
        BassTestBase::TearDown();
    }
};

TEST_F(BassPluginTest, LoadFailuresHaveTheirCodes)
{
    const std::string text = scratchPath("readme.so");
    // The file exists and can be read, so the load has to fail on its content (FILEFORM) and not
    // on opening it (FILEOPEN).
    writeBytes(text, {'n', 'o', 't', ' ', 'E', 'L', 'F'});
    struct Case {
        const char* what;
        std::string path;
        int code;
    };
    const Case cases[] = {
        {"missing", scratchPath("libbass_none.so"), BASS_ERROR_FILEOPEN},
        {"empty path", "", BASS_ERROR_FILEOPEN},
        {"not a library", text, BASS_ERROR_FILEFORM},
        {"a library without the entry", notAnAddonPath(), BASS_ERROR_FILEFORM},
        {"an add-on of another version", wrongVersionAddonPath(), BASS_ERROR_FILEFORM},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BASS_PluginLoad(c.path.c_str(), 0), 0u) << c.what;
        EXPECT_EQ(BASS_ErrorGetCode(), c.code) << c.what;
    }
}

TEST_F(BassPluginTest, EachAddonLoadsOnce)
{
    for (const std::string& path : {flacAddonPath(), aacAddonPath()}) {
        const HPLUGIN plugin = BASS_PluginLoad(path.c_str(), 0);
        ASSERT_NE(plugin, 0u) << path << ": " << BASS_ErrorGetCode();
        // A successful call resets the error code, so nothing is left over from an earlier
        // failure.
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_OK);
        EXPECT_EQ(BASS_PluginLoad(path.c_str(), 0), 0u);
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ALREADY);

        ASSERT_TRUE(BASS_PluginFree(plugin));
        EXPECT_FALSE(BASS_PluginFree(plugin));
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
        // Loading again after a free gives a new handle, so the old number stays invalid. This one
        // remains loaded until TearDown.
        const HPLUGIN again = BASS_PluginLoad(path.c_str(), 0);
        EXPECT_NE(again, 0u);
        EXPECT_NE(again, plugin);
    }
}

// The formats come and go with their add-on; a stream outlives the add-on
// that decodes it, so the library is unloaded only after the stream is gone.
TEST_F(BassPluginTest, FormatsFollowTheAddonAndStreamsOutliveIt)
{
    const Fixture& flac = fixture("flac16");
    // Without the add-on the format is unknown; this shows that the later success comes from
    // loading it.
    EXPECT_EQ(BASS_StreamCreateFile(FALSE, flac.path.c_str(), 0, 0, BASS_STREAM_DECODE), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);

    const HPLUGIN plugin = BASS_PluginLoad(flacAddonPath().c_str(), 0);
    ASSERT_NE(plugin, 0u);
    const HSTREAM stream = BASS_StreamCreateFile(FALSE, flac.path.c_str(), 0, 0, BASS_STREAM_DECODE);
    ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
    BASS_CHANNELINFO info{};
    BASS_ChannelGetInfo(stream, &info);
    EXPECT_EQ(info.plugin, plugin);

    // Freed while the stream still exists: new opens are refused at once, but the open stream must
    // still decode in full and seek.
    ASSERT_TRUE(BASS_PluginFree(0));
    EXPECT_EQ(BASS_StreamCreateFile(FALSE, flac.path.c_str(), 0, 0, BASS_STREAM_DECODE), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);
    EXPECT_EQ(decodeRest(stream), flac.expected);
    EXPECT_TRUE(BASS_ChannelSetPosition(stream, 0));
    EXPECT_TRUE(BASS_StreamFree(stream));
}

} // namespace
} // namespace sonvia::bass::test
