// Writes the whole package fuzzer's seed inputs into the folder given.
#include "FuzzOneWholePackage.h"
#include "FuzzSeedWriter.h"

int main(int argc, char** argv)
{
    return WriteFuzzSeeds(argc, argv, Sonvia::IO::Fuzz::WholePackageSeeds());
}
