// Writes the iTunes library fuzzer's seed inputs into the folder given.
#include "FuzzSeedWriter.h"
#include "PlistSeeds.h"

int main(int argc, char** argv)
{
    return WriteFuzzSeeds(argc, argv, Sonvia::Testing::PlistSeeds());
}
