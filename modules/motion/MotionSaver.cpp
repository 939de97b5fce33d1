#include "MotionSaver.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "ResampleWholeSteps.h"

namespace sonvia::motion {

namespace {

// Factors between a recorder's basis and the reference basis. A recording held
// at rate and bufferSize has (rate / 44100) x (2048 / bufferSize) times as
// many samples per second as on the reference basis.
float RateToReference(int rate)
{
    return static_cast<float>(rate) / static_cast<float>(kReferenceSampleRate);
}

float BufferToReference(int bufferSize)
{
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

// The two whole steps between a basis and the reference basis, the rate's
// applied first.
struct Stages {
    WholeStep rate;
    WholeStep buffer;

    bool KeepAsIs() const { return rate.KeepsAsIs() && buffer.KeepsAsIs(); }
    std::size_t Length(std::size_t n) const { return buffer.Length(rate.Length(n)); }
    std::size_t Source(std::size_t i, std::size_t n) const { return rate.Source(buffer.Source(i, rate.Length(n)), n); }
};

Stages FromReference(int rate, int bufferSize)
{
    return {WholeStepOf(RateFromReference(rate)), WholeStepOf(BufferFromReference(bufferSize))};
}

Stages ToReference(int rate, int bufferSize)
{
    return {WholeStepOf(RateToReference(rate)), WholeStepOf(BufferToReference(bufferSize))};
}

// Whether n samples on the reference basis, held at this basis, come back
// from it as they were, each in its place.
bool RoundTripKeeps(std::size_t n, int rate, int bufferSize)
{
    const Stages from = FromReference(rate, bufferSize);
    const Stages to = ToReference(rate, bufferSize);
    if (from.KeepAsIs() && to.KeepAsIs())
        return true;
    const std::size_t held = from.Length(n);
    if (to.Length(held) != n)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (from.Source(to.Source(i, held), n) != i)
            return false;
    }
    return true;
}

void AppendConverted(const float* in, std::size_t count, const Stages& stages, std::vector<float>& out)
{
    if (stages.KeepAsIs()) {
        out.insert(out.end(), in, in + count);
    } else if (stages.rate.KeepsAsIs()) {
        ResampleWholeSteps(in, count, stages.buffer, out);
    } else if (stages.buffer.KeepsAsIs()) {
        ResampleWholeSteps(in, count, stages.rate, out);
    } else {
        std::vector<float> once;
        ResampleWholeSteps(in, count, stages.rate, once);
        ResampleWholeSteps(once.data(), once.size(), stages.buffer, out);
    }
}

// A track as a save writes it: the reference samples kept for the first
// `referenceHeld` held samples, then the held samples after them converted.
void AppendSaved(const std::vector<float>& held, const std::vector<float>& reference, std::size_t referenceHeld,
                 int rate, int bufferSize, std::vector<float>& out)
{
    out.insert(out.end(), reference.begin(), reference.end());
    const std::size_t from = std::min(referenceHeld, held.size());
    AppendConverted(held.data() + from, held.size() - from, ToReference(rate, bufferSize), out);
}

// The same, taking the kept reference samples' storage over; both tracks'
// storage goes, so a move to another basis holds the samples no more often
// than it must.
std::vector<float> TakeSaved(std::vector<float>& held, std::vector<float>& reference, std::size_t referenceHeld,
                             int rate, int bufferSize)
{
    std::vector<float> out;
    out.swap(reference);
    const std::size_t from = std::min(referenceHeld, held.size());
    AppendConverted(held.data() + from, held.size() - from, ToReference(rate, bufferSize), out);
    std::vector<float>().swap(held);
    return out;
}

// In place, keeping the room reserved for recording.
void ResampleInPlace(std::vector<float>& track, float factor)
{
    std::vector<float> result;
    result.reserve(kReservedSamples);
    ResampleWholeSteps(track, factor, result);
    track.swap(result);
}

// Takes the given samples' storage over, with the room reserved for recording
// (a small block is copied into that room; the old storage goes).
void Adopt(std::vector<float>& track, std::vector<float>&& given)
{
    if (given.capacity() < kReservedSamples)
        given.reserve(kReservedSamples);
    track.swap(given);
    std::vector<float>().swap(given);
}

// Replaces the held track with the given reference samples at this basis.
// When `keep`, the reference samples stay too, in `reference`; otherwise
// what `reference` held goes.
void Hold(std::vector<float>&& given, bool keep, int rate, int bufferSize, std::vector<float>& held,
          std::vector<float>& reference)
{
    std::vector<float>().swap(reference);
    const Stages from = FromReference(rate, bufferSize);
    if (!keep && from.KeepAsIs()) {
        Adopt(held, std::move(given));
        return;
    }
    std::vector<float> converted;
    converted.reserve(std::max(kReservedSamples, from.Length(given.size())));
    AppendConverted(given.data(), given.size(), from, converted);
    held.swap(converted);
    if (keep)
        reference.swap(given);
    std::vector<float>().swap(given);
}

// Among n reference samples, the first of those held sample `held` stands
// for; `end` is set past the last. Held samples repeated from one reference
// sample all stand for the reference samples up to the next one's source.
std::size_t SpanOf(std::size_t held, std::size_t referenceHeld, std::size_t n, int rate, int bufferSize,
                   std::size_t& end)
{
    const Stages from = FromReference(rate, bufferSize);
    const std::size_t first = std::min(from.Source(held, n), n);
    std::size_t next = held + 1;
    while (next < referenceHeld && from.Source(next, n) <= first)
        ++next;
    end = next < referenceHeld ? std::min(from.Source(next, n), n) : n;
    return first;
}

// Whether a value written over a held one changes it (bit for bit: an
// idle module writing back the value it holds edits nothing).
bool Changes(float written, float held)
{
    std::uint32_t a, b;
    std::memcpy(&a, &written, sizeof a);
    std::memcpy(&b, &held, sizeof b);
    return a != b;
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
    values1.clear();
    values2.clear();
    DropReference();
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
        const bool changes1 = Changes(a, values1[cursor]);
        const bool changes2 = Changes(b, values2[cursor]);
        if (cursor < referenceHeld && (changes1 || changes2)) {
            std::size_t end = 0;
            const std::size_t first = ReferenceSpan(cursor, end);
            if (changes1)
                std::fill(reference1.begin() + first, reference1.begin() + end, a);
            if (changes2)
                std::fill(reference2.begin() + first, reference2.begin() + end, b);
        }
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
    const std::size_t keep = std::min<std::size_t>(cursor, values1.size());
    if (keep == 0) {
        DropReference();
    } else if (keep < referenceHeld) {
        // The held samples kept stand for the reference samples up to the
        // end of the last one's.
        std::size_t end = 0;
        ReferenceSpan(keep - 1, end);
        reference1.resize(end);
        reference2.resize(end);
        referenceHeld = keep;
    }
    values1.resize(keep);
    values2.resize(keep);
    cursor = 0;
    return 0;
}

void MotionSaver<2>::DoResample(float factor, std::vector<float>* out1, std::vector<float>* out2)
{
    if (out1 == nullptr || out2 == nullptr) {
        // The held samples are the recording from now on.
        DropReference();
        ResampleInPlace(values1, factor);
        ResampleInPlace(values2, factor);
        return;
    }
    ResampleWholeSteps(values1, factor, *out1);
    ResampleWholeSteps(values2, factor, *out2);
}

void MotionSaver<2>::Save(std::vector<float>& out1, std::vector<float>& out2) const
{
    AppendSaved(values1, reference1, referenceHeld, rate, bufferSize, out1);
    AppendSaved(values2, reference2, referenceHeld, rate, bufferSize, out2);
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
    HoldReference(std::move(in1), std::move(in2));
    cursor = 0;
}

void MotionSaver<2>::SetRate(int newBufferSize, int newSampleRate)
{
    // The basis held already: nothing moves, so nothing is lost either.
    if (newBufferSize <= 0 || newSampleRate <= 0 || (newBufferSize == bufferSize && newSampleRate == rate))
        return;
    std::vector<float> saved1 = TakeSaved(values1, reference1, referenceHeld, rate, bufferSize);
    std::vector<float> saved2 = TakeSaved(values2, reference2, referenceHeld, rate, bufferSize);
    bufferSize = newBufferSize;
    rate = newSampleRate;
    HoldReference(std::move(saved1), std::move(saved2));
}

// Equal lengths given; the cursor stays.
void MotionSaver<2>::HoldReference(std::vector<float>&& in1, std::vector<float>&& in2)
{
    const bool keep = !RoundTripKeeps(in1.size(), rate, bufferSize);
    Hold(std::move(in1), keep, rate, bufferSize, values1, reference1);
    Hold(std::move(in2), keep, rate, bufferSize, values2, reference2);
    referenceHeld = keep ? values1.size() : 0;
}

void MotionSaver<2>::DropReference()
{
    std::vector<float>().swap(reference1);
    std::vector<float>().swap(reference2);
    referenceHeld = 0;
}

std::size_t MotionSaver<2>::ReferenceSpan(std::size_t held, std::size_t& end) const
{
    return SpanOf(held, referenceHeld, reference1.size(), rate, bufferSize, end);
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
    DropReference();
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
        if (cursor < referenceHeld && Changes(value, values[cursor])) {
            std::size_t end = 0;
            const std::size_t first = ReferenceSpan(cursor, end);
            std::fill(reference.begin() + first, reference.begin() + end, value);
        }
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
    if (out == nullptr) {
        DropReference();
        ResampleInPlace(values, factor);
    } else {
        ResampleWholeSteps(values, factor, *out);
    }
}

void MotionSaver<1>::Save(std::vector<float>& out) const
{
    AppendSaved(values, reference, referenceHeld, rate, bufferSize, out);
}

void MotionSaver<1>::Load(const std::vector<float>& in)
{
    Load(std::vector<float>(in));
}

void MotionSaver<1>::Load(std::vector<float>&& in)
{
    HoldReference(std::move(in));
    cursor = 0;
}

void MotionSaver<1>::SetRate(int newBufferSize, int newSampleRate)
{
    if (newBufferSize <= 0 || newSampleRate <= 0 || (newBufferSize == bufferSize && newSampleRate == rate))
        return;
    std::vector<float> saved = TakeSaved(values, reference, referenceHeld, rate, bufferSize);
    bufferSize = newBufferSize;
    rate = newSampleRate;
    HoldReference(std::move(saved));
}

void MotionSaver<1>::HoldReference(std::vector<float>&& in)
{
    const bool keep = !RoundTripKeeps(in.size(), rate, bufferSize);
    Hold(std::move(in), keep, rate, bufferSize, values, reference);
    referenceHeld = keep ? values.size() : 0;
}

void MotionSaver<1>::DropReference()
{
    std::vector<float>().swap(reference);
    referenceHeld = 0;
}

std::size_t MotionSaver<1>::ReferenceSpan(std::size_t held, std::size_t& end) const
{
    return SpanOf(held, referenceHeld, reference.size(), rate, bufferSize, end);
}

int MotionSaver<1>::WriteDataToFile(const std::wstring&) const
{
    return CountOf(values.size());
}

}  // namespace sonvia::motion
