// Writes the add-on install fuzzer's seed inputs into the folder given.
#include "FuzzOneAddOnInstall.h"
#include "FuzzSeedWriter.h"

int main(int argc, char** argv)
{
    return WriteFuzzSeeds(argc, argv, Sonvia::Testing::AddOnInstallSeeds());
}
