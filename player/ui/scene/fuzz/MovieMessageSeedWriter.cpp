// Writes the movie message fuzzer's seed inputs into the folder given.
#include "FuzzSeedWriter.h"
#include "MovieMessageSeedCorpus.h"

int main(int argc, char** argv)
{
    return WriteFuzzSeeds(argc, argv, Sonvia::Testing::MovieMessageSeedCorpus());
}
