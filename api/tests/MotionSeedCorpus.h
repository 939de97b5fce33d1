#pragma once

#include <string>
#include <utility>
#include <vector>

namespace sonvia::api::test {

// Motion blocks like those the motion tests load (a rotation ramp, a few
// listener positions, a source's path), with NaN and infinity, refused
// counts and sources, and a large block; played or not. Each as the motion
// data fuzzer takes it, named for its seed files.
std::vector<std::pair<std::string, std::string>> MotionSeedCorpus();

}  // namespace sonvia::api::test
