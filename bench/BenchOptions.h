#pragma once

#include <string>
#include <vector>

// What one run of sonvia_bench does.
struct BenchOptions {
    bool shortRun = false;        // CI: a few configurations, short inputs, one pass each
    int soakCycles = 0;           // > 0: the soak run instead of the benchmarks
    unsigned soakSeed = 1;
    std::vector<std::string> groups;  // empty: every group
    int runs = 0;                 // repeats per configuration; 0: the mode's default
    double pacedSeconds = 0.0;    // 0: the mode's default
    std::string jsonPath;         // also write the JSON lines here
    std::string memoryChild;      // internal: "<sources> <path>" of a memory child run
    bool help = false;

    bool Wants(const std::string& group) const;
    int Runs(int full, int brief) const { return runs > 0 ? runs : shortRun ? brief : full; }
};

// False with error set for a bad command line.
bool ParseBenchOptions(const std::vector<std::string>& arguments, BenchOptions& options, std::string& error);
const char* BenchUsage();
