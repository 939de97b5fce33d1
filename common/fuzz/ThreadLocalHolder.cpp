// The library of fuzzer_leak_check_probe: a heap block kept in thread-local
// storage, as the engine's modules and the decoder add-ons keep theirs.
#include <cstdlib>
#include <cstring>

namespace {
thread_local char* tBlock = nullptr;
}

extern "C" __attribute__((visibility("default"))) void HoldBlock()
{
    tBlock = static_cast<char*>(std::malloc(1000));
    std::memset(tBlock, 1, 1000);
}
