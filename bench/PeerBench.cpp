/*
 * Measures CPU time for two comparisons against OpenAL and writes each as rows of the peer report.
 * The first renders generated signals through the room core and an OpenAL renderer at rising
 * source counts, then takes slopes between neighbouring counts. The second sends a WAV file
 * through one shared engine session and gives OpenAL the same file's decoded channels. Both sides
 * of a ratio are timed one after the other inside the same run, and the reported figures are
 * medians over the runs.
 */
#include "PeerBench.h"

#include "BenchMedia.h"
#include "EngineSession.h"
#include "GraphRender.h"
#include "OpenAlRenderer.h"
#include "RoomCoreRenderer.h"
#include "Statistics.h"

#include <map>
#include <memory>

namespace {

constexpr int kMarginalBlock = 2048;

// Splits frames into one vector per channel: with two channels, 1 2 3 4 5 6 becomes 1 3 5 and 2 4
// 6. The channel count must not be zero, and samples after the last whole frame are dropped by the
// integer division.
std::vector<std::vector<float>> Planar(const std::vector<float>& interleaved, int channels)
{
    const std::size_t frames = interleaved.size() / static_cast<std::size_t>(channels);
    std::vector<std::vector<float>> planar(static_cast<std::size_t>(channels), std::vector<float>(frames));
    for (std::size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            planar[static_cast<std::size_t>(c)][i] = interleaved[i * static_cast<std::size_t>(channels) + c];
    return planar;
}

std::vector<std::vector<float>> Planar(const DecodedAudio& audio)
{
    return Planar(audio.interleaved, audio.channels);
}

// The room core and OpenAL at every source count, side by side in each run:
// the total per audio second and the cost of one more source (the slope from
// the previous count). The slope leaves out what a renderer costs whatever
// the number of sources, which dominates OpenAL's figure at one source.
void MeasureMarginal(const BenchContext& context, int rate, const std::vector<int>& counts, double seconds, int runs)
{
    // The counts must be in rising order: the last one sizes the signal, and the slopes divide by
    // the difference of neighbours.
    const int most = counts.back();
    const std::vector<std::vector<float>> channels =
        Planar(MediaSignal(most, rate, static_cast<long>(seconds * rate)), most);
    std::map<int, std::unique_ptr<OpenAlRenderer>> peers;
    std::map<int, std::vector<std::vector<float>>> inputs;
    for (int count : counts) {
        // Each count takes the first channels of the same signal, so going from 2 to 6 sources
        // adds four and leaves the first two as they were.
        inputs[count].assign(channels.begin(), channels.begin() + count);
        peers[count] = std::make_unique<OpenAlRenderer>(rate, inputs[count]);
    }
    const std::string hrtf = peers[counts.front()]->HrtfName();
    // Whatever either renderer sets up on its first blocks stays out of the figures.
    for (int count : counts) {
        peers[count]->Render(kMarginalBlock);
        RoomCoreRenderer(count, kMarginalBlock, rate).RenderChannels(inputs[count]);
    }

    // CPU seconds per audio second, per count and run.
    std::map<int, std::vector<double>> ours, theirs, ourSlope, theirSlope, totalRatio, slopeRatio;
    for (int run = 0; run < runs; ++run) {
        std::map<int, double> room, peer;
        for (int count : counts) {
            // The room core is built anew for each run, while the OpenAL renderers made above
            // serve all runs. Both results are divided by the signal's length.
            RoomCoreRenderer core(count, kMarginalBlock, rate);
            room[count] = core.RenderChannels(inputs[count]) / seconds;
            peer[count] = peers[count]->Render(kMarginalBlock) / seconds;
            ours[count].push_back(room[count]);
            theirs[count].push_back(peer[count]);
            // Dividing within the run lets a slow spell of the machine weigh on both sides, which
            // a quotient of two separate medians would not ensure.
            totalRatio[count].push_back(peer[count] / room[count]);
        }
        // Starts at the second count because the first has no predecessor. If 2 sources cost 100
        // us and 6 cost 180, the slope is 80 / 4 = 20 us per source.
        for (std::size_t i = 1; i < counts.size(); ++i) {
            const int from = counts[i - 1], to = counts[i];
            const double roomSlope = (room[to] - room[from]) / (to - from);
            const double peerSlope = (peer[to] - peer[from]) / (to - from);
            ourSlope[to].push_back(roomSlope);
            theirSlope[to].push_back(peerSlope);
            slopeRatio[to].push_back(peerSlope / roomSlope);
        }
    }
    for (int count : counts) {
        ReportRow row;
        row.Integer("rate", rate)
            .Text("hrtf", hrtf)
            .Integer("sources", count)
            .Integer("block", kMarginalBlock)
            .Integer("runs", runs)
            .Number("room_core_us_per_s", 1e6 * Median(ours[count]), 1)
            .Number("openal_us_per_s", 1e6 * Median(theirs[count]), 1)
            .Number("openal_over_room_core", Median(totalRatio[count]), 2);
        // The first count has no slopes, so its row goes without these three figures.
        if (count != counts.front()) {
            row.Number("room_core_us_per_extra_source_s", 1e6 * Median(ourSlope[count]), 1)
                .Number("openal_us_per_extra_source_s", 1e6 * Median(theirSlope[count]), 1)
                .Number("openal_over_room_core_per_extra_source", Median(slopeRatio[count]), 2);
        }
        context.report.Add("peer", row);
    }
}

// The whole graph from a WAV file to the output file against OpenAL on the
// same decoded channels (at most six: the graph's room has six sources).
void MeasureGraph(const BenchContext& context, EngineSession& engine, int rate, int sources, double seconds, int runs)
{
    const std::string path = MakeMedia(context.folders.Media(), {MediaFormat::Wav, sources, rate, seconds});
    // Both sides start from the same file, but OpenAL gets it decoded beforehand, so decoding
    // counts only towards the graph.
    const std::vector<std::vector<float>> channels = Planar(ReadMedia(path));
    OpenAlRenderer peer(rate, channels);
    engine.SetBlockFrames(kMarginalBlock);
    std::vector<double> graph, theirs, ratio;
    for (int run = 0; run < runs; ++run) {
        theirs.push_back(peer.Render(kMarginalBlock));
        // The file is loaded again for each run, and motion is set to false for that load before
        // the render. The figure is the CPU time that RenderOnce returns.
        SNV_AudioFileChannels loaded = engine.Load(path);
        engine.SetMotion(false, loaded);
        graph.push_back(RenderOnce(engine, seconds).cpuSeconds);
        // The graph is on top here, the reverse of openal_over_room_core, so a value above 1 means
        // the graph took longer.
        ratio.push_back(graph.back() / theirs.back());
    }
    // With 10 s and 6 sources this is 60, so 0.3 CPU seconds come out as 5000 us per
    // source-second.
    const double audio = seconds * sources;  // source-seconds rendered
    ReportRow row;
    row.Integer("rate", rate)
        .Text("hrtf", peer.HrtfName())
        .Integer("sources", sources)
        .Integer("block", kMarginalBlock)
        .Integer("runs", runs)
        .Number("graph_us_per_source_s", 1e6 * Median(graph) / audio, 1)
        .Number("openal_us_per_source_s", 1e6 * Median(theirs) / audio, 1)
        .Number("graph_vs_openal", Median(ratio), 3);
    context.report.Add("peer", row);
}

}  // namespace

void RunPeerBench(const BenchContext& context)
{
    const bool brief = context.options.shortRun;
    const int runs = context.options.Runs(5, 1);
    const std::vector<int> counts = brief ? std::vector<int>{1, 2, 6} : std::vector<int>{1, 2, 6, 16, 32, 48, 64};
    for (int rate : brief ? std::vector<int>{44100} : std::vector<int>{44100, 48000})
        MeasureMarginal(context, rate, counts, brief ? 2.0 : 5.0, runs);

    EngineSession engine(context.folders);
    engine.RenderToFile(true);
    for (int rate : brief ? std::vector<int>{44100} : std::vector<int>{44100, 48000})
        for (int sources : {1, 2, 6})
            MeasureGraph(context, engine, rate, sources, brief ? 2.0 : 10.0, runs);

    context.report.Note("peer", "OpenAL Soft with HRTF (the data set named in each row, chosen by OpenAL for the rate) "
                                "through its loopback device renders the same signals, one mono source per channel at "
                                "the room's default places; *_us_per_s: CPU microseconds per second of audio for all "
                                "sources; *_per_extra_source_s: the slope from the previous source count, what one more "
                                "source costs; openal_over_room_core*: OpenAL's figure over the room DSP core's (direct "
                                "path and six reflections per ear), median of per-run ratios measured side by side, so 5 "
                                "means 5 times faster; graph_vs_openal: the whole graph from the WAV file to the output "
                                "file (decoding, reverb and tone included) over OpenAL, per source");
}
