#include "CWavWriter.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sndfile.h>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

class WavWriter : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "sonvia-wav-XXXXXX").string();
        ASSERT_NE(nullptr, mkdtemp(pattern.data()));
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }

    // The file's frames, interleaved, with its format.
    std::vector<float> read(const fs::path& path, SF_INFO& info)
    {
        info = SF_INFO{};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        EXPECT_NE(nullptr, file) << sf_strerror(nullptr);
        if (file == nullptr)
            return {};
        std::vector<float> samples(static_cast<size_t>(info.frames * info.channels));
        sf_readf_float(file, samples.data(), info.frames);
        sf_close(file);
        return samples;
    }

    fs::path folder;
};

TEST_F(WavWriter, KeepsEveryFloatSampleOfEveryBlock)
{
    // Values no 16-bit or 24-bit file could hold exactly, and beyond full scale.
    std::vector<float> first{0.123456789f, -0.5f, 1e-7f, -1e-7f, 1.5f, -2.25f};
    std::vector<float> second{0.25f, 0.75f};
    CWavWriter writer;
    std::wstring error;
    ASSERT_TRUE(writer.Open((folder / "take.wav").string(), 48000, error)) << std::string(error.begin(), error.end());
    ASSERT_TRUE(writer.Write(first.data(), 3));
    ASSERT_TRUE(writer.Write(second.data(), 1));
    ASSERT_TRUE(writer.Close());

    SF_INFO info;
    const std::vector<float> samples = read(folder / "take.wav", info);
    EXPECT_EQ(SF_FORMAT_WAV | SF_FORMAT_FLOAT, info.format);
    EXPECT_EQ(2, info.channels);
    EXPECT_EQ(48000, info.samplerate);
    std::vector<float> expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(expected, samples);
}

// Blocks of every size, gathered and written in larger pieces, and one
// longer than what is gathered: the file holds every frame in order.
TEST_F(WavWriter, BlocksOfAnySizeLandInOrder)
{
    std::vector<float> expected;
    CWavWriter writer;
    std::wstring error;
    ASSERT_TRUE(writer.Open((folder / "take.wav").string(), 44100, error));
    int next = 0;
    for (int frames : {2048, 1, 4093, 0, 30000, 2048, 70000, 17, 32768, 2048}) {
        std::vector<float> block(2 * static_cast<size_t>(frames));
        for (float& sample : block)
            sample = static_cast<float>(next++ % 65521) / 65521.0f;
        ASSERT_TRUE(writer.Write(block.data(), frames)) << frames;
        expected.insert(expected.end(), block.begin(), block.end());
    }
    ASSERT_TRUE(writer.Close());
    SF_INFO info;
    const std::vector<float> samples = read(folder / "take.wav", info);
    ASSERT_EQ(expected.size(), samples.size());
    EXPECT_TRUE(expected == samples);
}

// A full disk (a file size limit here) shows at a later write or at
// Close, never as a file said to be complete.
TEST_F(WavWriter, AWriteThatFailsLaterIsReported)
{
    std::vector<float> block(2 * 2048, 0.25f);
    CWavWriter writer;
    std::wstring error;
    ASSERT_TRUE(writer.Open((folder / "take.wav").string(), 44100, error));
    rlimit previous{};
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &previous));
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    small.rlim_cur = 100000;
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    bool written = true;
    for (int i = 0; i < 40 && written; ++i)
        written = writer.Write(block.data(), 2048);
    const bool closed = writer.Close();
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(written && closed);
    EXPECT_FALSE(writer.LastError().empty());
}

TEST_F(WavWriter, ReplacesAnEarlierFileOfTheSameName)
{
    std::vector<float> block(2 * 1000, 0.5f);
    std::wstring error;
    {
        CWavWriter writer;
        ASSERT_TRUE(writer.Open((folder / "take.wav").string(), 44100, error));
        writer.Write(block.data(), 1000);
    }  // the destructor completes the file
    CWavWriter writer;
    ASSERT_TRUE(writer.Open((folder / "take.wav").string(), 44100, error));
    writer.Write(block.data(), 10);
    ASSERT_TRUE(writer.Close());
    SF_INFO info;
    EXPECT_EQ(20u, read(folder / "take.wav", info).size());
}

TEST_F(WavWriter, AFileThatCannotBeCreatedSaysWhy)
{
    CWavWriter writer;
    std::wstring error;
    EXPECT_FALSE(writer.Open((folder / "missing" / "take.wav").string(), 44100, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(writer.IsOpen());
    const float frame[2] = {0.0f, 0.0f};
    EXPECT_FALSE(writer.Write(frame, 1));
}

// The Temp folder may be shared: a link planted under the output's name
// is refused, and the file it points to keeps its content.
TEST_F(WavWriter, NeverWritesThroughALinkUnderItsName)
{
    const fs::path victim = folder / "victim";
    std::ofstream(victim) << "keep";
    ASSERT_EQ(0, symlink(victim.c_str(), (folder / "output.wav").c_str()));
    CWavWriter writer;
    std::wstring error;
    EXPECT_FALSE(writer.Open((folder / "output.wav").string(), 44100, error));
    EXPECT_NE(std::wstring::npos, error.find(L"symbolic link"));
    std::stringstream kept;
    kept << std::ifstream(victim).rdbuf();
    EXPECT_EQ("keep", kept.str());
}

}  // namespace
