/*
 * Holds motion tracks in float vectors at the current block size and sample rate, and converts
 * them from and to the reference basis as they enter and leave. Add appends, GetNext steps a
 * cursor for playback, and Save, Load and SetRate run the tracks through the helpers below. The
 * pair form keeps its two vectors equally long, so the size of the first speaks for both.
 * Resampling can shorten a track without moving the cursor, so readers check the cursor against
 * the size.
 */
#include "MotionSaver.h"

#include <algorithm>
#include <limits>

#include "ResampleWholeSteps.h"

namespace sonvia::motion {

namespace {

// Factors between a recorder's basis and the reference basis. A recording held
// at rate and bufferSize has (rate / 44100) x (2048 / bufferSize) times as
// many samples per second as on the reference basis.
float RateToReference(int rate)
{
    // At 88200 Hz this is 2, so every second sample is kept; at 48000 Hz it is about 1.09, which
    // truncates to a step of 1 and keeps them all.
    return static_cast<float>(rate) / static_cast<float>(kReferenceSampleRate);
}

float BufferToReference(int bufferSize)
{
    // A smaller block means more samples per second: 1024 gives 2 and drops every second sample,
    // 4096 gives 0.5 and repeats each one.
    return static_cast<float>(kReferenceBufferSize) / static_cast<float>(bufferSize);
}

float RateFromReference(int rate)
{
    return static_cast<float>(kReferenceSampleRate) / static_cast<float>(rate);
}

float BufferFromReference(int bufferSize)
{
    return static_cast<float>(bufferSize) * (1.0f / static_cast<float>(kReferenceBufferSize));
}

// In place, keeping the room reserved for recording.
void ResampleInPlace(std::vector<float>& track, float factor)
{
    // The resampler reads its input while it appends to the output, so the two must be separate
    // vectors; the swap then hands the reserved room to the track.
    std::vector<float> result;
    result.reserve(kReservedSamples);
    ResampleWholeSteps(track, factor, result);
    track.swap(result);
}

void ResampleInPlaceUnlessOne(std::vector<float>& track, float factor)
{
    if (factor != 1.0f)
        ResampleInPlace(track, factor);
}

void AppendOnReference(const std::vector<float>& track, int rate, int bufferSize, std::vector<float>& out)
{
    const float r = RateToReference(rate);
    const float q = BufferToReference(bufferSize);
    // The two factors are not multiplied, since each is truncated by itself. At 16000 Hz with
    // 4096-sample blocks the steps are 2 and 2, four copies of each sample; the product, about
    // 0.18, would give five.
    if (r != 1.0f && q != 1.0f) {
        std::vector<float> once;
        ResampleWholeSteps(track, r, once);
        ResampleWholeSteps(once, q, out);
    } else if (r != 1.0f) {
        ResampleWholeSteps(track, r, out);
    } else if (q != 1.0f) {
        ResampleWholeSteps(track, q, out);
    } else {
        out.insert(out.end(), track.begin(), track.end());
    }
}

void ToReferenceInPlace(std::vector<float>& track, int rate, int bufferSize)
{
    ResampleInPlaceUnlessOne(track, RateToReference(rate));
    ResampleInPlaceUnlessOne(track, BufferToReference(bufferSize));
}

void FromReferenceInPlace(std::vector<float>& track, int rate, int bufferSize)
{
    // Rate before block size, as on the way to the reference. At 22050 Hz with 1024-sample blocks
    // the order shows: 0, 1, 2, 3 is thinned to 0, 2 and then repeated to 0, 0, 2, 2; the other
    // order would hold all four.
    ResampleInPlaceUnlessOne(track, RateFromReference(rate));
    ResampleInPlaceUnlessOne(track, BufferFromReference(bufferSize));
}

// Takes the given samples' storage over, with the room reserved for recording
// (a small block is copied into that room; the old storage goes).
void Adopt(std::vector<float>& track, std::vector<float>&& given)
{
    if (given.capacity() < kReservedSamples)
        given.reserve(kReservedSamples);
    track.swap(given);
    // Swapping with a temporary frees the track's former storage at once; clear would keep its
    // capacity.
    std::vector<float>().swap(given);
}

int CountOf(std::size_t samples)
{
    return static_cast<int>(std::min<std::size_t>(samples, std::numeric_limits<int>::max()));
}

}  // namespace

// ---- Two values per sample ----

MotionSaver<2>::MotionSaver()
{
    values1.reserve(kReservedSamples);
    values2.reserve(kReservedSamples);
}

MotionSaver<2>::~MotionSaver() = default;

void MotionSaver<2>::Initialize()
{
    // The samples, their basis and the record and play flags are left as they are.
    loopOn = false;
    default1 = default2 = 0.0f;
    last1 = last2 = 0.0f;
    values1.reserve(kReservedSamples);
    values2.reserve(kReservedSamples);
    cursor = 0;
}

int MotionSaver<2>::Seek(int)
{
    return 0;
}

void MotionSaver<2>::SetDefault(float a, float b, bool alsoLast)
{
    default1 = a;
    default2 = b;
    if (alsoLast)
        SetLast(a, b);
}

void MotionSaver<2>::GetDefault(float& a, float& b) const
{
    a = default1;
    b = default2;
}

void MotionSaver<2>::SetLast(float a, float b)
{
    last1 = a;
    last2 = b;
}

void MotionSaver<2>::GetLast(float& a, float& b) const
{
    a = last1;
    b = last2;
}

void MotionSaver<2>::Clear(bool restore)
{
    // Capacity survives clear, so recording can start again in the reserved room. With restore the
    // default becomes the pair that the empty recording answers.
    values1.clear();
    values2.clear();
    if (restore)
        SetLast(default1, default2);
    cursor = 0;
}

// The cursor moves before it is read: after Reset the first sample returned
// is sample 1, and sample 0 follows the last one.
void MotionSaver<2>::GetNext(float& a, float& b)
{
    if (values1.empty()) {
        GetLast(a, b);
        return;
    }
    ++cursor;
    // Also brings back a cursor that a shortened recording left behind: 9 with five samples
    // becomes 10 and wraps to 0.
    if (cursor >= values1.size())
        cursor = 0;
    SetLast(values1[cursor], values2[cursor]);
    GetLast(a, b);
}

void MotionSaver<2>::GetCurrent(float& a, float& b) const
{
    if (cursor < values1.size()) {
        a = values1[cursor];
        b = values2[cursor];
    } else {
        GetLast(a, b);
    }
}

void MotionSaver<2>::SetCurrent(float a, float b)
{
    if (values1.empty()) {
        Add(a, b);
        cursor = 0;
    } else if (cursor < values1.size()) {
        values1[cursor] = a;
        values2[cursor] = b;
    } else {
        // Past the end (a rate change shortened the recording): GetCurrent
        // answers the last pair there, so that is what changes.
        SetLast(a, b);
    }
}

void MotionSaver<2>::Add(float a, float b)
{
    values1.push_back(a);
    values2.push_back(b);
}

int MotionSaver<2>::ClearRemainingSamples()
{
    if (values1.empty() || values2.empty())
        return 0;
    // The sample under the cursor goes too: with the cursor at 3, samples 0, 1 and 2 stay. The min
    // stops a cursor past the end from growing the vectors with zeros.
    const std::size_t keep = std::min<std::size_t>(cursor, values1.size());
    values1.resize(keep);
    values2.resize(keep);
    cursor = 0;
    return 0;
}

void MotionSaver<2>::DoResample(float factor, std::vector<float>* out1, std::vector<float>* out2)
{
    // One missing output is enough to resample in place. The basis fields do not change here, so a
    // later Save still converts by the old ones.
    if (out1 == nullptr || out2 == nullptr) {
        ResampleInPlace(values1, factor);
        ResampleInPlace(values2, factor);
        return;
    }
    ResampleWholeSteps(values1, factor, *out1);
    ResampleWholeSteps(values2, factor, *out2);
}

void MotionSaver<2>::Save(std::vector<float>& out1, std::vector<float>& out2) const
{
    AppendOnReference(values1, rate, bufferSize, out1);
    AppendOnReference(values2, rate, bufferSize, out2);
}

void MotionSaver<2>::Load(const std::vector<float>& in1, const std::vector<float>& in2)
{
    const std::size_t length = std::min(in1.size(), in2.size());
    Load(std::vector<float>(in1.begin(), in1.begin() + static_cast<std::ptrdiff_t>(length)),
         std::vector<float>(in2.begin(), in2.begin() + static_cast<std::ptrdiff_t>(length)));
}

void MotionSaver<2>::Load(std::vector<float>&& in1, std::vector<float>&& in2)
{
    const std::size_t length = std::min(in1.size(), in2.size());
    in1.resize(length);
    in2.resize(length);
    Adopt(values1, std::move(in1));
    Adopt(values2, std::move(in2));
    cursor = 0;
    // The given samples are on the reference basis already, so only the second half of what
    // SetRate does is needed; with 1024-sample blocks five become ten.
    FromReferenceInPlace(values1, rate, bufferSize);
    FromReferenceInPlace(values2, rate, bufferSize);
}

void MotionSaver<2>::SetRate(int newBufferSize, int newSampleRate)
{
    // Both values are divisors in the factors, and one bad value refuses the whole change.
    if (newBufferSize <= 0 || newSampleRate <= 0)
        return;
    // Must run before the fields below are overwritten, since the held samples are in the old
    // basis. The cursor is not converted and can be left past the end.
    ToReferenceInPlace(values1, rate, bufferSize);
    ToReferenceInPlace(values2, rate, bufferSize);
    bufferSize = newBufferSize;
    rate = newSampleRate;
    FromReferenceInPlace(values1, rate, bufferSize);
    FromReferenceInPlace(values2, rate, bufferSize);
}

int MotionSaver<2>::WriteDataToFile(const std::wstring&) const
{
    return CountOf(values1.size());
}

// ---- One value per sample ----

MotionSaver<1>::MotionSaver()
{
    values.reserve(kReservedSamples);
}

MotionSaver<1>::~MotionSaver() = default;

void MotionSaver<1>::Initialize()
{
    loopOn = false;
    defaultValue = 0.0f;
    last = 0.0f;
    values.reserve(kReservedSamples);
    cursor = 0;
}

int MotionSaver<1>::Seek(int)
{
    return 0;
}

void MotionSaver<1>::SetDefault(float value, bool alsoLast)
{
    defaultValue = value;
    if (alsoLast)
        last = value;
}

void MotionSaver<1>::Clear(bool restore)
{
    values.clear();
    if (restore)
        last = defaultValue;
    cursor = 0;
}

void MotionSaver<1>::GetNext(float& value)
{
    if (values.empty()) {
        value = last;
        return;
    }
    ++cursor;
    if (cursor >= values.size())
        cursor = 0;
    last = values[cursor];
    value = last;
}

void MotionSaver<1>::GetCurrent(float& value) const
{
    value = cursor < values.size() ? values[cursor] : last;
}

void MotionSaver<1>::SetCurrent(float value)
{
    if (values.empty()) {
        Add(value);
        cursor = 0;
    } else if (cursor < values.size()) {
        values[cursor] = value;
    } else {
        last = value;
    }
}

void MotionSaver<1>::Add(float value)
{
    values.push_back(value);
}

void MotionSaver<1>::DoResample(float factor, std::vector<float>* out)
{
    if (out == nullptr)
        ResampleInPlace(values, factor);
    else
        ResampleWholeSteps(values, factor, *out);
}

void MotionSaver<1>::Save(std::vector<float>& out) const
{
    AppendOnReference(values, rate, bufferSize, out);
}

void MotionSaver<1>::Load(const std::vector<float>& in)
{
    Load(std::vector<float>(in));
}

void MotionSaver<1>::Load(std::vector<float>&& in)
{
    Adopt(values, std::move(in));
    cursor = 0;
    FromReferenceInPlace(values, rate, bufferSize);
}

void MotionSaver<1>::SetRate(int newBufferSize, int newSampleRate)
{
    if (newBufferSize <= 0 || newSampleRate <= 0)
        return;
    // Same order as in the pair form: out by the old basis, then in by the new one.
    ToReferenceInPlace(values, rate, bufferSize);
    bufferSize = newBufferSize;
    rate = newSampleRate;
    FromReferenceInPlace(values, rate, bufferSize);
}

int MotionSaver<1>::WriteDataToFile(const std::wstring&) const
{
    return CountOf(values.size());
}

}  // namespace sonvia::motion
