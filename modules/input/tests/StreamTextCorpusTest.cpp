// The texts the stream tests send and expect, through the stream-text checks.
#include "FuzzOneStreamText.h"
#include "StreamTextSeedCorpus.h"

#include <gtest/gtest.h>

namespace {

TEST(StreamTextCorpus, StationTextsPassTheChecks)
{
    for (const auto& [name, text] : sonvia::input::test::StreamTextSeedCorpus()) {
        SCOPED_TRACE(name);
        EXPECT_EQ("", sonvia::input::fuzz::RunOneStreamText(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    }
}

}  // namespace
