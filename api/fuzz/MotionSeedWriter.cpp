// Writes the motion data fuzzer's seed inputs into the folder given.
#include "FuzzSeedWriter.h"
#include "MotionSeedCorpus.h"

int main(int argc, char** argv)
{
    return WriteFuzzSeeds(argc, argv, sonvia::api::test::MotionSeedCorpus());
}
