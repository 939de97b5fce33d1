#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace sonvia::motion {

// Records and plays back motion, one sample per audio block. Samples are held
// at the engine's current basis (block size, sample rate) and leave and enter
// on the reference basis of one sample per 2048-sample block at 44100 Hz,
// converted by whole-step resampling.
//
// A basis whose conversion loses samples on the way from the reference basis
// and back (4096-sample blocks keep every second sample) also keeps the
// recording on the reference basis as it was loaded or last moved, standing
// for the first held samples: what was loaded saves back unchanged, an edit of
// a held sample goes into the reference samples it stands for, and samples
// recorded after them are converted as they are saved. A basis that loses
// nothing keeps no second copy.
//
// Two forms: MotionSaver<2> holds an x, y pair per sample (listener and
// sources in the room), MotionSaver<1> one value (the head's azimuth).
template <int ValuesPerSample>
class MotionSaver;

constexpr int kReferenceSampleRate = 44100;
constexpr int kReferenceBufferSize = 2048;
// Room kept free in each vector so recording on the render thread does not
// allocate for the first 464 s on the reference basis.
constexpr std::size_t kReservedSamples = 10000;

template <>
class MotionSaver<2> {
public:
    MotionSaver();
    virtual ~MotionSaver();

    void Initialize();
    void Reset() { cursor = 0; }
    int Seek(int blocks);

    void SetDefault(float a, float b, bool alsoLast);
    void GetDefault(float& a, float& b) const;
    void SetLast(float a, float b);
    void GetLast(float& a, float& b) const;

    void Clear(bool restore);
    // Steps to the next sample (wrapping to the first) and returns it.
    void GetNext(float& a, float& b);
    void GetCurrent(float& a, float& b) const;
    // Overwrites the sample under the cursor; where the reference basis is
    // kept, a changed value also goes into the reference samples that sample
    // stands for. Allocates nothing: the render thread calls it.
    void SetCurrent(float a, float b);
    void Add(float a, float b);
    int ClearRemainingSamples();

    // With both outputs given, appends the resampled recording to them;
    // otherwise resamples the recording in place, the held samples being
    // the recording from then on.
    void DoResample(float factor, std::vector<float>* out1, std::vector<float>* out2);
    // Appends the recording, on the reference basis: what was loaded comes
    // back unchanged at any basis.
    void Save(std::vector<float>& out1, std::vector<float>& out2) const;
    // Replaces the recording with one given on the reference basis; the
    // longer vector is cut to the length of the shorter. The moving form
    // takes the given storage over, so the samples are not held twice (on a
    // basis that loses samples that storage is the reference copy).
    void Load(const std::vector<float>& in1, const std::vector<float>& in2);
    void Load(std::vector<float>&& in1, std::vector<float>&& in2);
    // Moves the recording to a new basis; what Save writes stays the same.
    // Non-positive values are refused; the basis held already moves nothing.
    void SetRate(int newBufferSize, int newSampleRate);
    int WriteDataToFile(const std::wstring& fileName) const;

    std::size_t GetSampleCount() const { return values1.size(); }
    unsigned GetCursor() const { return cursor; }
    int GetRate() const { return rate; }
    int GetBufferSize() const { return bufferSize; }
    const std::vector<float>& GetValues1() const { return values1; }
    const std::vector<float>& GetValues2() const { return values2; }
    // Samples kept on the reference basis beside the held ones (per value);
    // 0 on a basis that loses nothing.
    std::size_t GetReferenceSampleCount() const { return reference1.size(); }

    // Owned by the module that records and plays back.
    bool recordOn = false;
    bool playOn = false;
    bool loopOn = false;  // kept for the module; playback always wraps

private:
    // The reference samples held sample `held` (below referenceHeld)
    // stands for: the first returned, `end` past the last.
    std::size_t ReferenceSpan(std::size_t held, std::size_t& end) const;
    // Holds the given reference samples at this basis, keeping them too
    // when the basis loses samples.
    void HoldReference(std::vector<float>&& in1, std::vector<float>&& in2);
    void DropReference();

    std::vector<float> values1;
    std::vector<float> values2;
    // Empty on a basis that loses nothing; else the recording on the
    // reference basis for the first referenceHeld held samples.
    std::vector<float> reference1;
    std::vector<float> reference2;
    std::size_t referenceHeld = 0;
    unsigned cursor = 0;
    int rate = kReferenceSampleRate;
    int bufferSize = kReferenceBufferSize;
    float last1 = 0.0f;
    float last2 = 0.0f;
    float default1 = 0.0f;
    float default2 = 0.0f;
};

template <>
class MotionSaver<1> {
public:
    MotionSaver();
    virtual ~MotionSaver();

    void Initialize();
    void Reset() { cursor = 0; }
    int Seek(int blocks);

    void SetDefault(float value, bool alsoLast);
    void GetDefault(float& value) const { value = defaultValue; }
    void SetLast(float value) { last = value; }
    void GetLast(float& value) const { value = last; }

    void Clear(bool restore);
    void GetNext(float& value);
    void GetCurrent(float& value) const;
    void SetCurrent(float value);
    void Add(float value);
    // The azimuth recording is never cut.
    int ClearRemainingSamples() { return 0; }

    void DoResample(float factor, std::vector<float>* out);
    void Save(std::vector<float>& out) const;
    void Load(const std::vector<float>& in);
    void Load(std::vector<float>&& in);
    void SetRate(int newBufferSize, int newSampleRate);
    int WriteDataToFile(const std::wstring& fileName) const;

    std::size_t GetSampleCount() const { return values.size(); }
    unsigned GetCursor() const { return cursor; }
    int GetRate() const { return rate; }
    int GetBufferSize() const { return bufferSize; }
    const std::vector<float>& GetValues() const { return values; }
    std::size_t GetReferenceSampleCount() const { return reference.size(); }

    bool recordOn = false;
    bool playOn = false;
    bool loopOn = false;

private:
    std::size_t ReferenceSpan(std::size_t held, std::size_t& end) const;
    void HoldReference(std::vector<float>&& in);
    void DropReference();

    std::vector<float> values;
    std::vector<float> reference;
    std::size_t referenceHeld = 0;
    unsigned cursor = 0;
    int rate = kReferenceSampleRate;
    int bufferSize = kReferenceBufferSize;
    float last = 0.0f;
    float defaultValue = 0.0f;
};

}  // namespace sonvia::motion
