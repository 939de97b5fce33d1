// The captured answers of the tests' own servers through the header parser
// and the metadata splitter, in every way of cutting them.
#include <gtest/gtest.h>

#include "FuzzOneResponse.h"
#include "ResponseSeedCorpus.h"

namespace sonvia::bass::test {
namespace {

TEST(BassResponseCorpus, CapturedAnswersSplitAlikeInEveryCut)
{
    for (auto [name, input] : ResponseSeedCorpus()) {
        SCOPED_TRACE(name);
        ASSERT_GT(input.size(), 100u);
        for (int cut = 0; cut < 256; ++cut) {
            input[1] = static_cast<char>(cut);
            ASSERT_EQ("", fuzz::runOneResponse(reinterpret_cast<const uint8_t*>(input.data()), input.size()))
                << "cut " << cut;
        }
    }
}

} // namespace
} // namespace sonvia::bass::test
