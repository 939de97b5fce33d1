// The movie message fuzzer's seeds, through the same checks.
#include "FuzzOneMovieMessage.h"
#include "MovieMessageSeedCorpus.h"

#include <gtest/gtest.h>

namespace {

TEST(MovieMessageCorpus, TheTestsMessagesPassTheChecks)
{
    for (const auto& [name, bytes] : Sonvia::Testing::MovieMessageSeedCorpus()) {
        SCOPED_TRACE(name);
        EXPECT_EQ("", Sonvia::UI::Controls::Fuzz::RunOneMovieMessage(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                                    bytes.size()));
    }
}

}  // namespace
