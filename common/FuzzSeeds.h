#pragma once

// Inputs that tests make are the fuzzers' starting corpus: a corpus test
// hands each one here, and with SONVIA_FUZZ_SEEDS naming a folder it is
// written to <folder>/<fuzzer>/<name>. Without the variable nothing is
// written.
#include <string>

void KeepFuzzSeed(const std::string& fuzzer, const std::string& name, const std::string& bytes);
