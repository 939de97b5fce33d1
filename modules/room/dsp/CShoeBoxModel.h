#pragma once

#include <map>
#include <memory>
#include <vector>

#include "CHeadShadow.h"
#include "CPathMixer.h"
#include "CSource.h"
#include "CSourceLines.h"
#include "RoomLog.h"
#include "SOutputChannel.h"
#include "SPosition.h"

namespace sonvia::room {

// Renders sound sources in a rectangular room for a spherical head with two
// ears: per source and ear the direct path and six first-order reflections
// (image sources), each with its own delay, distance gain, wall coefficient
// and head-shadow crossfade. Positions are normalized per room axis, the room
// size is in metres, angles in degrees (0 toward decreasing y, 90 toward
// increasing x). Takes no lock; its one caller keeps calls apart.
class CShoeBoxModel {
public:
    static constexpr int kPathCount = 7;       // direct path and six walls
    static constexpr int kAngleCount = 181;    // observation angles 0..180
    static constexpr int kDefaultPositionCount = 6;

    explicit CShoeBoxModel(int moduleId, RoomLog log = RoomLog());
    ~CShoeBoxModel();
    CShoeBoxModel(const CShoeBoxModel&) = delete;
    CShoeBoxModel& operator=(const CShoeBoxModel&) = delete;

    void Initialize(int numSources, int numChannels, int blockSize, int sampleRate);
    void Uninitialize();

    // Adds a source under the lowest free id (with dense ids, the number of
    // sources) with its six image sources. Returns 0; addedId receives the id.
    int AddSource(int* addedId = nullptr);
    // 0 done, 1 unknown id.
    int RemoveSource(int id);
    // Adds one block of source id into left and right. 0 done; 1 when the id
    // is unknown or not among the sources being rendered (nothing is added).
    int ProcessSource(int id, const float* in, float* left, float* right);

    void SetRoomSize(float x, float y, float z);
    void GetRoomSize(float& x, float& y, float& z) const;
    void SetListenerPosition(float x, float y, float z);
    void GetListenerPosition(float& x, float& y, float& z) const;
    void SetListenerRotation(float rotation, float earOffset);

    // The source setters and getters return 0 done, 1 unknown id (ignored).
    int SetSourcePosition(int id, float x, float y, float z);
    int GetSourcePosition(int id, float& x, float& y, float& z) const;
    int SetSourceGain(int id, float gain);
    float GetSourceGain(int id) const;  // 0.0 for an unknown id

    void SetReflectionCoeff(unsigned index, float dB);
    float GetReflectionCoeff(int index) const;  // linear; 0.0 outside 0..6
    void LimitMaxResample(bool on);

    void UpdateSources();
    void UpdateReflections(int id);

    void CalculatePolarCoordinates(SPosition* position) const;
    void CalculateObservationAngle(const SPosition* position, SOutputChannel* output, int earAngle) const;
    void CalculateDelay(const SPosition* position, SOutputChannel* output) const;
    void CalculateScaleFactor(SPosition* position, int k, SOutputChannel* output) const;
    void CalculateGlobalGain();

    int LookupItd(int angle) const;
    float LookupScale(int angle) const;
    void GenerateItdTable();
    void GenerateHeadShadowGainTable();

    void SourceToStereo(int id, const float* in, float* left, float* right) const;
    void SourceToMono(int id, const float* in, float* left, float* right) const;
    static float AziRangeCheck(float angle);

    // For checking ids from outside: a position item k applies to the model
    // when k is 0 (room), 1 (listener) or 2 + an id for which HasSource holds.
    bool HasSource(int id) const { return sources.count(id) != 0; }
    int GetSourceCount() const { return static_cast<int>(sources.size()); }  // sources held
    int GetNumSources() const { return numSources; }                          // sources rendered
    int GetBlockSize() const { return blockSize; }
    float GetSampleRate() const { return sampleRate; }
    float GetGlobalGain() const { return globalGain; }
    const std::vector<SPosition>& GetDefaultPositions() const { return defaultPositions; }
    // Null when the source or image is missing; image index 0..5 is wall k = index + 1.
    const CSource* FindSource(int id) const;
    const CSource* FindImageSource(int id, int index) const;
    // What the source's paths read; null when the source is missing.
    const CSourceLines* FindLines(int id) const;

    // Lowest level written to the log hook; the owner follows its engine log.
    void SetLogThreshold(int level) { log.SetThreshold(level); }
    int GetLogThreshold() const { return log.GetThreshold(); }

    // Written directly by the room module.
    bool enabled = true;
    int leftEarAngle = 270;
    int rightEarAngle = 90;

private:
    using ImageMap = std::multimap<int, std::unique_ptr<CSource>>;

    // What rendering a source touches, by id, found without walking the
    // maps (whose nodes have left the caches by the time a block comes round
    // again when there are many sources). Null lines: no source of that id.
    struct RenderedSource {
        CSource* paths[kPathCount] = {};  // the source, then its images
        int count = 0;
        CSourceLines* lines = nullptr;
    };
    void ListRenderedSources();

    static constexpr int kWholeTurn = 360;

    int EarAngle(int channel) const { return channel == 0 ? leftEarAngle : rightEarAngle; }
    // Something a path's derivation reads has changed (places, room,
    // coefficients, gains, the rate).
    void SceneChanged();
    // Sine and cosine of an ear's direction, as the observation angle uses them.
    static void EarDirection(int earAngle, float& s, float& c);
    void DerivePath(CSource& path, int k);
    void InitializeSource(int id);
    // The path's angle, gains (times the source's gain) and delay for this block.
    void DeriveBlock(CSource& path, int k, float sourceGain, int channel);
    // No read of the path's block reaches what writing the block into the
    // lines first would overwrite.
    bool ReadsStayClear(const CSource& path) const;

    RoomLog log;
    int moduleId;
    std::map<int, std::unique_ptr<CSource>> sources;
    ImageMap reflections;
    // Per source: the dry and shadowed lines its direct path and images share.
    std::map<int, std::unique_ptr<CSourceLines>> lines;
    std::vector<RenderedSource> rendered;
    std::vector<int> itdTable;
    std::vector<float> scaleTable;
    std::vector<float> earSines;    // by whole degree, 0..359
    std::vector<float> earCosines;
    std::vector<SPosition> defaultPositions;
    float listenerPosition[3] = {0.5f, 0.5f, 0.67f};
    float roomSize[3] = {5.64f, 8.84f, 4.0f};
    std::vector<float> reflectionCoeffs;
    CHeadShadow headShadow;
    CPathMixer mixer;
    // The block being rendered, dry at the start and low-passed at the lines'
    // distance after it, as every path reads the lines.
    std::vector<float> stage;
    int numSources = 0;
    int numChannels = 0;
    int blockSize = 0;
    int reflectionsPerSource = 6;
    float headRadius = 0.0875f;
    float speedOfSound = 343.0f;
    float alphaMin = 0.1f;
    float thetaMin = 150.0f;
    float sampleRate = 44100.0f;
    float globalGain = 1.0f;
    float globalGainFactor = 1.0f;
    bool limitNewSources = true;
    unsigned sceneVersion = 1;
};

}  // namespace sonvia::room
