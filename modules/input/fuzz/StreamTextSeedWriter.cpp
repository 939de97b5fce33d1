// Writes the stream text fuzzer's seed inputs into the folder given.
#include "FuzzSeedWriter.h"
#include "StreamTextSeedCorpus.h"

int main(int argc, char** argv)
{
    return WriteFuzzSeeds(argc, argv, sonvia::input::test::StreamTextSeedCorpus());
}
