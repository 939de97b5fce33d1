/*
 * Measures how much CPU time the decoding layer adds to the bare decoder library, for MP3 and FLAC
 * in mono and stereo. Each run decodes the same file first through the layer and then with the
 * library, with Timed taking the CPU time and the read calls around each decode. The medians over
 * all runs make one report row per input. The layer must have been started before the first
 * decode, so a failed start ends the benchmark at once.
 */
#include "DecodeBench.h"

#include "BenchMedia.h"
#include "CpuTime.h"
#include "DirectDecoders.h"
#include "Statistics.h"

#include <fstream>
#include <functional>
#include <stdexcept>

namespace {

// Read system calls of this process so far (-1 when the kernel does not say).
long long ReadCalls()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = -1;
    // Each line is a name with its colon and a number, so key still holds the colon when it is
    // compared.
    while (io >> key >> value) {
        if (key == "syscr:")
            return value;
    }
    return -1;
}

// CPU seconds of one whole-file decode; throws when it fails.
double Timed(const std::function<long(const std::string&)>& decode, const std::string& path, long& frames,
             long long& reads)
{
    // The read counter is asked for outside the two clock readings, so its own cost stays out of
    // the time. When the kernel gives no count, both readings are -1 and the difference is 0.
    const long long readsBefore = ReadCalls();
    // This clock sees the calling thread only; work that a decoder gave to another thread would
    // not be counted.
    const double start = ThisThreadCpuSeconds();
    frames = decode(path);
    const double seconds = ThisThreadCpuSeconds() - start;
    reads = ReadCalls() - readsBefore;
    // A decode that yields no frames counts as a failure, which also keeps an empty result out of
    // the medians.
    if (frames <= 0)
        throw std::runtime_error("cannot decode " + path);
    return seconds;
}

}  // namespace

void RunDecodeBench(const BenchContext& context)
{
    const bool brief = context.options.shortRun;
    const double seconds = brief ? 3.0 : 30.0;
    const int runs = context.options.Runs(7, 1);
    if (!StartBassLayer(context.folders.App()))
        throw std::runtime_error("the decoding layer or its FLAC add-on did not start");
    struct Case {
        MediaFormat format;
        const char* library;
        long (*direct)(const std::string&);
    };
    const Case cases[] = {{MediaFormat::Mp3, "libmpg123", DecodeWithMpg123}, {MediaFormat::Flac, "libFLAC", DecodeWithLibFlac}};
    for (const Case& item : cases) {
        for (int channels : {1, 2}) {
            // Made before any clock runs, and an input that is already there is used again.
            const std::string path = MakeMedia(context.folders.Media(), {item.format, channels, 44100, seconds});
            std::vector<double> layer, direct, ratio;
            // Overwritten by every run, so the row shows the counts of the last one, while the
            // times are medians.
            long layerFrames = 0, directFrames = 0;
            long long layerReads = 0, directReads = 0;
            for (int run = 0; run < runs; ++run) {
                layer.push_back(Timed(DecodeWithBassLayer, path, layerFrames, layerReads));
                direct.push_back(Timed(item.direct, path, directFrames, directReads));
                // The two decodes of a run follow each other directly, so a slow phase of the
                // machine tends to touch both and largely cancels out here: 0.30 s against 0.25 s
                // gives 1.2.
                ratio.push_back(layer.back() / direct.back());
            }
            // Taken from the frames the library delivered, not from the length asked for:
            // 1,323,000 frames are 30 s. Both *_rt figures use this length, so they differ only by
            // CPU time; 30 s decoded in 0.1 s gives 300.
            const double audio = static_cast<double>(directFrames) / 44100.0;
            // The overhead is the median of the ratios, not the ratio of the medians, so it need
            // not equal library_rt divided by layer_rt.
            ReportRow row;
            row.Text("input", FormatName(item.format))
                .Integer("channels", channels)
                .Number("audio_s", audio, 1)
                .Integer("runs", runs)
                .Text("library", item.library)
                .Number("layer_rt", audio / Median(layer), 0)
                .Number("library_rt", audio / Median(direct), 0)
                .Number("layer_overhead_ratio", Median(ratio), 3)
                .Integer("layer_frames", layerFrames)
                .Integer("library_frames", directFrames)
                .Integer("layer_read_calls", layerReads)
                .Integer("library_read_calls", directReads);
            context.report.Add("decode", row);
        }
    }
    context.report.Note("decode", "whole-file decodes to float in the decoder module's blocks, opening included (the layer "
                                  "also measures an MP3's exact length at opening); the libraries read through a 64 KiB "
                                  "buffer as the layer does, libFLAC without MD5 checks as the layer; *_rt: audio seconds "
                                  "per CPU second; layer_overhead_ratio: the layer's CPU time over the library's, median of "
                                  "per-run ratios measured side by side; *_read_calls: read system calls of one decode");
}
