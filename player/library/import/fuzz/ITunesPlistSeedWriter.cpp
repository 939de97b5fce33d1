// Writes the fuzzer's seed inputs into the folder given: itunes_plist_fuzzer_seeds FOLDER.
#include "PlistSeeds.h"

#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: itunes_plist_fuzzer_seeds FOLDER\n";
        return 2;
    }
    const std::vector<std::string> seeds = Sonvia::Testing::PlistSeeds();
    for (size_t n = 0; n < seeds.size(); ++n)
        std::ofstream(std::string(argv[1]) + "/plist-" + std::to_string(n) + ".xml", std::ios::binary) << seeds[n];
    return 0;
}
