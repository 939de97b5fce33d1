#include "StreamTextSeedCorpus.h"

namespace sonvia::input::test {

std::vector<std::pair<std::string, std::string>> StreamTextSeedCorpus()
{
    using namespace std::string_literals;
    return {
        {"title", "StreamTitle='Artist - Song';StreamUrl='';"},
        {"title-quoted", "StreamTitle='It's 'quoted'';"},
        {"title-open-end", "StreamTitle='Open end"},
        {"title-empty", "StreamTitle='';"},
        {"no-title", "StreamUrl='x';"},
        {"title-utf8", "StreamTitle='Caf\xc3\xa9 \xe2\x99\xab';"},
        {"title-latin1", "StreamTitle='Caf\xe9 \xff';"},
        {"headers-names", "ICY 200 OK\0icy-name: First\0icy-genre: x\0icy-name: Radio \xc3\xa9\0"s},
        {"headers-bit-rate", "ICY 200 OK\0icy-name: Test Radio\0icy-br: 128,128\0"s},
        {"address-credentials", "http://user:secret@host:8000/live.mp3?token=1#x"},
        {"address-at-in-path", "ftp://me@host/a@b.mp3"},
        {"address-no-path", "https://u:p@host?q"},
    };
}

}  // namespace sonvia::input::test
