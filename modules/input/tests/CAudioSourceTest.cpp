// Which decoder a source name gets, what opening a file reports, and the
// metadata list of a file.
#include "CId3TagReader.h"
#include "DecoderTestBase.h"

#include <id3/globals.h>

#include <filesystem>

namespace {

using namespace sonvia::input::test;
using List = std::vector<std::wstring>;

class CAudioSourceTest : public DecoderTestBase {
protected:
    List MetaData(const std::string& path)
    {
        CAudioSource source(kModuleId, Wide(path));
        EXPECT_TRUE(source.Create()) << Narrow(LastError());
        List list;
        source.GetMetaData(list);
        return list;
    }
    static std::wstring Value(const List& list, const std::wstring& key)
    {
        for (size_t i = 0; i + 1 < list.size(); i += 2)
            if (list[i] == key)
                return list[i + 1];
        return L"(missing)";
    }
};

TEST_F(CAudioSourceTest, AWebSchemeInsideANameIsAFileAndLxnHasNoDecoder)
{
    CAudioSource inside(kModuleId, L"music/HTTP://HOST/A.MP3");
    EXPECT_FALSE(inside.Create());
    EXPECT_EQ(L"The file could not be opened,\nmusic/HTTP://HOST/A.MP3", LastError());

    MarkLastError();
    CAudioSource lxn(kModuleId, L"LXN");
    EXPECT_FALSE(lxn.Create());
    EXPECT_FALSE(lxn.IsCreated());
    EXPECT_EQ(0, lxn.GetChannelCount());
    List list;
    lxn.GetMetaData(list);
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(NothingReportedSinceMark());
}

TEST_F(CAudioSourceTest, FilesThatDoNotOpenSayWhy)
{
    const std::string empty = media.Path("empty.wav");
    WriteText(empty, "");
    const std::string garbage = media.Path("garbage.mp3");
    WriteText(garbage, std::string(5000, '\x11'));
    const std::string truncated = media.Path("truncated.wav");
    ASSERT_EQ("", WriteWav(truncated, MakeSignal(1000, 2), 2, 44100));
    std::vector<unsigned char> bytes = ReadBytes(truncated);
    bytes.resize(30);
    WriteBytes(truncated, bytes);
    const std::pair<std::string, std::wstring> cases[] = {
        {media.Path("missing.wav"), L"The file could not be opened"},
        {empty, L"The file format is not recognized"},
        {garbage, L"The file format is not recognized"},
        {truncated, L"The file format is not recognized"},
    };
    for (const auto& [path, message] : cases) {
        CAudioSource source(kModuleId, Wide(path));
        EXPECT_FALSE(source.Create()) << path;
        EXPECT_EQ(message + L",\n" + Wide(path), LastError());
    }
}

TEST_F(CAudioSourceTest, DescribesAnMp3FileWithItsTags)
{
    std::filesystem::create_directories(media.Path("album"));
    const std::string path = media.Path("album/Song.mp3");
    ASSERT_EQ("", WriteMp3(path, MakeSignal(44100 * 5 / 2, 2), 2, 44100));
    ASSERT_EQ("", WriteId3WithId3lib(path, {{ID3FID_TITLE, "Title"}, {ID3FID_LEADARTIST, "Artist"}}, Id3Kind::kV2));
    const List list = MetaData(path);
    const auto size = std::filesystem::file_size(path);
    EXPECT_EQ((List{L"NAME", L"Song", L"ARTIST", L"Artist", L"NAME", L"Title", L"SAMPLE_RATE", L"44100", L"CHANNELS",
                    L"2", L"TIME", L"2000", L"SIZE", std::to_wstring(size), L"BIT_RATE",
                    std::to_wstring(static_cast<unsigned>(static_cast<float>(size) / (2 * 125.0f) + 0.5)), L"TYPE",
                    L"MPEG audio file"}),
              list);
}

TEST_F(CAudioSourceTest, TypeTextComesFromTheFormatOrTheExtension)
{
    const std::vector<float> signal = MakeSignal(8000 * 3, 1);
    const std::string wav = media.Path("tone.wav");
    ASSERT_EQ("", WriteWav(wav, signal, 1, 8000, SampleFormat::kPcm16));
    const std::string xyz = media.Path("track.xyz");
    ASSERT_EQ("", WriteFlac(xyz, signal, 1, 8000));
    const std::string bare = media.Path("track");
    ASSERT_EQ("", WriteFlac(bare, signal, 1, 8000));
    const std::string buffered = folders.Temp() + "/temp.mp3";
    ASSERT_EQ("", WriteWav(buffered, signal, 1, 8000));
    const std::pair<std::string, std::wstring> cases[] = {
        {wav, L"WAV audio file"}, {xyz, L"XYZ audio file"}, {bare, L" file"}, {buffered, L"WAV audio stream"}};
    for (const auto& [path, type] : cases) {
        const List list = MetaData(path);
        EXPECT_EQ(type, Value(list, L"TYPE")) << path;
        EXPECT_EQ(L"3000", Value(list, L"TIME")) << path;
        // A path that is not MPEG audio is not searched for tags.
        EXPECT_EQ(7u * 2, list.size()) << path;
    }
}

TEST_F(CAudioSourceTest, AFileShorterThanASecondHasTheHighestBitRate)
{
    const std::string path = media.Path("blip.wav");
    ASSERT_EQ("", WriteWav(path, MakeSignal(4000, 1), 1, 8000));
    const List list = MetaData(path);
    EXPECT_EQ(L"0", Value(list, L"TIME"));
    EXPECT_EQ(L"4294967295", Value(list, L"BIT_RATE"));
}

}  // namespace
