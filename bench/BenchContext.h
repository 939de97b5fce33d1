#pragma once

#include "BenchFolders.h"
#include "BenchOptions.h"
#include "Report.h"

#include <cstdio>

// What every benchmark group is handed.
struct BenchContext {
    const BenchOptions& options;
    const BenchFolders& folders;
    Report& report;
    std::FILE* display;
};
