#pragma once

// The main of a fuzzer's seed writer (`<fuzzer>_seeds FOLDER`): writes each
// named seed input as a file of that name into the folder. Returns the
// program's exit status.
#include <string>
#include <utility>
#include <vector>

using FuzzSeeds = std::vector<std::pair<std::string, std::string>>;  // name, bytes

int WriteFuzzSeeds(int argc, char** argv, const FuzzSeeds& seeds);
