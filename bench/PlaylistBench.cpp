/*
 * Times how fast playlist files are read. For each format it writes a list of generated tracks to
 * a temporary folder, reads it through the serializer registry, both in full and stopping after
 * the first 500 entries, and keeps the best time. XSPF is also read by a Python script for
 * comparison. Each registry read is checked for its entry count, so a fast but incomplete reader
 * throws instead of giving a figure. The playlist manager's benchmark runs last.
 */
#include "PlaylistBench.h"

#include "PlaylistManagerBench.h"

#include "formats/PlaylistSerializerRegistry.h"
#include "metadata/MetaMap.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Builds the same path for the same number: 7001 gives /music/Artist 1/Album 2001/007001
// Track.mp3. The remainders make artists and albums repeat.
std::string Track(int number)
{
    char text[96];
    std::snprintf(text, sizeof text, "/music/Artist %d/Album %d/%06d Track.mp3", number % 1000, number % 5000, number);
    return text;
}

void WriteM3u(const std::string& path, int entries)
{
    std::ofstream out(path, std::ios::binary);
    out << "#EXTM3U\n";
    // Lengths run from 120 to 419 seconds and then repeat.
    for (int i = 0; i < entries; ++i)
        out << "#EXTINF:" << 120 + i % 300 << ",Artist " << i % 1000 << " - Track " << i << "\n" << Track(i) << "\n";
}

void WritePls(const std::string& path, int entries)
{
    std::ofstream out(path, std::ios::binary);
    out << "[playlist]\r\nNumberOfEntries=" << entries << "\r\n";
    // PLS keys are numbered from 1, so the loop includes entries itself and matches
    // NumberOfEntries.
    for (int i = 1; i <= entries; ++i)
        out << "File" << i << "=" << Track(i) << "\r\nTitle" << i << "=Track " << i << "\r\nLength" << i << "="
            << 120 + i % 300 << "\r\n";
    out << "Version=2\r\n";
}

// The same entries numbered a million apart: a list costs what its lines
// hold, not the numbers they claim.
void WriteSparsePls(const std::string& path, int entries)
{
    std::ofstream out(path, std::ios::binary);
    out << "[playlist]\r\nNumberOfEntries=" << entries << "\r\n";
    for (long long i = 1; i <= entries; ++i) {
        // 100000 entries reach number 100000000000, which a 32-bit int cannot hold; hence the wide
        // counter.
        const long long number = i * 1000000;
        out << "File" << number << "=" << Track(static_cast<int>(i)) << "\r\nTitle" << number << "=Track " << i
            << "\r\n";
    }
    out << "Version=2\r\n";
}

// None of the generated texts holds a character that XML reserves, so they are written without
// escaping.
void WriteXspf(const std::string& path, int entries)
{
    std::ofstream out(path, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\">"
           "<title>Bench</title><creator>Sonvia</creator><trackList>\n";
    for (int i = 0; i < entries; ++i)
        out << "<track><location>http://127.0.0.1/streams/" << i << ".mp3</location><title>Track " << i
            << "</title><creator>Artist " << i % 1000 << "</creator><album>Album " << i % 5000
            << "</album><duration>" << 120 + i % 300 << "</duration><meta rel=\"REFERRER\">http://127.0.0.1/page/"
            << i % 100 << "</meta></track>\n";
    out << "</trackList></playlist>\n";
}

// What the found-music scan reads of a list a page links.
constexpr int FirstEntries = 500;

// Best of `runs` reads, of the whole file or of its first `most` entries;
// throws when a read gives the wrong number of entries or counts the rest wrongly.
double TimeRead(Sonvia::Services::PlaylistSerializerRegistry& registry, const std::string& path, int entries,
                int runs, int most = -1)
{
    Sonvia::Services::PlaylistReadLimits limits;
    // A negative limit leaves the reader's default limits as they are.
    if (most >= 0)
        limits.maxEntries = static_cast<size_t>(most);
    // When the list is cut short, the rest must be counted as not read: with 100000 entries and a
    // limit of 500, the read returns 500 and notRead is 99500. A full read expects 0 there.
    const int expected = most >= 0 ? std::min(most, entries) : entries;
    double best = 1e9;
    for (int run = 0; run < runs; ++run) {
        // Fresh containers for each run keep earlier entries out of the result, and they are made
        // before the clock starts.
        std::vector<Sonvia::API::MetaMap> read;
        Sonvia::Services::PlaylistHeader header;
        Sonvia::Services::PlaylistReadOutcome outcome;
        const Clock::time_point start = Clock::now();
        const int count = registry.ReadPlaylistFile(std::wstring(path.begin(), path.end()), read, header, nullptr,
                                                    nullptr, limits, &outcome);
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
        if (count != expected || outcome.notRead != static_cast<size_t>(entries - expected))
            throw std::runtime_error(path + " gave " + std::to_string(count) + " entries");
    }
    return best;
}

// Python's ElementTree on the same file, building one dictionary per track as
// the reader builds one record: best of `runs`, timed inside Python so the
// interpreter's start is not counted. Negative when Python is not there.
double TimePython(const std::string& path, int expected, int runs)
{
    // The script looks for names inside the XSPF namespace, skips tracks without a location and
    // prints its best time and the track count, which fscanf reads back below.
    const std::string script =
        "import sys,time,xml.etree.ElementTree as E\n"
        "n='{http://xspf.org/ns/0/}'\n"
        "best=1e9\n"
        "for _ in range(int(sys.argv[2])):\n"
        "  t=time.perf_counter()\n"
        "  r=E.parse(sys.argv[1]).getroot()\n"
        "  out=[]\n"
        "  for k in r.find(n+'trackList').iter(n+'track'):\n"
        "    l=k.find(n+'location')\n"
        "    if l is None or not l.text: continue\n"
        "    out.append({c.tag:c.text for c in k})\n"
        "  best=min(best,time.perf_counter()-t)\n"
        "print(best,len(out))\n";
    const std::string scriptPath = path + ".py";
    // The temporary stream closes at the end of this statement, so the script is written out
    // before Python starts.
    std::ofstream(scriptPath) << script;
    const std::string command = "python3 '" + scriptPath + "' '" + path + "' " + std::to_string(runs) + " 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1;
    double seconds = -1;
    int count = 0;
    if (std::fscanf(pipe, "%lf %d", &seconds, &count) != 2)
        seconds = -1;
    // pclose runs even after a failed read, since it waits for the child to end. A different track
    // count means Python did not do the same work, so its time is thrown away.
    if (pclose(pipe) != 0 || count != expected)
        return -1;
    return seconds;
}

}  // namespace

void RunPlaylistBench(const BenchContext& context)
{
    // Comes before the first read, which fills MetaMap records.
    Sonvia::API::MetaMap::InitTables();
    const int entries = context.options.shortRun ? 5000 : 100000;
    const int runs = context.options.Runs(5, 1);
    const std::string folder = context.folders.Temp() + "/playlists";
    std::filesystem::create_directories(folder);

    Sonvia::Services::PlaylistSerializerRegistry registry;
    registry.RegisterStandardSerializers({});
    const struct {
        const char* format;
        const char* extension;
        void (*write)(const std::string&, int);
    } formats[] = {{"m3u", "m3u", WriteM3u},
                   {"pls", "pls", WritePls},
                   {"pls, numbered a million apart", "pls", WriteSparsePls},
                   {"xspf", "xspf", WriteXspf}};
    for (const auto& format : formats) {
        // Both PLS variants use the same file name, so each list must be written and timed before
        // the next one replaces it.
        const std::string path = folder + "/list." + format.extension;
        format.write(path, entries);
        const double seconds = TimeRead(registry, path, entries, runs);
        const double first = TimeRead(registry, path, entries, runs, FirstEntries);
        ReportRow row;
        row.Text("format", format.format)
            .Integer("entries", entries)
            .Integer("file KB", static_cast<long long>(std::filesystem::file_size(path) / 1024))
            .Number("seconds", seconds, 3)
            .Number("entries/s", entries / seconds, 0)
            .Number("first 500 s", first, 3);
        if (std::string(format.format) == "xspf") {
            // The ratio puts this reader's time over Python's: 0.2 s against 0.5 s gives 0.4, and
            // a value below 1 means this reader is faster.
            const double python = TimePython(path, entries, runs);
            if (python > 0)
                row.Number("python etree s", python, 3).Number("ratio to python", seconds / python, 2);
            else
                context.report.Note("playlists", "python3 with xml.etree did not run; no side-by-side figure");
        }
        context.report.Add("playlists", row);
        if (!context.options.shortRun && seconds > 1.0)
            context.report.Note("playlists", std::string("reading the ") + format.format + " file took over 1 s");
    }

    RunPlaylistManagerBench(context);
}
