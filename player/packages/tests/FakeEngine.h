/*
 * Stands in for the engine by storing motion in plain vectors that a test can fill or inspect
 * directly. Constructing it installs it for the whole program, and destroying it clears that place
 * again. The Get calls lend pointers into the vectors, while the Load calls copy the caller's
 * samples in, so a test sets the fields before writing a package and reads them after loading one.
 */
#pragma once

#include "EngineMotion.h"

#include <map>
#include <utility>
#include <vector>

// An engine service that keeps the motion blocks it is given and hands out
// the ones it was set up with; installed as the program's engine while it lives.
class FakeEngine : public Sonvia::IO::IEngineMotion {
public:
    // Both vectors must have the same length, as the counts handed out are taken from x alone.
    struct Track {
        std::vector<float> x, y;
    };

    FakeEngine() { Sonvia::IO::SetEngineMotion(this); }
    // This clears the place whichever engine holds it, so one fake must end before the next is
    // made.
    ~FakeEngine() override { Sonvia::IO::SetEngineMotion(nullptr); }

    int GetSourceCount() override { return static_cast<int>(channels.size()); }
    int GetSourceChannelCount(int source) override
    {
        return source >= 0 && source < GetSourceCount() ? channels[static_cast<std::size_t>(source)] : 0;
    }
    // The pointer stays good only until the vector is next changed or the fake ends.
    void GetListenerRotationData(const float** data, int* count) override
    {
        *data = rotation.data();
        *count = static_cast<int>(rotation.size());
    }
    void LoadListenerRotationData(const float* data, int count) override { rotation.assign(data, data + count); }
    void GetListenerTranslationData(const float** x, const float** y, int* count) override
    {
        *x = listener.x.data();
        *y = listener.y.data();
        *count = static_cast<int>(listener.x.size());
    }
    void LoadListenerTranslationData(const float* x, const float* y, int count) override
    {
        listener = {std::vector<float>(x, x + count), std::vector<float>(y, y + count)};
    }
    void GetSourceTranslationData(int source, int channel, const float** x, const float** y, int* count) override
    {
        // A lookup with find adds no track for an unknown pair, and the outputs are then left
        // untouched, so the caller must set them beforehand.
        const auto found = sources.find({source, channel});
        if (found == sources.end())
            return;
        *x = found->second.x.data();
        *y = found->second.y.data();
        *count = static_cast<int>(found->second.x.size());
    }
    void LoadSourceTranslationData(int source, int channel, const float* x, const float* y, int count) override
    {
        sources[{source, channel}] = {std::vector<float>(x, x + count), std::vector<float>(y, y + count)};
    }
    int GetRoomEnvironment() override { return room; }
    int GetRoomIntensity() override { return intensity; }

    // The index is the source and the value its number of channels: {2, 4} means two sources with
    // six channels in all.
    std::vector<int> channels;
    std::vector<float> rotation;
    Track listener;
    // The key is source first, then channel.
    std::map<std::pair<int, int>, Track> sources;
    int room = 1;
    int intensity = 2;
};
