#pragma once

#include <string>
#include <vector>

namespace Sonvia::UI::Panels {

// The file dialog's wildcard for the music files the engine can read, as GTK
// reads it: a description, "|", then the patterns separated by ";".
// Types come as the engine names them ("mp3", ".mp3" or "*.mp3"); each
// pattern also matches upper-case names.
//   {"mp3", "wav"} -> "All Supported Files (*.mp3;*.wav)|*.mp3;*.MP3;*.wav;*.WAV"
std::wstring BuildImportWildcard(const std::vector<std::wstring>& fileTypes);

}  // namespace Sonvia::UI::Panels
