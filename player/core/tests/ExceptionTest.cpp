/*
 * Checks that an exception keeps its message and number from throw to catch, whether it is caught
 * as the base type or as its own, and that its wide message converts to UTF-8.
 */
#include "errors/AudioException.h"
#include "errors/FatalException.h"
#include "errors/SkinException.h"
#include "errors/WebException.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace Sonvia {
namespace {

TEST(Exception, DefaultMessageIsEmpty)
{
    EXPECT_EQ(Exception().GetMessage(), L"");
    EXPECT_EQ(Exception().GetMessageUtf8(), "");
}

TEST(Exception, EveryMemberOfTheFamilyIsCaughtAsExceptionWithItsMessage)
{
    const std::vector<std::function<void()>> throwers = {
        [] { throw Exception(L"plain"); },
        [] { throw FatalException(L"fatal"); },
        [] { throw Services::AudioException(L"audio"); },
        [] { throw Services::SkinException(L"skin", 3); },
        [] { throw WebException(L"web", 28); },
    };
    // Matched to the throwers by position, so both lists must change together.
    const std::vector<std::wstring> messages = {L"plain", L"fatal", L"audio", L"skin", L"web"};
    for (size_t i = 0; i < throwers.size(); ++i) {
        try {
            throwers[i]();
            // Reached only when a thrower returns; without it a missing throw would pass
            // unnoticed.
            ADD_FAILURE() << "nothing thrown";
        } catch (const Exception& error) {
            EXPECT_EQ(error.GetMessage(), messages[i]);
        }
    }
}

TEST(Exception, SubclassesKeepTheirNumberAndUtf8Message)
{
    try {
        throw Services::SkinException(L"bad package", 2);
    } catch (const Services::SkinException& error) {
        EXPECT_EQ(error.GetFlag(), 2);
    }
    try {
        throw WebException(L"timed out", 28);
    } catch (const WebException& error) {
        EXPECT_EQ(error.GetResultCode(), 28);
        EXPECT_EQ(error.GetMessage(), L"timed out");
    }
    // Covers two lengths of UTF-8: U+00E9 becomes the two bytes C3 A9, and U+1F3B5 the four bytes
    // F0 9F 8E B5.
    EXPECT_EQ(Exception(L"Caf\u00e9 \U0001F3B5").GetMessageUtf8(), "Caf\xc3\xa9 \xf0\x9f\x8e\xb5");
}

}  // namespace
}  // namespace Sonvia
