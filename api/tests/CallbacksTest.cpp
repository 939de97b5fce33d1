// What registering and removing callbacks answers.
#include "ApiEngine.h"

#include <gtest/gtest.h>

namespace {

// Puts each callback pair in a table through the same steps of registering and removing, and
// checks the answers. Heard does nothing, as only the return values matter. The pairs differ in
// one point: when a removal finds nothing to remove, those marked answersEngineStatus answer 1 and
// the others 0.
void Heard(int, int, void*) {}

struct CallbackPair {
    const char* name;
    int (*registerCallback)(SNV_ParameterCallback, void*);
    int (*removeCallback)(SNV_ParameterCallback);
    bool answersEngineStatus;  // else always 0
};

const CallbackPair kPairs[] = {
    {"runtime error", SNV_SetRuntimeErrorCallback, SNV_RemoveRuntimeErrorCallback, false},
    {"display update", SNV_RegisterDisplayUpdateCallback, SNV_RemoveDisplayUpdateCallback, false},
    {"load file", SNV_RegisterLoadFileCallback, SNV_RemoveLoadFileCallback, false},
    {"audio state", SNV_SetAudioStateCallback, SNV_RemoveAudioStateCallback, true},
    {"audio time", SNV_SetAudioTimeCallback, SNV_RemoveAudioTimeCallback, true},
    {"listener rotation", SNV_SetListenerRotationCallback, SNV_RemoveListenerRotationCallback, true},
    {"translation", SNV_SetTranslationCallback, SNV_RemoveTranslationCallback, true},
};

TEST(Callbacks, RegisterAndRemoveAnswerAsEachPairDoes)
{
    // The graph holds the rotation and translation parameters (stand-ins will do).
    ApiEngine api;
    ASSERT_EQ(0, api.connectResult);
    for (const CallbackPair& pair : kPairs) {
        SCOPED_TRACE(pair.name);
        const int notListed = pair.answersEngineStatus ? 1 : 0;
        EXPECT_EQ(notListed, pair.removeCallback(Heard)) << "never registered";
        EXPECT_EQ(0, pair.registerCallback(Heard, nullptr));
        // The second registration must not add a second entry. If it did, the first removal would
        // leave one behind and the next removal would answer 0, which shows for the pairs that
        // answer the engine's status.
        EXPECT_EQ(0, pair.registerCallback(Heard, &api)) << "listed once, with the first user value";
        EXPECT_EQ(0, pair.removeCallback(Heard));
        EXPECT_EQ(notListed, pair.removeCallback(Heard)) << "one removal took it off";
        EXPECT_EQ(0, pair.registerCallback(nullptr, nullptr));
        EXPECT_EQ(notListed, pair.removeCallback(nullptr)) << "a null callback is not added";
    }
}

}  // namespace
