// Writes the package load fuzzer's seed inputs into the folder given.
#include "FuzzOneSkinLoad.h"
#include "FuzzSeedWriter.h"

int main(int argc, char** argv)
{
    return WriteFuzzSeeds(argc, argv, Sonvia::IO::Fuzz::SkinLoadSeeds());
}
