// Writes the response fuzzer's seed inputs into the folder given.
#include "FuzzSeedWriter.h"
#include "ResponseSeedCorpus.h"

int main(int argc, char** argv)
{
    return WriteFuzzSeeds(argc, argv, sonvia::bass::test::ResponseSeedCorpus());
}
