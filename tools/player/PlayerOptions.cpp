/*
 * Turns the command line into a PlayerOptions in one pass from left to right, stopping at the
 * first argument it cannot use. The number of files is checked only after the pass, and not at all
 * when help or the device list is asked for.
 */
#include "PlayerOptions.h"

bool ParsePlayerOptions(const std::vector<std::string>& arguments, PlayerOptions& options, std::string& error)
{
    options = PlayerOptions{};
    bool onlyFiles = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // `argument` stays bound to the option when `i` moves on. The next argument is taken
        // whatever it looks like: "-d -l" sets the device to "-l".
        const auto value = [&](std::string& target) {
            if (i + 1 >= arguments.size()) {
                error = "option " + argument + " needs a value";
                return false;
            }
            target = arguments[++i];
            return true;
        };
        // A lone "-" and an empty argument count as files, as does everything after "--".
        if (onlyFiles || argument.empty() || argument[0] != '-' || argument == "-") {
            options.files.push_back(argument);
        } else if (argument == "--") {
            onlyFiles = true;
        } else if (argument == "-h" || argument == "--help") {
            options.help = true;
        } else if (argument == "-l" || argument == "--list-devices") {
            options.listDevices = true;
        } else if (argument == "-d" || argument == "--device") {
            if (!value(options.device))
                return false;
        } else if (argument == "-w" || argument == "--wav") {
            if (!value(options.wavOutput))
                return false;
            // Play takes an empty name to mean no render, so an empty one given here is refused.
            if (options.wavOutput.empty()) {
                error = "the WAV file name is empty";
                return false;
            }
        } else {
            error = "unknown option " + argument;
            return false;
        }
    }
    if (options.help || options.listDevices)
        return true;
    if (options.files.empty()) {
        error = "no audio file given";
        return false;
    }
    if (options.files.size() > 2) {
        error = "at most two audio files (primary and secondary)";
        return false;
    }
    return true;
}

const char* PlayerUsage()
{
    return "usage: sonvia_play [options] PRIMARY [SECONDARY]\n"
           "Plays audio files through the Sonvia engine.\n"
           "  -d, --device NAME|INDEX  play on this output device\n"
           "  -l, --list-devices       list the output devices and exit\n"
           "  -w, --wav OUT.wav        render to a WAV file as fast as possible\n"
           "  -h, --help               show this help\n";
}
