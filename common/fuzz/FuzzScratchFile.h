#pragma once

namespace sonvia::fuzz {

// The fuzzer's one file in /tmp for inputs read from a file, named after
// `kind` ("/tmp/sonvia-<kind>-fuzz-XXXXXX"), made at the first call and
// removed at exit.
const char* ScratchFile(const char* kind);

}  // namespace sonvia::fuzz
