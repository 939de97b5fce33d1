// Motion blocks of every shape loaded through the flat API into the real
// graph, read back and played.
#include "FuzzOneMotionBlock.h"
#include "MotionSeedCorpus.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Looks beside the running executable, through /proc, so the result does not depend on the working
// directory. One absent library is enough to skip the test.
bool RealGraphBuilt()
{
    const fs::path modules = fs::read_symlink("/proc/self/exe").parent_path() / "Modules";
    for (const char* library : {"libPennat.so", "libOrvane.so", "libTrundel.so", "libReverb.so", "libEQ.so",
                                "libHesper.so"}) {
        if (!fs::exists(modules / library))
            return false;
    }
    return true;
}

TEST(MotionCorpus, BlocksOfEveryShapeLoadReadBackAndPlay)
{
    if (!RealGraphBuilt())
        GTEST_SKIP() << "needs every real module library built";
    // One engine serves the whole corpus: prepared before the loop, finished after it. A block
    // that fails is only recorded, so the later ones still run and the engine is still finished.
    ASSERT_TRUE(sonvia::api::fuzz::PrepareEngine());
    for (const auto& [name, input] : sonvia::api::test::MotionSeedCorpus()) {
        SCOPED_TRACE(name);
        const auto* bytes = reinterpret_cast<const uint8_t*>(input.data());
        EXPECT_EQ("", sonvia::api::fuzz::RunOneMotionBlock(bytes, input.size()));
    }
    sonvia::api::fuzz::FinishEngine();
}

}  // namespace
