#pragma once

// The command line of sonvia_play.
#include <string>
#include <vector>

struct PlayerOptions {
    std::vector<std::string> files;  // primary, then an optional secondary
    std::string device;              // a device name or index; empty: the output's own choice
    std::string wavOutput;           // render to this WAV file instead of playing
    bool listDevices = false;
    bool help = false;
};

// False with a message when the command line cannot be used.
bool ParsePlayerOptions(const std::vector<std::string>& arguments, PlayerOptions& options, std::string& error);

const char* PlayerUsage();
