#pragma once

#include <mpg123.h>

#include <cstdint>

#include "BassAddon.h"

// What both MPEG audio decoders (file and feed) get from libmpg123: decoded
// frames as interleaved 32-bit float at the first frame's rate and channel
// count, whatever the frames after it carry.
namespace sonvia::bass::mpg123output {

// Before the first frame: float output at any rate libmpg123 knows, mono or
// stereo, so that the first frame picks its own.
void acceptFirstFrameFormat(mpg123_handle* handle);

// Once the first frame is known: keeps its rate and channel count for the
// whole stream (a later frame of another format is converted, not passed on)
// and describes the stream in format (rate, channels, type; no length).
// BASS_OK, BASS_ERROR_FORMAT when libmpg123 cannot give float, or
// BASS_ERROR_FILEFORM.
int fixFormat(mpg123_handle* handle, SonviaBassFormat& format);

// Decodes up to frames whole frames into out. Returns the count written and
// sets stopStatus to what ended the read: MPG123_OK when out is full,
// MPG123_DONE at the end, MPG123_NEED_MORE when a feed has run dry, any other
// status (MPG123_ERR also when libmpg123 keeps giving nothing) on a failure.
int64_t read(mpg123_handle* handle, uint32_t channels, float* out, int64_t frames, int& stopStatus);

} // namespace sonvia::bass::mpg123output
