#include "PeerBench.h"

#include "BenchMedia.h"
#include "EngineSession.h"
#include "GraphRender.h"
#include "OpenAlRenderer.h"
#include "RoomCoreRenderer.h"
#include "Statistics.h"

namespace {

std::vector<std::vector<float>> Planar(const DecodedAudio& audio)
{
    std::vector<std::vector<float>> channels(static_cast<std::size_t>(audio.channels));
    for (int c = 0; c < audio.channels; ++c) {
        std::vector<float>& channel = channels[static_cast<std::size_t>(c)];
        channel.resize(static_cast<std::size_t>(audio.Frames()));
        for (long i = 0; i < audio.Frames(); ++i)
            channel[static_cast<std::size_t>(i)] = audio.interleaved[static_cast<std::size_t>(i) * audio.channels + c];
    }
    return channels;
}

}  // namespace

void RunPeerBench(const BenchContext& context)
{
    const bool brief = context.options.shortRun;
    const double seconds = brief ? 2.0 : 10.0;
    const int runs = context.options.Runs(5, 1);
    EngineSession engine(context.folders);
    engine.RenderToFile(true);
    std::string hrtfName;
    for (int rate : brief ? std::vector<int>{44100} : std::vector<int>{44100, 48000}) {
        for (int sources : {1, 2, 6}) {
            const std::string path = MakeMedia(context.folders.Media(), {MediaFormat::Wav, sources, rate, seconds});
            const std::vector<std::vector<float>> channels = Planar(ReadMedia(path));
            OpenAlRenderer peer(rate, channels);
            hrtfName = peer.HrtfName();
            for (int blockFrames : brief ? std::vector<int>{2048} : std::vector<int>{1024, 2048, 4096, 8192}) {
                engine.SetBlockFrames(blockFrames);
                std::vector<double> ours, theirs, graph, coreRatio, graphRatio;
                for (int run = 0; run < runs; ++run) {
                    RoomCoreRenderer core(sources, blockFrames, rate);
                    ours.push_back(core.RenderChannels(channels));
                    theirs.push_back(peer.Render(blockFrames));
                    SNV_AudioFileChannels loaded = engine.Load(path);
                    engine.SetMotion(false, loaded);
                    graph.push_back(RenderOnce(engine, seconds).cpuSeconds);
                    coreRatio.push_back(ours.back() / theirs.back());
                    graphRatio.push_back(graph.back() / theirs.back());
                }
                const double audio = seconds * sources;  // source-seconds rendered
                ReportRow row;
                row.Integer("rate", rate)
                    .Integer("sources", sources)
                    .Integer("block", blockFrames)
                    .Integer("runs", runs)
                    .Number("room_core_us_per_source_s", 1e6 * Median(ours) / audio, 1)
                    .Number("openal_us_per_source_s", 1e6 * Median(theirs) / audio, 1)
                    .Number("graph_us_per_source_s", 1e6 * Median(graph) / audio, 1)
                    .Number("room_core_vs_openal", Median(coreRatio), 3)
                    .Number("graph_vs_openal", Median(graphRatio), 3)
                    .Number("openal_over_room_core", 1.0 / Median(coreRatio), 2);
                context.report.Add("peer", row);
            }
        }
    }
    context.report.Note("peer", "OpenAL Soft with HRTF (" + hrtfName + ") through its loopback device renders the same "
                                "decoded WAV, one mono source per channel; room_core_vs_openal: our room DSP core's CPU time "
                                "(direct path and six reflections per ear) over OpenAL's for the same sources, median of "
                                "per-run ratios measured side by side (below 0.2 means over 5 times faster); graph_vs_openal: "
                                "the whole graph from the WAV file to the output file, decoding, reverb and tone included");
}
