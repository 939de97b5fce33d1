// The tags of files through the input module's "Audio File Info", and the
// rule that turns its list of names and values into metadata.
#include "EngineTestSupport.h"

#include "helpers/Utf8Text.h"
#include "metadata/MetaMap.h"

#include <atomic>
#include <thread>

namespace Sonvia::Testing {
namespace {

constexpr int kAudioFileInfo = 108;

// No song is loaded at any point: reading tags needs only the path.
TEST_F(EngineTest, TheTagsOfAFileThatIsNotPlaying)
{
    Start();
    API::MetaMap tags;
    engine->GetAudioFileInfo(Helpers::FromUtf8(WriteTaggedMp3("tagged.mp3", "Title", "Artist", "Album")), &tags);
    EXPECT_EQ(L"Title", tags[API::NAME]);
    EXPECT_EQ(L"Artist", tags[API::ARTIST]);
    EXPECT_EQ(L"Album", tags[API::ALBUM]);
}

TEST_F(EngineTest, NamesThatAreMetadataKeysTakeTheValueAfterThem)
{
    Start();
    using List = std::vector<std::wstring>;
    using Map = std::map<API::Metadata_Type, std::wstring>;
    // COMMENTS, ID, PROTECTED and the lower-case "name" bring nothing into the map. ARTIST at the
    // end of a list has no value and is left out, the second of two NAMEs wins, and an empty GENRE
    // is kept as an empty text.
    const std::pair<List, Map> cases[] = {
        {{L"COMMENTS", L"x", L"NAME", L"Title"}, {{API::NAME, L"Title"}}},
        {{L"NAME", L"a", L"ARTIST"}, {{API::NAME, L"a"}}},
        {{L"ID", L"5", L"PROTECTED", L"1", L"ALBUM", L"X", L"name", L"lower"}, {{API::ALBUM, L"X"}}},
        {{L"NAME", L"one", L"NAME", L"two", L"GENRE", L""}, {{API::NAME, L"two"}, {API::GENRE, L""}}},
        {{L"TRACK_NUMBER", L"7", L"YEAR", L"1999"}, {{API::TRACK_NUMBER, L"7"}, {API::YEAR, L"1999"}}},
        {{}, {}},
    };
    for (const auto& [list, expected] : cases) {
        // The list is put straight into the module, so odd ones can be tried without a file that
        // yields them.
        WriteModuleTexts(kAudioFileInfo, 0, list);
        // A new map each time, so nothing from the list before can satisfy the comparison.
        API::MetaMap tags;
        engine->ReadSourceInfo(&tags, 0);
        EXPECT_EQ(expected, Map(tags.begin(), tags.end())) << "list of " << list.size();
    }
}

// Both threads read 200 times, and a title of the other file or none at all counts as wrong.
// Neither pumps the queue, so a read that needed the GUI thread would never return.
TEST_F(EngineTest, TwoThreadsReadingTagsEachGetTheirOwnFile)
{
    Start();
    const std::wstring first = Helpers::FromUtf8(WriteTaggedMp3("first.mp3", "First", "A", "B"));
    const std::wstring second = Helpers::FromUtf8(WriteTaggedMp3("second.mp3", "Second", "A", "B"));
    // Counted by both threads at once, hence atomic.
    std::atomic<int> wrong{0};
    const auto read = [&](const std::wstring& path, const std::wstring& name) {
        for (int n = 0; n < 200; ++n) {
            API::MetaMap tags;
            engine->GetAudioFileInfo(path, &tags);
            if (tags[API::NAME] != name)
                ++wrong;
        }
    };
    std::thread importer(read, first, L"First");
    read(second, L"Second");
    importer.join();
    EXPECT_EQ(0, wrong.load());
}

}  // namespace
}  // namespace Sonvia::Testing
