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
    void SetCurrent(float a, float b);
    void Add(float a, float b);
    int ClearRemainingSamples();

    // With both outputs given, appends the resampled recording to them;
    // otherwise resamples the recording in place.
    void DoResample(float factor, std::vector<float>* out1, std::vector<float>* out2);
    // Appends the recording, on the reference basis.
    void Save(std::vector<float>& out1, std::vector<float>& out2) const;
    // Replaces the recording with one given on the reference basis; the
    // longer vector is cut to the length of the shorter. The moving form
    // takes the given storage over, so the samples are not held twice.
    void Load(const std::vector<float>& in1, const std::vector<float>& in2);
    void Load(std::vector<float>&& in1, std::vector<float>&& in2);
    // Moves the recording to a new basis; non-positive values are refused.
    void SetRate(int newBufferSize, int newSampleRate);
    int WriteDataToFile(const std::wstring& fileName) const;

    std::size_t GetSampleCount() const { return values1.size(); }
    unsigned GetCursor() const { return cursor; }
    int GetRate() const { return rate; }
    int GetBufferSize() const { return bufferSize; }
    const std::vector<float>& GetValues1() const { return values1; }
    const std::vector<float>& GetValues2() const { return values2; }

    // Owned by the module that records and plays back.
    bool recordOn = false;
    bool playOn = false;
    bool loopOn = false;  // kept for the module; playback always wraps

private:
    std::vector<float> values1;
    std::vector<float> values2;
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

    bool recordOn = false;
    bool playOn = false;
    bool loopOn = false;

private:
    std::vector<float> values;
    unsigned cursor = 0;
    int rate = kReferenceSampleRate;
    int bufferSize = kReferenceBufferSize;
    float last = 0.0f;
    float defaultValue = 0.0f;
};

}  // namespace sonvia::motion
