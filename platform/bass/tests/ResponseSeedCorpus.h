#pragma once

#include <string>
#include <utility>
#include <vector>

namespace sonvia::bass::test {

// Answers of the tests' own servers (a station with titles, the same as an
// HTTP answer, a refusing station, the start of a tagged MP3 file) captured
// as they go over the wire, each as the response fuzzer takes it: a byte for
// how the head comes, a byte for how the bytes are cut, then the answer.
// Named, for the fuzzer's seed files.
std::vector<std::pair<std::string, std::string>> ResponseSeedCorpus();

} // namespace sonvia::bass::test
