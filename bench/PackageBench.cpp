/*
 * Times saving and opening an enciphered zip package with ZipContainer against Python's zipfile
 * chained with the openssl command, and compares their memory peaks. For each kind and size of
 * data it writes a folder of 1 MB files, then runs our save, the peer's save, our open and the
 * peer's open in turn. Our jobs go through MeasureJobInChild, while the peer's are spawned
 * programs whose times are added up. The opens read what the saves of the same run left on disk,
 * so that order has to stay. Medians over the runs become one report row for each job.
 */
#include "PackageBench.h"

#include "JobInChild.h"
#include "Statistics.h"
#include "ZipContainer.h"

#include <openssl/evp.h>
#include <wx/stream.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr std::size_t EntryBytes = 1 << 20;
// Full paths, since posix_spawn does not search PATH.
const char* const Python = "/usr/bin/python3";
const char* const Openssl = "/usr/bin/openssl";
const char* const DefaultConstantHex = "5c0e8d1a6b3f4e2d7a9c0b1e8f2d4a6c3e5b7d9f1a2c4e6b8d0f2a4c6e8b0d2f";
// Serves twice: hashed into the key, and passed to openssl as the IV, which for AES-CBC has to be
// 16 bytes.
const char* const SaltHex = "000102030405060708090a0b0c0d0e0f";

// Takes the input folder and the target file. Sorted names, deflate and the "visual/" prefix give
// the peer the same list of entries as OurSave.
const char* const PeerSaveScript = R"(
import os, sys, zipfile
with zipfile.ZipFile(sys.argv[2], "w", zipfile.ZIP_DEFLATED) as archive:
    for name in sorted(os.listdir(sys.argv[1])):
        archive.write(os.path.join(sys.argv[1], name), "visual/" + name)
)";

// Reads each entry to its end in 64 KB pieces and drops the data, as OurOpen does with a buffer of
// the same size.
const char* const PeerOpenScript = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as archive:
    for info in archive.infolist():
        with archive.open(info) as entry:
            while entry.read(65536):
                pass
)";

using Measure = JobMeasure;

double Now()
{
    return SteadySeconds();
}

template <typename Job>
Measure MeasureOurs(Job job)
{
    return MeasureJobInChild("package", job);
}

// One peer command: its time and its peak resident size.
Measure RunPeer(const std::vector<std::string>& arguments)
{
    // The pointers borrow the strings in `arguments`, which therefore have to stay unchanged until
    // the spawn; the null entry ends the list.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const double start = Now();
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start " + arguments[0]);
    int status = 0;
    struct rusage usage {};
    // wait4 gives the resource usage of this one child, where getrusage would mix in earlier
    // children. ru_maxrss is in kilobytes on Linux. The time runs from before the spawn, so it
    // includes the start of the program and its interpreter.
    wait4(child, &status, 0, &usage);
    Measure measure;
    measure.seconds = Now() - start;
    measure.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(arguments[0] + " failed");
    return measure;
}

// The commands run one after another, so times add up but memory does not: 0.4 s at 30 MB followed
// by 0.1 s at 8 MB gives 0.5 s at 30 MB.
Measure Pipeline(const std::vector<std::vector<std::string>>& commands)
{
    Measure total;
    for (const auto& command : commands) {
        const Measure one = RunPeer(command);
        total.seconds += one.seconds;
        total.peakMb = std::max(total.peakMb, one.peakMb);
    }
    return total;
}

// Hashes the 32 constant bytes followed by the 16 salt bytes with SHA-256 and returns the digest
// as 64 hex digits, the form `openssl enc -K` takes. The order of the two parts matters, as
// another order gives another key.
std::string PackageKeyHex()
{
    std::string input;
    for (const char* hex : {DefaultConstantHex, SaltHex})
        for (std::size_t i = 0; hex[i] != 0; i += 2)
            input += static_cast<char>(std::stoi(std::string(hex + i, 2), nullptr, 16));
    unsigned char digest[32];
    unsigned int length = 0;
    EVP_Digest(input.data(), input.size(), digest, &length, EVP_sha256(), nullptr);
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : digest) {
        // High half first: a byte 0xa7 becomes "a7".
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// Megabyte files: random bytes (like pictures, which do not compress) or text.
void MakeInputs(const std::string& folder, int megabytes, bool pictures)
{
    std::filesystem::create_directories(folder);
    static const char* const words[] = {"room ",   "listener ", "source ", "motion ", "the ",  "scene ",
                                        "sound ",  "and ",      "of ",     "music ",  "echo ", "a ",
                                        "visual ", "picture ",  "play ",   "time\n"};
    // A xorshift generator with a fixed seed, so each call writes the same data. The seed must not
    // be 0, as the state would then stay 0. The state carries on from file to file, so the files
    // differ from each other.
    std::uint64_t state = 0x9e3779b97f4a7c15ull;
    std::string data;
    data.reserve(EntryBytes + 16);
    for (int file = 0; file < megabytes; ++file) {
        data.clear();
        // Random data grows by 8 bytes and lands on 1,048,576 exactly. Text can pass it by up to 8
        // bytes, since the longest word has 9; the reserve leaves room for that and the resize
        // cuts it off.
        while (data.size() < EntryBytes) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            if (pictures)
                data.append(reinterpret_cast<const char*>(&state), sizeof state);
            else
                data += words[state % 16];
        }
        data.resize(EntryBytes);
        char name[32];
        // Zero-padded numbers make the sorted order the numeric one for up to 1,000 files.
        std::snprintf(name, sizeof name, "/entry%03d.bin", file);
        std::ofstream(folder + name, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
    }
}

// Writes the files of `inputs` into a new package in sorted order, because a directory is listed
// in no fixed order and the peer's script sorts too. The entry folder is set before the first
// entry, and Save comes after the last.
void OurSave(const std::string& inputs, const std::string& package)
{
    Sonvia::IO::ZipContainer container(Sonvia::IO::PackageKeys::Defaults());
    container.Create(std::wstring(package.begin(), package.end()));
    container.SetEntryFolder(L"visual");
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(inputs))
        names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    std::vector<char> buffer(64 * 1024);
    for (const std::string& name : names) {
        wxOutputStream* out = container.PutNextEntry(std::wstring(name.begin(), name.end()));
        std::ifstream in(inputs + "/" + name, std::ios::binary);
        // A read that meets the end of the file fails but may still have delivered bytes, so
        // gcount decides. A file of 1 MB takes 16 full reads, and the 17th brings 0 bytes and ends
        // the loop.
        while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0)
            out->Write(buffer.data(), static_cast<size_t>(in.gcount()));
    }
    container.Save();
}

void OurOpen(const std::string& package)
{
    Sonvia::IO::ZipContainer container(Sonvia::IO::PackageKeys::Defaults());
    container.Open(std::wstring(package.begin(), package.end()));
    std::vector<char> buffer(64 * 1024);
    std::size_t total = 0;
    // An empty name marks the end of the package. Each entry is read until Eof before the next one
    // is asked for, and LastRead counts only the bytes that really came.
    for (std::wstring name = container.GetNextEntry(); !name.empty(); name = container.GetNextEntry()) {
        wxInputStream* in = container.GetInputStream();
        while (!container.Eof()) {
            in->Read(buffer.data(), buffer.size());
            total += in->LastRead();
        }
    }
    if (total == 0)
        throw std::runtime_error("the package read back empty");
}

}  // namespace

void RunPackageBench(const BenchContext& context)
{
    const std::string root = context.folders.Temp() + "/package";
    std::filesystem::create_directories(root);
    std::ofstream(root + "/save.py") << PeerSaveScript;
    std::ofstream(root + "/open.py") << PeerOpenScript;
    const std::string key = PackageKeyHex();
    const int runs = context.options.Runs(3, 1);
    const std::vector<int> sizes = context.options.shortRun ? std::vector<int>{1} : std::vector<int>{1, 20, 100};

    for (const bool pictures : {true, false}) {
        for (const int megabytes : sizes) {
            const std::string kind = pictures ? "pictures" : "text";
            const std::string inputs = root + "/" + kind + std::to_string(megabytes);
            MakeInputs(inputs, megabytes, pictures);
            const std::string ours = root + "/ours.sns";
            const std::string peerZip = root + "/peer.zip";
            const std::string peerBody = root + "/peer.body";
            const std::string plainZip = root + "/plain.zip";

            std::vector<double> saveOurs, savePeer, openOurs, openPeer, savePeakOurs, savePeakPeer, openPeakOurs,
                openPeakPeer;
            // All four jobs run within each pass, so a slow spell of the machine is not charged to
            // one side alone.
            for (int run = 0; run < runs; ++run) {
                const Measure a = MeasureOurs([&] { OurSave(inputs, ours); });
                // The peer needs two steps each way, with a plain zip on disk between them. Raw -K
                // and -iv values spare openssl any derivation of a key from a password.
                const Measure b = Pipeline({{Python, root + "/save.py", inputs, peerZip},
                                            {Openssl, "enc", "-aes-256-cbc", "-K", key, "-iv", SaltHex, "-in", peerZip,
                                             "-out", peerBody}});
                const Measure c = MeasureOurs([&] { OurOpen(ours); });
                const Measure d = Pipeline({{Openssl, "enc", "-d", "-aes-256-cbc", "-K", key, "-iv", SaltHex, "-in",
                                             peerBody, "-out", plainZip},
                                            {Python, root + "/open.py", plainZip}});
                saveOurs.push_back(a.seconds);
                savePeer.push_back(b.seconds);
                openOurs.push_back(c.seconds);
                openPeer.push_back(d.seconds);
                savePeakOurs.push_back(a.peakMb);
                savePeakPeer.push_back(b.peakMb);
                openPeakOurs.push_back(c.peakMb);
                openPeakPeer.push_back(d.peakMb);
            }
            // The size of the last package saved; it is also the divisor of ours_peak_per_file,
            // where 30 MB of peak for a 20 MB file shows as 1.5.
            const double fileMb = static_cast<double>(std::filesystem::file_size(ours)) / (1024.0 * 1024.0);
            // References to the vectors filled above, so one loop can write both rows without
            // copying them.
            const struct {
                const char* job;
                std::vector<double>& ours;
                std::vector<double>& peer;
                std::vector<double>& peakOurs;
                std::vector<double>& peakPeer;
            } jobs[] = {{"save", saveOurs, savePeer, savePeakOurs, savePeakPeer},
                        {"open", openOurs, openPeer, openPeakOurs, openPeakPeer}};
            for (const auto& job : jobs) {
                ReportRow row;
                row.Text("job", job.job)
                    .Text("data", kind)
                    .Integer("entries_mb", megabytes)
                    .Number("file_mb", fileMb, 2)
                    .Number("ours_s", Median(job.ours), 3)
                    .Number("peer_s", Median(job.peer), 3)
                    .Number("ours_vs_peer", Median(job.ours) / Median(job.peer), 2)
                    .Number("ours_peak_mb", Median(job.peakOurs), 1)
                    .Number("peer_peak_mb", Median(job.peakPeer), 1)
                    .Number("ours_peak_per_file", Median(job.peakOurs) / fileMb, 2);
                context.report.Add("package", row);
            }
            // Removed before the next size is made, so only one set of inputs takes up disk space
            // at a time.
            std::filesystem::remove_all(inputs);
        }
    }
    std::filesystem::remove_all(root);
    context.report.Note("package",
                        "save: entries copied from 1 MB files into a package (zip, AES-256-CBC, written to disk) by "
                        "ZipContainer, against Python's zipfile then `openssl enc`; open: the package deciphered and "
                        "every entry read, against `openssl enc -d` then zipfile. Peaks are resident sizes above "
                        "the process's size before the job (ours, including about 3 MB that any first use of OpenSSL, "
                        "zlib and the buffers costs whatever the size) and the larger child's whole peak (peer); "
                        "ours_vs_peer below 1 is faster");
}
