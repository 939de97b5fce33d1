#pragma once

#include <string>
#include <utility>
#include <vector>

namespace sonvia::input::test {

// The texts the stream tests send and expect: titles (quoted, open-ended,
// empty, UTF-8 and Latin-1), header lines naming a station and its bit rate,
// and addresses with a user name, query and fragment. Named, for the stream
// text fuzzer's seed files.
std::vector<std::pair<std::string, std::string>> StreamTextSeedCorpus();

}  // namespace sonvia::input::test
