/*
 * Renders sound sources in a box-shaped room for up to two ears, hearing a source directly and
 * through mirror images behind the walls. Geometry becomes an angle, a delay and a pair of dry and
 * low-passed gains per path and ear. Setters mostly just store values and mark the scene as
 * changed; ProcessSource derives the numbers again where needed, filters the block once and lets
 * the mixer add the paths into the ears' blocks. Sources may be added before or after Initialize,
 * but ProcessSource accepts only ids below the count given there.
 */
#include "CShoeBoxModel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "RoundHalfDown.h"

namespace sonvia::room {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kHalfPi = 1.5707963267948966;
// A few lines are logged under the room module's id, whatever model owns them.
constexpr int kRoomModuleId = 2;

struct DefaultPlacement {
    float x, y, z;
};

// Front left, front right, rear left, rear right and twice straight ahead.
constexpr DefaultPlacement kDefaultPlacements[CShoeBoxModel::kDefaultPositionCount] = {
    {0.3f, 0.25f, 0.67f}, {0.7f, 0.25f, 0.67f}, {0.3f, 0.75f, 0.67f},
    {0.7f, 0.75f, 0.67f}, {0.5f, 0.25f, 0.67f}, {0.5f, 0.25f, 0.67f},
};

// Truncates an angle in degrees to a whole number, keeping far-off and
// non-finite values away from an undefined conversion.
int TruncateDegrees(float angle)
{
    if (!std::isfinite(angle))
        return 0;
    // Smaller angles keep their whole turns, so 725.9 gives 725. From 1e9 on the angle is cut to
    // within one turn, well before the 2147483647 an int can hold.
    if (std::fabs(angle) >= 1.0e9f)
        angle = std::fmod(angle, 360.0f);
    return static_cast<int>(angle);
}

}  // namespace

// The parameter hides the member of the same name and is moved from at once, so the body has to
// write through this->log. The filter bank keeps the member's address, which must therefore stay
// put for as long as the bank is used.
CShoeBoxModel::CShoeBoxModel(int moduleId, RoomLog log)
    : log(std::move(log)), moduleId(moduleId), headShadow(moduleId, &this->log)
{
    // Index 0 belongs to the direct path and the rest to the images, in the order
    // UpdateReflections mirrors them.
    reflectionCoeffs.assign(kPathCount, 1.0f);

    const char* const placementLines[] = {
        "default position 1: x=%f y=%f z=%f, azi=%f range=%f\n",
        "default position 2: x=%f y=%f z=%f, azi=%f range=%f\n",
        "default position 3: x=%f y=%f z=%f, azi=%f range=%f\n",
        "default position 4: x=%f y=%f z=%f, azi=%f range=%f\n",
        "default position 5,6: x=%f y=%f z=%f, azi=%f range=%f\n",
    };
    // The range and azimuth worked out here hold for the room and listener at construction. The
    // last two placements are equal and share one log line, so index 5 logs nothing.
    for (int i = 0; i < kDefaultPositionCount; ++i) {
        SPosition position;
        position.x = kDefaultPlacements[i].x;
        position.y = kDefaultPlacements[i].y;
        position.z = kDefaultPlacements[i].z;
        CalculatePolarCoordinates(&position);
        if (i < 5)
            this->log.Write(kRoomModuleId, kLogTrace, placementLines[i],
                            {position.x, position.y, position.z, position.azimuth, position.range});
        defaultPositions.push_back(position);
    }

    GenerateHeadShadowGainTable();
    GenerateItdTable();
    // Ears point at whole degrees; every path of an ear needs the same pair.
    earSines.resize(kWholeTurn);
    earCosines.resize(kWholeTurn);
    for (int angle = 0; angle < kWholeTurn; ++angle)
        EarDirection(angle, earSines[static_cast<std::size_t>(angle)], earCosines[static_cast<std::size_t>(angle)]);
}

CShoeBoxModel::~CShoeBoxModel() = default;

void CShoeBoxModel::Initialize(int newNumSources, int newNumChannels, int newBlockSize, int newSampleRate)
{
    numSources = std::max(newNumSources, 0);
    numChannels = std::clamp(newNumChannels, 0, static_cast<int>(CSource::kEarCount));
    blockSize = std::max(newBlockSize, 0);
    sampleRate = static_cast<float>(newSampleRate);
    // Delays depend on the sample rate, so numbers stamped with the old version must not be
    // reused.
    SceneChanged();

    for (int id = 0; id < numSources; ++id)
        InitializeSource(id);

    headShadow.Initialize(numSources, blockSize);
    headShadow.CalculateFilterCoeffs(headRadius, speedOfSound, sampleRate);
    // Dry samples sit at the front of the stage and their low-passed ones kDistance floats further
    // on. The mixer's single pass over seven paths relies on that spacing.
    stage.assign(CSourceLines::kDistance + static_cast<std::size_t>(blockSize), 0.0f);
    CalculateGlobalGain();
}

// Sources, images and lines stay in their maps. With the source count at 0, ProcessSource refuses
// every id until Initialize runs again.
void CShoeBoxModel::Uninitialize()
{
    headShadow.Uninitialize();
    for (auto& entry : sources)
        entry.second->Uninitialize();
    for (auto& entry : reflections)
        entry.second->Uninitialize();
    for (auto& entry : lines)
        entry.second->Reset();
    numSources = 0;
    numChannels = 0;
    blockSize = 0;
}

// The order matters: the angle needs the range, and delay and scale both look up the angle. The
// path itself is initialized last, once its outputs hold the delays for this run.
void CShoeBoxModel::DerivePath(CSource& path, int k)
{
    for (int c = 0; c < numChannels; ++c) {
        SOutputChannel& channel = path.outputs[static_cast<std::size_t>(c)];
        CalculatePolarCoordinates(&path.position);
        CalculateObservationAngle(&path.position, &channel, EarAngle(c));
        CalculateDelay(&path.position, &channel);
        CalculateScaleFactor(&path.position, k, &channel);
    }
    path.Initialize(blockSize);
}

// Ids without a source (removed below the rendered count) are skipped.
void CShoeBoxModel::InitializeSource(int id)
{
    auto found = sources.find(id);
    if (found == sources.end())
        return;
    // A new run starts from silence.
    lines.at(id)->Reset();
    DerivePath(*found->second, 0);
    // The images need their mirrored positions before their own paths are derived. Below, k counts
    // them in the order UpdateReflections walks them, so each one gets the coefficient of its own
    // wall.
    UpdateReflections(id);
    auto images = reflections.equal_range(id);
    int k = 1;
    for (auto it = images.first; it != images.second; ++it, ++k)
        DerivePath(*it->second, k);
}

int CShoeBoxModel::AddSource(int* addedId)
{
    // The lowest free id is taken, so a removed id is used again: with 0 and 2 present, the new
    // source becomes 1. An id at or above the count given to Initialize is added too, but is not
    // rendered until a later Initialize covers it.
    int id = 0;
    while (sources.count(id) != 0)
        ++id;

    auto source = std::make_unique<CSource>(id, defaultPositions[static_cast<std::size_t>(id % kDefaultPositionCount)],
                                            &log);
    source->limitMaxResample = limitNewSources;
    sources.emplace(id, std::move(source));
    lines[id] = std::make_unique<CSourceLines>();
    for (int i = 0; i < reflectionsPerSource; ++i) {
        auto image = std::make_unique<CSource>(id, &log);
        image->limitMaxResample = limitNewSources;
        reflections.emplace(id, std::move(image));
    }
    UpdateReflections(id);
    // The list takes raw pointers out of the maps, so the source, its images and its lines must
    // all be in place by now.
    ListRenderedSources();

    // A source that joins while rendering runs starts at its own delays
    // instead of sliding in from zero.
    if (blockSize > 0 && id < numSources)
        InitializeSource(id);

    CalculateGlobalGain();
    log.Write(kRoomModuleId, kLogTrace, "Added source %d to the room model.", {id});
    if (addedId)
        *addedId = id;
    return 0;
}

int CShoeBoxModel::RemoveSource(int id)
{
    auto found = sources.find(id);
    if (found == sources.end()) {
        log.Write(moduleId, kLogError, "Invalid index in call to remove source, index = %d", {id});
        return 1;
    }
    sources.erase(found);
    reflections.erase(id);
    lines.erase(id);
    // Until this rebuild the list still points at the objects just destroyed. The remaining
    // sources keep their ids.
    ListRenderedSources();
    CalculateGlobalGain();
    return 0;
}

// Adds into left and right instead of overwriting them, so several sources can share one pair of
// blocks. All the blocks hold blockSize samples. Returns 0, or 1 with the outputs untouched when
// the id is refused.
int CShoeBoxModel::ProcessSource(int id, const float* in, float* left, float* right)
{
    // Only sources below the count given to Initialize have filter state and
    // primed delay lines.
    if (id < 0 || id >= static_cast<int>(rendered.size()) || rendered[static_cast<std::size_t>(id)].lines == nullptr ||
        id >= numSources || id >= headShadow.SourceCount()) {
        log.Write(moduleId, kLogError, "In invalid source index was used in call to ProcessSource, index = %d", {id});
        return 1;
    }
    // The bypass leaves the delay lines and the filter history as they were.
    if (!enabled) {
        SourceToStereo(id, in, left, right);
        return 0;
    }

    const RenderedSource& rendering = rendered[static_cast<std::size_t>(id)];
    CSource& source = *rendering.paths[0];
    CSourceLines& sourceLines = *rendering.lines;

    // Where no path reads far enough back to need what the block overwrites,
    // the block goes into the lines before its paths read it; otherwise they
    // read it from the stage, and it follows them into the lines.
    bool ahead = true;
    for (int k = 0; k < rendering.count && ahead; ++k)
        ahead = ReadsStayClear(*rendering.paths[k]);
    // The filter copies the block on its way: into the lines where it lies
    // in one piece there, else into the stage.
    float* dry = ahead ? sourceLines.NextDry(blockSize) : nullptr;
    float* filtered = ahead ? sourceLines.NextShadowed(blockSize) : nullptr;
    // If either half is missing, both go to the stage, which keeps the two signals kDistance
    // apart.
    if (dry == nullptr || filtered == nullptr) {
        dry = stage.data();
        filtered = dry + CSourceLines::kDistance;
    }
    // The filter runs once per block, outside the loop over the ears, because it carries history:
    // a second run would advance that history twice for the same samples.
    headShadow.Filter(id, in, filtered, dry);
    // When the block goes ahead into the lines, the cursors fetch it from there and need no
    // separate dry pointer.
    float* current = ahead ? nullptr : dry;
    if (ahead)
        sourceLines.Put(dry, filtered, blockSize);

    // The global gain only reaches the trace log; summing every path of every
    // source for each source would make a block's cost grow with the square
    // of the source count.
    if (log.Passes(kLogTrace)) {
        CalculateGlobalGain();
        log.Write(moduleId, kLogTrace, "Global gain = %f", {globalGain});
    }

    for (int c = 0; c < numChannels; ++c) {
        float* destination = c == 0 ? left : right;
        // A position is common to both ears, so the first ear's pass does this work and clears the
        // flag. UpdateReflections flags the images, which are then measured again further down in
        // the same pass. It must come before DeriveBlock, as it moves the scene version.
        if (source.position.updated) {
            CalculatePolarCoordinates(&source.position);
            UpdateReflections(id);
            source.position.updated = false;
        }
        // The images below get the same source gain, so it scales the whole set of paths.
        DeriveBlock(source, 0, source.sourceGain, c);
        const int count = std::min(rendering.count, CPathMixer::kPaths);
        for (int k = 1; k < count; ++k) {
            CSource& image = *rendering.paths[k];
            if (image.position.updated) {
                CalculatePolarCoordinates(&image.position);
                image.position.updated = false;
            }
            DeriveBlock(image, k, source.sourceGain, c);
        }
        mixer.Render(rendering.paths, count, c, sourceLines, current, filtered, blockSize, destination);
    }
    // Every path has read this block's samples; now they are the lines' for
    // the blocks to come.
    if (ahead)
        sourceLines.Advance();
    else
        sourceLines.Write(current, filtered, blockSize);
    return 0;
}

// Indexed by id, so ProcessSource needs no map lookup. Ids 0 and 2 give three entries, and the
// middle one stays without lines, which ProcessSource takes as no source. The direct path is
// always entry 0 of paths, followed by the images.
void CShoeBoxModel::ListRenderedSources()
{
    const int most = sources.empty() ? 0 : sources.rbegin()->first + 1;
    rendered.assign(static_cast<std::size_t>(most), RenderedSource());
    for (auto& [id, source] : sources) {
        RenderedSource& entry = rendered[static_cast<std::size_t>(id)];
        entry.paths[entry.count++] = source.get();
        auto images = reflections.equal_range(id);
        for (auto it = images.first; it != images.second && entry.count < kPathCount; ++it)
            entry.paths[entry.count++] = it->second.get();
        entry.lines = lines.at(id).get();
    }
}

bool CShoeBoxModel::ReadsStayClear(const CSource& path) const
{
    // A block overwrites the samples the ring's length behind it; a read
    // reaches back its cursor's delay and the block's change of it at most.
    if (blockSize <= 0 || static_cast<unsigned>(blockSize) > CDelayLine::kLength / 2)
        return false;
    const unsigned change = static_cast<unsigned>(
        path.limitMaxResample ? std::min(CSource::kMaxDelayChangePerBlock, blockSize) : blockSize);
    // With a block of 512 this is 16384 - 512 = 15872. At that delay the block's first read falls
    // in the slot right after the last one overwritten, so the limit itself is still allowed.
    const unsigned clear = CDelayLine::kLength - static_cast<unsigned>(blockSize);
    for (int c = 0; c < numChannels; ++c) {
        if (path.outputs[static_cast<std::size_t>(c)].cursor.GetDelay() + change > clear)
            return false;
    }
    return true;
}

void CShoeBoxModel::DeriveBlock(CSource& path, int k, float sourceGain, int channelIndex)
{
    SOutputChannel& channel = path.outputs[static_cast<std::size_t>(channelIndex)];
    // Turning the listener does not move the scene version, so the ear angle is remembered beside
    // it and a turn shows up in the comparison below.
    const int ear = EarAngle(channelIndex);
    // Nothing the derivation reads has changed since the last block: it would
    // give the same numbers again, and the last block's become the previous
    // ones. The trace log wants every block's line.
    if (channel.derivedVersion == sceneVersion && channel.derivedEar == ear && !log.Passes(kLogTrace)) {
        channel.prevScale = channel.scale;
        channel.prevScale_1 = channel.scale_1;
        channel.prevDelay = channel.delay;
        return;
    }
    channel.derivedVersion = sceneVersion;
    channel.derivedEar = ear;
    // The angle goes first because both later steps look it up. Those steps also save the old
    // scale and delay as the previous ones, so they may run only once per block and ear; a second
    // run would lose the step from the last block.
    CalculateObservationAngle(&path.position, &channel, ear);
    CalculateScaleFactor(&path.position, k, &channel);
    CalculateDelay(&path.position, &channel);
    // Scales carry the source gain by the time they become the previous pair, so a changed gain
    // shows up as a difference between the two pairs, just as a movement does.
    channel.scale *= sourceGain;
    channel.scale_1 *= sourceGain;
    if (k == 0)
        log.Write(moduleId, kLogTrace, "Gain, source %d: 1/r = %f, scale = %f, scale_1 = %f",
                  {path.id, path.position.gain, channel.scale, channel.scale_1});
}

// Positions are fractions of the room and stay as they are; only the distances change. Offsets of
// 0.25 along a side of 4 m are 1 m, and 2 m once the side is 8 m.
void CShoeBoxModel::SetRoomSize(float x, float y, float z)
{
    roomSize[0] = x;
    roomSize[1] = y;
    roomSize[2] = z;
    UpdateSources();
}

// One counter serves the whole model, so moving one source makes the paths of the others derive
// again as well.
void CShoeBoxModel::SceneChanged()
{
    // Never 0, which no channel's derivation matches.
    if (++sceneVersion == 0)
        ++sceneVersion;
}

void CShoeBoxModel::GetRoomSize(float& x, float& y, float& z) const
{
    x = roomSize[0];
    y = roomSize[1];
    z = roomSize[2];
}

void CShoeBoxModel::SetListenerPosition(float x, float y, float z)
{
    listenerPosition[0] = x;
    listenerPosition[1] = y;
    listenerPosition[2] = z;
    UpdateSources();
}

void CShoeBoxModel::GetListenerPosition(float& x, float& y, float& z) const
{
    x = listenerPosition[0];
    y = listenerPosition[1];
    z = listenerPosition[2];
}

// A rotation of 30 with an offset of 90 puts the left ear at 300 degrees and the right one at 120.
// The fraction is dropped, since the direction tables hold whole degrees.
void CShoeBoxModel::SetListenerRotation(float rotation, float earOffset)
{
    leftEarAngle = TruncateDegrees(AziRangeCheck(rotation - earOffset));
    rightEarAngle = TruncateDegrees(AziRangeCheck(rotation + earOffset));
}

int CShoeBoxModel::SetSourcePosition(int id, float x, float y, float z)
{
    auto found = sources.find(id);
    if (found == sources.end())
        return 1;
    found->second->SetPosition(x, y, z);
    SceneChanged();
    return 0;
}

// For an unknown id it returns 1 and leaves x, y and z untouched.
int CShoeBoxModel::GetSourcePosition(int id, float& x, float& y, float& z) const
{
    auto found = sources.find(id);
    if (found == sources.end())
        return 1;
    x = found->second->position.x;
    y = found->second->position.y;
    z = found->second->position.z;
    return 0;
}

int CShoeBoxModel::SetSourceGain(int id, float gain)
{
    auto found = sources.find(id);
    if (found == sources.end())
        return 1;
    found->second->sourceGain = gain;
    // Without this DeriveBlock would go on reusing scales that contain the old gain.
    SceneChanged();
    return 0;
}

// An unknown id gives 0, the same answer as a source that has been turned down to silence.
float CShoeBoxModel::GetSourceGain(int id) const
{
    auto found = sources.find(id);
    return found == sources.end() ? 0.0f : found->second->sourceGain;
}

void CShoeBoxModel::SetReflectionCoeff(unsigned index, float dB)
{
    if (index >= reflectionCoeffs.size()) {
        log.Write(moduleId, kLogError, "Cannot set reflection coeff, invalid reflection index, %d",
                  {static_cast<int>(index)});
        return;
    }
    // Stored as a linear factor: 0 dB gives 1 and -6 dB about 0.501.
    reflectionCoeffs[index] = std::pow(10.0f, dB / 20.0f);
    SceneChanged();
    log.Write(moduleId, kLogDebug, "setting refl. coeff %d = %f, verify=%f\n",
              {static_cast<int>(index), dB, reflectionCoeffs[index]});
}

float CShoeBoxModel::GetReflectionCoeff(int index) const
{
    // An index without a coefficient yields 0, which silences the path in CalculateScaleFactor.
    if (index < 0 || index >= static_cast<int>(reflectionCoeffs.size()))
        return 0.0f;
    return reflectionCoeffs[static_cast<std::size_t>(index)];
}

void CShoeBoxModel::LimitMaxResample(bool on)
{
    // Remembered for sources and images that AddSource creates later; the loops bring the existing
    // ones into line.
    limitNewSources = on;
    for (auto& entry : sources)
        entry.second->limitMaxResample = on;
    for (auto& entry : reflections)
        entry.second->limitMaxResample = on;
}

// Images are not flagged here. ProcessSource finds the source's flag, and UpdateReflections then
// passes it on to them.
void CShoeBoxModel::UpdateSources()
{
    SceneChanged();
    for (auto& entry : sources)
        entry.second->position.updated = true;
}

void CShoeBoxModel::UpdateReflections(int id)
{
    auto images = reflections.equal_range(id);
    auto mirrored = sources.find(id);
    if (images.first == images.second || mirrored == sources.end()) {
        log.Write(moduleId, kLogError, "An invalid source index was used in call to UpdateReflections, index = %d",
                  {id});
        return;
    }
    SceneChanged();
    const SPosition& s = mirrored->second->position;
    int i = 0;
    for (auto it = images.first; it != images.second; ++it, ++i) {
        SPosition& image = it->second->position;
        image.x = s.x;
        image.y = s.y;
        image.z = s.z;
        // In room fractions the walls lie at 0 and 1, so mirroring turns s into -s or 2 - s: a
        // source at z = 0.67 has images at -0.67 and 1.33. The case number plus one is the index
        // of the wall's reflection coefficient.
        switch (i) {
        case 0: image.z = -s.z; break;          // floor
        case 1: image.z = 2.0f - s.z; break;    // ceiling
        case 2: image.x = -s.x; break;          // wall x = 0
        case 3: image.x = 2.0f - s.x; break;    // wall x = 1
        case 4: image.y = -s.y; break;          // wall y = 0
        default: image.y = 2.0f - s.y; break;   // wall y = 1
        }
        image.updated = true;
    }
}

void CShoeBoxModel::CalculatePolarCoordinates(SPosition* p) const
{
    const float dx = (p->x - listenerPosition[0]) * roomSize[0];
    const float dy = (p->y - listenerPosition[1]) * roomSize[1];
    const float dz = (p->z - listenerPosition[2]) * roomSize[2];
    p->range = std::sqrt(dx * dx + dy * dy);
    if (dz != 0.0f)
        p->range = std::sqrt(p->range * p->range + dz * dz);

    // The arctangent covers only half a turn, so the signs of dx and dy choose the rest. Ahead is
    // towards smaller y: dx = 1, dy = -1 gives a = -45 and azimuth 45, while dx = -1, dy = -1
    // gives a = 45 and azimuth 315.
    float a = 0.0f;
    if (dy != 0.0f)
        a = static_cast<float>(static_cast<double>(std::atan(dx / dy) * 180.0f) / kPi);
    if (dy >= 0.0f)
        p->azimuth = 180.0f - a;
    else if (dx >= 0.0f)
        p->azimuth = -a;
    else
        p->azimuth = 360.0f - a;
}

void CShoeBoxModel::CalculateObservationAngle(const SPosition* p, SOutputChannel* output, int earAngle) const
{
    const float dx = (p->x - listenerPosition[0]) * roomSize[0];
    const float dy = (p->y - listenerPosition[1]) * roomSize[1];
    float s;
    float c;
    // The tables cover a single turn; an ear angle outside it is worked out directly.
    if (earAngle >= 0 && earAngle < kWholeTurn) {
        s = earSines[static_cast<std::size_t>(earAngle)];
        c = earCosines[static_cast<std::size_t>(earAngle)];
    } else {
        EarDirection(earAngle, s, c);
    }
    // This is the cosine of the angle between the ear's direction and the source, so range must be
    // up to date. With the ear at 90 degrees, a source straight along +x gives 1 and thus angle 0,
    // and one along -x gives 180. A source exactly at the listener keeps 0, which is 90 degrees
    // for either ear.
    float v = 0.0f;
    if (p->range != 0.0f)
        v = (dx * s - c * dy) / p->range;
    // Rounding can carry the cosine just past +-1, where acos has no value.
    v = std::min(std::max(v, -1.0f), 1.0f);
    const float theta = static_cast<float>(static_cast<double>(std::acos(v) * 180.0f) / kPi);
    // A non-finite position gives an angle both lookups reject.
    output->angle = std::isfinite(theta) ? RoundHalfDown(theta) : -1;
}

void CShoeBoxModel::CalculateDelay(const SPosition* p, SOutputChannel* output) const
{
    output->prevDelay = output->delay;
    const float samples = sampleRate * p->range / speedOfSound;
    int distanceDelay = 0;
    // The limit is applied while the value is still a float, as a huge range would not fit an int.
    // For example, 10 m at 340 m/s and 44100 Hz is 1297.06 samples, cut to 1297. The sum is
    // limited once more below, because the ear's extra delay can carry it past the ring.
    if (samples > 0.0f)  // false for NaN as well
        distanceDelay = static_cast<int>(std::min(samples, static_cast<float>(CDelayLine::kMaxDelay)));
    const int total = distanceDelay + LookupItd(output->angle);
    output->delay = std::min(total, static_cast<int>(CDelayLine::kMaxDelay));
}

void CShoeBoxModel::CalculateScaleFactor(SPosition* p, int k, SOutputChannel* output) const
{
    // The gain falls in a straight line from 2 at the listener to 1 at 1 m, then as 1/r, and the
    // two parts meet at 1. A range of 0.5 gives 1.5, and a range of 4 gives 0.25.
    float distanceGain = 2.0f;
    if (p->range > 1.0f)
        distanceGain = 1.0f / p->range;
    else if (p->range > 0.0f)
        distanceGain = 2.0f - p->range;
    p->gain = distanceGain * GetReflectionCoeff(k);

    output->prevScale = output->scale;
    output->prevScale_1 = output->scale_1;
    const float s = LookupScale(output->angle);
    // The two scales add up to 0.75 times the gain whatever s is. The low-pass has gain 1 at DC,
    // so the lowest frequencies keep their level at each angle and only the higher ones follow s.
    // Facing the ear, s is 2, which makes the pair 1.5 and -0.75 at gain 1.
    output->scale = s * p->gain * 0.75f;
    output->scale_1 = p->gain * (1.0f - s) * 0.75f;
}

void CShoeBoxModel::CalculateGlobalGain()
{
    // Sums the path gains as CalculateScaleFactor left them, without source gain or head shadow. A
    // total of 4 makes the result half of globalGainFactor.
    float total = 0.0f;
    for (int id = 0; id < numSources; ++id) {
        auto found = sources.find(id);
        if (found == sources.end())
            continue;
        total += found->second->position.gain;
        auto images = reflections.equal_range(id);
        for (auto it = images.first; it != images.second; ++it)
            total += it->second->position.gain;
    }
    // Infinite with nothing to render; the value only reaches the trace log.
    globalGain = 2.0f / total * globalGainFactor;
}

void CShoeBoxModel::EarDirection(int earAngle, float& s, float& c)
{
    // The ear points along (s, -c) in the x-y plane: 0 degrees looks towards y = 0, and 90 degrees
    // towards x = 1.
    const double e = static_cast<double>(static_cast<float>(earAngle) / 180.0f) * kPi;
    s = static_cast<float>(std::sin(e));
    c = static_cast<float>(std::cos(e));
}

int CShoeBoxModel::LookupItd(int angle) const
{
    // The -1 that stands for a non-finite angle ends up here and adds no delay for the ear.
    if (angle < 0 || angle >= kAngleCount) {
        log.Write(moduleId, kLogError, "invalid angle in call to LookupItd, %d", {angle});
        return 0;
    }
    return itdTable[static_cast<std::size_t>(angle)];
}

float CShoeBoxModel::LookupScale(int angle) const
{
    if (angle < 0 || angle >= kAngleCount) {
        log.Write(moduleId, kLogError, "An invalid angle was used in call to LookupScale, %d", {angle});
        // With a scale of 1 the path is heard dry, as the low-passed share becomes 0.
        return 1.0f;
    }
    return scaleTable[static_cast<std::size_t>(angle)];
}

// The extra way round a rigid sphere to an ear lit from angle theta: the
// radius times (1 - cos theta), creeping round the sphere beyond 90 degrees.
// Built once at the construction rate of 44100 Hz.
void CShoeBoxModel::GenerateItdTable()
{
    itdTable.clear();
    const float secondsPerRadius = headRadius / speedOfSound;
    for (int angle = 0; angle < kAngleCount; ++angle) {
        const double radians = angle * kRadiansPerDegree;
        double seconds;
        // Both branches give exactly one radius at 90 degrees, so the table has no jump there. At
        // 180 degrees the way round is 1 + pi/2, about 2.57 radii.
        if (angle <= 90)
            seconds = secondsPerRadius * (1.0 - std::cos(radians));
        else
            seconds = secondsPerRadius * ((radians + 1.0) - kHalfPi);
        const float samples = static_cast<float>(seconds) * sampleRate;
        const int entry = RoundHalfDown(samples);
        itdTable.push_back(entry);
        log.Write(moduleId, kLogTrace, "Delay Angle %d: %d", {angle, entry});
    }
}

void CShoeBoxModel::GenerateHeadShadowGainTable()
{
    scaleTable.clear();
    // Offset plus depth is 2 and offset minus depth is alphaMin, so the curve starts at 2 for a
    // source facing the ear and reaches alphaMin at thetaMin degrees, where the stretched angle is
    // 180. Beyond thetaMin it rises again.
    const float offset = 1.0f + alphaMin / 2.0f;
    const float depth = 1.0f - alphaMin / 2.0f;
    const float stretch = 180.0f / thetaMin;
    for (int angle = 0; angle < kAngleCount; ++angle) {
        const double radians = angle * kRadiansPerDegree;
        const float entry = static_cast<float>(offset + depth * std::cos(radians * stretch));
        scaleTable.push_back(entry);
        log.Write(moduleId, kLogTrace, "Scale Angle %d: %f", {angle, entry});
    }
}

void CShoeBoxModel::SourceToStereo(int id, const float* in, float* left, float* right) const
{
    // Even ids go to the left block and odd ones to the right, at full level and without delay.
    float* destination = id % 2 == 0 ? left : right;
    for (int n = 0; n < blockSize; ++n)
        destination[n] += in[n];
}

void CShoeBoxModel::SourceToMono(int, const float* in, float* left, float* right) const
{
    for (int n = 0; n < blockSize; ++n) {
        left[n] += in[n];
        right[n] += in[n];
    }
}

// Moves the angle by one turn at most: -30 gives 330, but 725 gives 365, which is still outside
// the direction tables.
float CShoeBoxModel::AziRangeCheck(float angle)
{
    if (angle >= 360.0f)
        return angle - 360.0f;
    if (angle < 0.0f)
        return angle + 360.0f;
    return angle;
}

// The model keeps ownership, so the pointer is good only until the source is removed.
const CSource* CShoeBoxModel::FindSource(int id) const
{
    auto found = sources.find(id);
    return found == sources.end() ? nullptr : found->second.get();
}

const CSourceLines* CShoeBoxModel::FindLines(int id) const
{
    auto found = lines.find(id);
    return found == lines.end() ? nullptr : found->second.get();
}

// Counts the images alone, so index 0 is the floor, which is path 1 elsewhere. An index without an
// image gives null.
const CSource* CShoeBoxModel::FindImageSource(int id, int index) const
{
    auto images = reflections.equal_range(id);
    int i = 0;
    for (auto it = images.first; it != images.second; ++it, ++i)
        if (i == index)
            return it->second.get();
    return nullptr;
}

}  // namespace sonvia::room
