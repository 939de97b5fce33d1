// The texts the stream tests send and expect (titles, header lines,
// addresses, in UTF-8 and Latin-1), through the stream-text checks, kept as
// the seeds of the stream-text fuzzer.
#include "FuzzOneStreamText.h"
#include "FuzzSeeds.h"
#include "UrlFixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

TEST(StreamTextCorpus, StationTextsPassTheChecks)
{
    const sonvia::bass::test::Station station;
    const std::string seeds[] = {
        "StreamTitle='Artist - Song';StreamUrl='';",
        "StreamTitle='It's 'quoted'';",
        "StreamTitle='Open end",
        "StreamTitle='';",
        "StreamUrl='x';",
        "StreamTitle='Caf\xc3\xa9 \xe2\x99\xab';",
        "StreamTitle='Caf\xe9 \xff';",
        "ICY 200 OK\0icy-name: First\0icy-genre: x\0icy-name: Radio \xc3\xa9\0"s,
        "ICY 200 OK\0icy-name: "s + station.name + "\0icy-br: 128,128\0"s,
        "http://user:secret@host:8000/live.mp3?token=1#x",
        "ftp://me@host/a@b.mp3",
        "https://u:p@host?q",
    };
    int index = 0;
    for (const std::string& seed : seeds) {
        SCOPED_TRACE(index);
        EXPECT_EQ("", sonvia::input::fuzz::RunOneStreamText(reinterpret_cast<const uint8_t*>(seed.data()), seed.size()));
        KeepFuzzSeed("stream_text_fuzzer", "text-" + std::to_string(index++), seed);
    }
}

}  // namespace
