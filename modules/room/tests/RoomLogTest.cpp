/*
 * Checks that RoomLog formats text independently of the C locale, and that its hook sees only
 * messages that pass the threshold. Format is tested on its own, Write through a hook that counts
 * its calls.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "RoomLog.h"

using namespace sonvia::room;

TEST(RoomLog, FormatsNumbersTheSameInEveryLocale)
{
    // A locale with a decimal comma, where one is installed.
    const char* const commaLocales[] = {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "C"};
    // Stops at the first locale that can be set; "C" comes last as the fallback.
    for (const char* name : commaLocales)
        if (std::setlocale(LC_ALL, name) != nullptr)
            break;

    // The strings are built here, while the chosen locale is still active. A placeholder without
    // an argument stays in the text as it is.
    const struct {
        std::wstring formatted;
        std::wstring expected;
    } cases[] = {
        {RoomLog::Format("Global gain = %f", {0.5}), L"Global gain = 0.500000"},
        {RoomLog::Format("index = %d", {-3}), L"index = -3"},
        {RoomLog::Format("Coefficents: %f %f / %f %f", {0.0217391, 0.0217391, 1.0, -0.9565217}),
         L"Coefficents: 0.021739 0.021739 / 1.000000 -0.956522"},
        {RoomLog::Format("setting refl. coeff %d = %f, verify=%f\n", {6, -8.0f, 0.398107f}),
         L"setting refl. coeff 6 = -8.000000, verify=0.398107\n"},
        {RoomLog::Format("100%% of %d", {7}), L"100% of 7"},
        {RoomLog::Format("missing %d", {}), L"missing %d"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.formatted, c.expected);

    // The locale is process-wide, so later tests need it put back.
    std::setlocale(LC_ALL, "C");
}

TEST(RoomLog, HookIsCalledOnlyAtOrAboveTheThreshold)
{
    int calls = 0;
    RoomLog log([&calls](int, int, const std::wstring&) { ++calls; }, kLogDebug);
    EXPECT_FALSE(log.Passes(kLogTrace));
    log.Write(2, kLogTrace, "trace %d", {1});
    log.Write(2, kLogDebug, "debug %d", {1});
    log.Write(2, kLogError, "error %d", {1});
    // Debug and error arrive, trace is dropped.
    EXPECT_EQ(calls, 2);

    log.SetThreshold(kLogOff);
    log.Write(2, kLogFatal, "fatal");
    EXPECT_EQ(calls, 2);

    // Without a hook even a fatal message does not pass.
    RoomLog unwired;
    EXPECT_FALSE(unwired.Passes(kLogFatal));
    unwired.Write(2, kLogFatal, "nowhere to go");
}
