// Start-up and close: the connection, source 0, the log level, the error rule,
// and a close that never waits on the engine's callbacks.
#include "EngineTestSupport.h"

#include "engine/EngineLogLevel.h"

#include "errors/AudioException.h"
#include "helpers/Utf8Text.h"

namespace Sonvia::Testing {
namespace {

using Services::AudioException;

TEST_F(EngineTest, StartsWithAStereoSourceZeroAndRegistersTheAeGroup)
{
    // Attached before the start, because source 0 is announced while the engine starts and a later
    // recorder would miss it.
    EventRecorder added(engine->SourceAdded, KeepSource);
    Start();
    EXPECT_EQ(1, added.Count());
    EXPECT_EQ((std::vector<std::wstring>{L"0:"}), added.Values());
    EXPECT_EQ(1, engine->GetSourceCount());
    EXPECT_EQ(2, engine->GetSourceChannelCount(0));
    EXPECT_EQ(L"", engine->GetSourceName(0));
    EXPECT_EQ("ae", host.registeredPrefix);
    // The cast picks out the ICommandGroup base of the engine object, so that pointers of the same
    // type are compared.
    EXPECT_EQ(static_cast<Services::ICommandGroup*>(engine.get()), host.registeredGroup);
    EXPECT_STREQ("Audio Engine", engine->GetName());
    EXPECT_EQ(24, static_cast<API::IEngine*>(engine.get())->GetInterfaceId());
}

// Case is ignored but the whole name must match: "WARNING" gives 4, while "warn" and " info" with
// its leading blank fall back to 7, the same level as "off".
TEST(EngineLogLevel, NamesMapToTheEngineLevelsWhateverTheirCase)
{
    const std::pair<const wchar_t*, int> cases[] = {
        {L"trace", 1}, {L"Debug", 2}, {L"INFO", 3}, {L"WARNING", 4}, {L"warning", 4}, {L"error", 5},
        {L"fatal", 6}, {L"off", 7},   {L"", 7},     {L"verbose", 7}, {L"warn", 7},    {L" info", 7},
    };
    for (const auto& [name, level] : cases)
        EXPECT_EQ(level, Services::EngineLogLevel(name)) << "\"" << Helpers::ToUtf8(name) << "\"";
}

// Start is deliberately not called here. The load comes first only to raise both loading flags, so
// that the failing check has something to clear.
TEST_F(EngineTest, AFailedCallWithoutAnErrorTextNamesItsCodeAndEndsTheLoad)
{
    // Not connected: the engine has no last error.
    engine->LoadFileAsync(L"http://127.0.0.1:1/never.mp3");
    ASSERT_TRUE(engine->IsLoading());
    ASSERT_TRUE(engine->IsAsyncLoad());
    try {
        // The code is handed in directly and no engine call fails here. With no error text to be
        // had, the message is built from the number.
        engine->CheckResult(14);
        FAIL() << "no exception";
    } catch (const AudioException& error) {
        EXPECT_EQ(L"Unknown error occured: code = 14", error.GetMessage());
    }
    EXPECT_FALSE(engine->IsLoading());
    EXPECT_FALSE(engine->IsAsyncLoad());
    // Zero means success and passes without an exception.
    EXPECT_NO_THROW(engine->CheckResult(0));
}

}  // namespace
}  // namespace Sonvia::Testing
