#pragma once

#include "BenchContext.h"

// The BASS-compatible decoding layer against the libraries under it, on the
// same files side by side: MP3 through the layer and through libmpg123,
// FLAC through the layer's add-on and through libFLAC.
void RunDecodeBench(const BenchContext& context);
