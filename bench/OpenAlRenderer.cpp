/*
 * Mixes a set of mono channels through OpenAL Soft's HRTF into memory and measures the CPU time
 * this takes. The constructor opens a loopback device, insists on HRTF, and gives each channel a
 * buffer and a source at a fixed place. Render then restarts all the sources and pulls the mix
 * block by block on the calling thread, so that thread's CPU clock covers the mixing. The current
 * context is shared by the whole process, so Render and the destructor both make their own one
 * current before they touch a source.
 */
#include "OpenAlRenderer.h"

#include "CpuTime.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cstdlib>
#include <stdexcept>

namespace {

// The room core's default places (x, y across the room, 0..1) relative to a
// listener in the middle of a 5.64 m x 8.84 m room, in metres; y grows away
// from the listener's front.
struct Place {
    float x, y;
};
// The constructor picks a place by channel index modulo 6; the last two entries are equal, so
// channels 4 and 5 sound from one point.
constexpr Place kPlaces[] = {{0.3f, 0.25f}, {0.7f, 0.25f}, {0.3f, 0.75f}, {0.7f, 0.75f}, {0.5f, 0.25f}, {0.5f, 0.25f}};
constexpr float kRoomWidth = 5.64f;
constexpr float kRoomLength = 8.84f;

// Extension functions are looked up by name at run time. The result is null when the name is
// unknown, so both callers test it before the call.
template <typename Function>
Function Extension(ALCdevice* device, const char* name)
{
    return reinterpret_cast<Function>(alcGetProcAddress(device, name));
}

}  // namespace

OpenAlRenderer::OpenAlRenderer(int sampleRate, const std::vector<std::vector<float>>& channels)
{
    // Only the loopback device is used: no output backend is started, or
    // OpenAL's JACK probe would open the user's JACK store in /dev/shm (and
    // wait for ever on one a killed client left locked).
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") == ALC_FALSE)
        throw std::runtime_error("OpenAL has no loopback device");
    auto openLoopback = Extension<LPALCLOOPBACKOPENDEVICESOFT>(nullptr, "alcLoopbackOpenDeviceSOFT");
    mDevice = openLoopback != nullptr ? openLoopback(nullptr) : nullptr;
    if (mDevice == nullptr)
        throw std::runtime_error("cannot open OpenAL's loopback device");
    const int sources = static_cast<int>(channels.size());
    // Key and value pairs, ended by the 0. The device mixes at the same rate as the buffers, so no
    // resampling enters the measured time.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY, sampleRate, ALC_HRTF_SOFT, ALC_TRUE, ALC_MONO_SOURCES, sources, 0};
    mContext = alcCreateContext(mDevice, attributes);
    if (mContext == nullptr || alcMakeContextCurrent(mContext) == ALC_FALSE)
        throw std::runtime_error("cannot create an OpenAL context on the loopback device");
    // ALC_HRTF_SOFT is only a request: the context is created even when it cannot be met, and
    // Render would then time plain panning.
    ALCint hrtf = 0;
    alcGetIntegerv(mDevice, ALC_HRTF_STATUS_SOFT, 1, &hrtf);
    if (hrtf != ALC_HRTF_ENABLED_SOFT)
        throw std::runtime_error("OpenAL Soft did not switch HRTF on (status " + std::to_string(hrtf) + ")");
    if (const ALCchar* name = alcGetString(mDevice, ALC_HRTF_SPECIFIER_SOFT))
        mHrtfName = name;

    // The first channel's length sets how much Render produces: a longer channel is cut there, a
    // shorter one falls silent early.
    mFrames = channels.empty() ? 0 : static_cast<long>(channels[0].size());
    mBuffers.resize(static_cast<std::size_t>(sources));
    mSources.resize(static_cast<std::size_t>(sources));
    alGenBuffers(sources, mBuffers.data());
    alGenSources(sources, mSources.data());
    for (int s = 0; s < sources; ++s) {
        const std::vector<float>& channel = channels[static_cast<std::size_t>(s)];
        alBufferData(mBuffers[static_cast<std::size_t>(s)], AL_FORMAT_MONO_FLOAT32, channel.data(),
                     static_cast<ALsizei>(channel.size() * sizeof(float)), sampleRate);
        const ALuint source = mSources[static_cast<std::size_t>(s)];
        alSourcei(source, AL_BUFFER, static_cast<ALint>(mBuffers[static_cast<std::size_t>(s)]));
        const Place& place = kPlaces[s % 6];
        // Place 0 (0.3, 0.25) becomes x = -0.2 * 5.64 = -1.13 m and z = -0.25 * 8.84 = -2.21 m.
        // OpenAL's default listener looks along negative z, so that is front left.
        alSource3f(source, AL_POSITION, (place.x - 0.5f) * kRoomWidth, 0.0f, (place.y - 0.5f) * kRoomLength);
    }
    if (alGetError() != AL_NO_ERROR)
        throw std::runtime_error("OpenAL refused the buffers or sources");
}

OpenAlRenderer::~OpenAlRenderer()
{
    alcMakeContextCurrent(mContext);
    if (!mSources.empty()) {
        alSourceStopv(static_cast<ALsizei>(mSources.size()), mSources.data());
        alDeleteSources(static_cast<ALsizei>(mSources.size()), mSources.data());
        alDeleteBuffers(static_cast<ALsizei>(mBuffers.size()), mBuffers.data());
    }
    // A context has to be released before it is destroyed, and destroyed before its device can
    // close.
    if (alcGetCurrentContext() == mContext)
        alcMakeContextCurrent(nullptr);
    if (mContext != nullptr)
        alcDestroyContext(mContext);
    if (mDevice != nullptr)
        alcCloseDevice(mDevice);
}

double OpenAlRenderer::Render(int blockFrames)
{
    auto render = Extension<LPALCRENDERSAMPLESSOFT>(mDevice, "alcRenderSamplesSOFT");
    if (render == nullptr)
        throw std::runtime_error("OpenAL has no alcRenderSamplesSOFT");
    std::vector<float> block(2 * static_cast<std::size_t>(blockFrames));
    // Sources belong to the current context; several renderers may be alive.
    alcMakeContextCurrent(mContext);
    alSourceRewindv(static_cast<ALsizei>(mSources.size()), mSources.data());
    alSourcePlayv(static_cast<ALsizei>(mSources.size()), mSources.data());
    const double start = ThisThreadCpuSeconds();
    // Only whole blocks are rendered: 10,000 frames in blocks of 4,096 give two calls, and the
    // last 1,808 frames are left out. blockFrames must be above 0, or the loop would not advance.
    for (long at = 0; at + blockFrames <= mFrames; at += blockFrames)
        render(mDevice, block.data(), blockFrames);
    return ThisThreadCpuSeconds() - start;
}
