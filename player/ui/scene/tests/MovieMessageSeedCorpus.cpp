/*
 * Builds the named inputs for the movie message checks. Each of the ten texts in the table is put
 * behind three different two-byte prefixes, which gives thirty seeds, told apart by the suffix on
 * their names.
 */
#include "MovieMessageSeedCorpus.h"

namespace Sonvia::Testing {

std::vector<std::pair<std::string, std::string>> MovieMessageSeedCorpus()
{
    // A string made from a bare literal would end at its first NUL, so these texts state their
    // length: 20 is 19 characters and the closing NUL. Change the count with the text.
    const std::pair<const char*, std::string> texts[] = {
        {"answer", std::string("Return,<undefined/>\0", 20)},
        {"engine", std::string("ListenerPosition,0.25,0.75\0PlayAudio\0", 37)},
        {"split", std::string("Foo,a,,b\0NoComma\0Tail,a,b,\0,x\0", 30)},
        {"commands", std::string("SkinDirty,0\0Version,1.5e0x\0GetMovieDescrip,1,a,b,c\0LoadError,3,a,b\0", 67)},
        {"video", std::string("ResolveVideo,http://127.0.0.1:8080/watch?v=1&t=2\0", 49)},
        {"utf8", std::string("Text,caf\xC3\xA9\0C,\xC3\0", 15)},
        {"unfinished", std::string("A,1\0B,unfinished", 16)},
        {"number", "<number>1</number>"},
        {"string", "<string>&quot;a&quot; &amp;lt;b&gt;</string>"},
        {"undefined", "<undefined/>"},
    };
    std::vector<std::pair<std::string, std::string>> seeds;
    for (const auto& [name, text] : texts) {
        seeds.emplace_back(std::string(name) + "_whole", std::string("\x3F\x00", 2) + text);
        seeds.emplace_back(std::string(name) + "_bytes", std::string("\x00\x00", 2) + text);
        seeds.emplace_back(std::string(name) + "_pieces", std::string("\x02\x03", 2) + text);
    }
    return seeds;
}

}  // namespace Sonvia::Testing
