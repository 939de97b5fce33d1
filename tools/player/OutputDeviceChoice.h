#pragma once

// The output devices as the engine lists them, and picking one by name or by
// index.
#include <string>
#include <vector>

std::vector<std::string> OutputDeviceNames();

// The index of the device that `choice` names (a name, or an index in
// decimal); -1 when no device matches.
int FindOutputDevice(const std::vector<std::string>& names, const std::string& choice);
