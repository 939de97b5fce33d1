#pragma once

#include "BenchContext.h"

// Save and Open of packages of 1, 20 and 100 MB (pictures-like random data,
// and text) against the same job done by Python's zipfile and `openssl enc`,
// side by side: time and peak resident memory of each.
void RunPackageBench(const BenchContext& context);
