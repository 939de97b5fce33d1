// The scene as a movie that connects late gets it: the sounds first, then the
// newest call of each setter in the order of its last change.
#include "InvokeDocument.h"
#include "MoviePeer.h"
#include "SceneState.h"

#include <gtest/gtest.h>

namespace Sonvia::Testing {
namespace {

using UI::Controls::InvokeArgument;
using UI::Controls::InvokeDocument;
using UI::Controls::SceneState;

std::string Doc(const std::wstring& name, const std::string& types, const std::vector<InvokeArgument>& arguments)
{
    return InvokeDocument::BuildUtf8(name, types, arguments);
}

std::string Position(SceneState& state, int sound, double x)
{
    const std::string document = Doc(L"setSoundPosition", "ffi", {x, 0.5, sound});
    state.Set("position " + std::to_string(sound), document, sound);
    return document;
}

std::vector<std::string> Calls(const SceneState& state)
{
    std::vector<std::string> calls;
    for (const std::string& document : state.Calls())
        calls.push_back(MoviePeer::ParseInvoke(document).Call());
    return calls;
}

TEST(SceneState, NothingSetGivesNothing)
{
    EXPECT_TRUE(SceneState().Calls().empty());
}

TEST(SceneState, SoundsComeFirstThenEachSettersNewestCallInTheOrderOfItsLastChange)
{
    SceneState state;
    state.Set("movie", Doc(L"initMovieString", "s", {L"first.swf"}));
    state.Set("errorIcon 0", Doc(L"setErrorIcon", "isii", {0, L"NotFound.swf", 0, 0}));
    state.Set("grip", Doc(L"setGripEnable", "i", {1}));
    for (int i = 0; i < 3; ++i)
        state.AddSound();
    Position(state, 1, 0.1);
    Position(state, 2, 0.2);
    Position(state, 3, 0.3);
    Position(state, 1, 0.15);
    // A new movie clears the error icons again after the state is rebuilt.
    state.Set("movie", Doc(L"initMovieString", "s", {L"second.swf"}));
    // The last sound goes, and its place with it.
    state.DeleteSound(false);
    EXPECT_EQ((std::vector<std::string>{"deleteSound(1)", "addSound()", "addSound()",
                                        "setErrorIcon(0,\"NotFound.swf\",0,0)", "setGripEnable(1)",
                                        "setSoundPosition(0.200000,0.500000,2)", "setSoundPosition(0.150000,0.500000,1)",
                                        "initMovieString(\"second.swf\")"}),
              Calls(state));

    // With every sound gone no place is left; a sound added after starts anew.
    state.DeleteSound(true);
    state.AddSound();
    EXPECT_EQ((std::vector<std::string>{"deleteSound(1)", "addSound()", "setErrorIcon(0,\"NotFound.swf\",0,0)",
                                        "setGripEnable(1)", "initMovieString(\"second.swf\")"}),
              Calls(state));
    state.DeleteSound(false);
    state.DeleteSound(false);
    EXPECT_EQ("deleteSound(1)", Calls(state).front()) << "none below none";
    EXPECT_EQ(4u, Calls(state).size());
}

}  // namespace
}  // namespace Sonvia::Testing
