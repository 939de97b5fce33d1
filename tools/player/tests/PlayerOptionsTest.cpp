// The player's command line and the choice of an output device.
#include "OutputDeviceChoice.h"
#include "PlayerOptions.h"

#include <gtest/gtest.h>

namespace {

TEST(PlayerOptions, AcceptedCommandLines)
{
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> files;
        std::string device;
        std::string wav;
        bool list;
    };
    // The rows put options both before and after the files, in short and long form. After "--" a
    // name with a leading dash counts as a file, and a listing is accepted with no file at all,
    // even together with a device.
    const Case cases[] = {
        {{"song.mp3"}, {"song.mp3"}, "", "", false},
        {{"a.wav", "b.flac"}, {"a.wav", "b.flac"}, "", "", false},
        {{"-d", "Null", "a.wav"}, {"a.wav"}, "Null", "", false},
        {{"a.wav", "--device", "2"}, {"a.wav"}, "2", "", false},
        {{"--wav", "out.wav", "a.wav"}, {"a.wav"}, "", "out.wav", false},
        {{"-w", "out.wav", "--", "-odd.wav"}, {"-odd.wav"}, "", "out.wav", false},
        {{"--list-devices"}, {}, "", "", true},
        {{"-l", "-d", "Null"}, {}, "Null", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        // Fresh objects for each row, so that no file or option of an earlier command line can
        // carry over into the comparison.
        PlayerOptions options;
        std::string error;
        // A refused row ends the test here, because comparing the fields after a failed parse
        // would only add misleading failures.
        ASSERT_TRUE(ParsePlayerOptions(c.arguments, options, error)) << error;
        EXPECT_EQ(c.files, options.files);
        EXPECT_EQ(c.device, options.device);
        EXPECT_EQ(c.wav, options.wavOutput);
        EXPECT_EQ(c.list, options.listDevices);
    }
}

TEST(PlayerOptions, RefusedCommandLines)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    // A missing value and an empty one are told apart: "--device" as the last argument has nothing
    // after it, while "-w" is followed by an empty text. The messages name the option as it was
    // typed.
    const Case cases[] = {
        {{}, "no audio file given"},
        {{"a", "b", "c"}, "at most two audio files (primary and secondary)"},
        {{"a.wav", "--device"}, "option --device needs a value"},
        {{"a.wav", "-w", ""}, "the WAV file name is empty"},
        {{"--volume", "3", "a.wav"}, "unknown option --volume"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        PlayerOptions options;
        std::string error;
        EXPECT_FALSE(ParsePlayerOptions(c.arguments, options, error));
        EXPECT_EQ(c.error, error);
    }
    // Help is accepted without a file, although the empty command line above is refused for
    // lacking one.
    PlayerOptions options;
    std::string error;
    EXPECT_TRUE(ParsePlayerOptions({"--help"}, options, error));
    EXPECT_TRUE(options.help);
}

TEST(OutputDeviceChoice, ByNameThenByIndex)
{
    // The second name is itself a number: "3" must give position 1, where the name stands,
    // although as an index it would lie past the last position, 2. "0" and "2" match no name and
    // so are taken as indexes.
    const std::vector<std::string> names = {"Speakers", "3", "Null"};
    EXPECT_EQ(2, FindOutputDevice(names, "Null"));
    EXPECT_EQ(1, FindOutputDevice(names, "3")) << "a name wins over an index";
    EXPECT_EQ(0, FindOutputDevice(names, "0"));
    EXPECT_EQ(2, FindOutputDevice(names, "2"));
    // In turn: an index past the end, a negative one, a name in the wrong case, an empty text, a
    // number too large for 64 bits, and digits followed by a letter. Each must give -1 rather than
    // a wrapped or partly read index.
    for (const char* missing : {"4", "-1", "null", "", "99999999999999999999", "1x"})
        EXPECT_EQ(-1, FindOutputDevice(names, missing)) << missing;
}

}  // namespace
