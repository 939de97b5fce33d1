#pragma once

namespace sonvia::fuzz {

// The fuzzer's one file for inputs read from a file, in the temporary folder
// (TMPDIR, else /tmp) and named after `kind` ("sonvia-<kind>-fuzz-XXXXXX"),
// made at the first call and removed at exit.
const char* ScratchFile(const char* kind);

}  // namespace sonvia::fuzz
