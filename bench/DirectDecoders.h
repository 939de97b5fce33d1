#pragma once

#include <string>

// Whole-file decodes to 32-bit float, each returning the frames decoded
// (-1 on failure): straight through libmpg123 and libFLAC, and through the
// BASS-compatible layer in blocks as the decoder input module asks for them.
long DecodeWithMpg123(const std::string& path);
long DecodeWithLibFlac(const std::string& path);
long DecodeWithBassLayer(const std::string& path);

// Starts the layer and loads its FLAC add-on from the application folder;
// false when either fails.
bool StartBassLayer(const std::string& appFolder);
