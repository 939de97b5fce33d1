#pragma once

#include <string>
#include <utility>
#include <vector>

namespace Sonvia::Testing {

// What the link and visualizer tests have the movie send: commands with and
// without arguments, answers, replies, several messages in one piece and an
// unfinished one, each led by two bytes that choose the cuts. Named, for the
// movie message fuzzer's seed files.
std::vector<std::pair<std::string, std::string>> MovieMessageSeedCorpus();

}  // namespace Sonvia::Testing
