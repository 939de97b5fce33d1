/*
 * Turns the command line of sonvia_bench into a BenchOptions and holds the help text. The
 * arguments are read once from left to right, and an option that takes a value uses up the
 * argument after it, whatever that looks like. Parsing stops at the first bad argument with a
 * message in error, and options then keeps what was read before it. Group names are checked while
 * parsing, not in Wants, which only compares them.
 */
#include "BenchOptions.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace {

// Built on the first call and kept. BenchUsage repeats the names by hand, so a new group has to be
// added in both places or --only refuses it.
const std::vector<std::string>& KnownGroups()
{
    static const std::vector<std::string> groups = {
        "graph", "startup", "room", "peer", "decode", "latency", "memory", "paced", "library",
        "package", "motion", "playlists", "playlist-package", "online", "import", "list-import",
        "link", "views", "gui", "boxes"};
    return groups;
}

// strtod leaves end at the first character it could not use, so the text counts as a number only
// when end is at the terminator: "1.5" passes, "12x" does not. Empty text also leaves end at the
// terminator, hence its own test. value is written even when the result is false.
bool ParseNumber(const std::string& text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && end != nullptr && *end == '\0';
}

}  // namespace

bool BenchOptions::Wants(const std::string& group) const
{
    return groups.empty() || std::find(groups.begin(), groups.end(), group) != groups.end();
}

bool ParseBenchOptions(const std::vector<std::string>& arguments, BenchOptions& options, std::string& error)
{
    // Values of an earlier parse must not survive into this one. error is not cleared, so it means
    // something only after false.
    options = BenchOptions{};
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Moves the loop's own index, so the loop goes on behind the value. argument was bound
        // before the move and still names the option in the messages.
        auto value = [&](std::string& target) {
            if (i + 1 >= arguments.size()) {
                error = "option " + argument + " needs a value";
                return false;
            }
            target = arguments[++i];
            return true;
        };
        // least itself is allowed. Callers pass a scratch variable as target, so the options are
        // not touched by a refused number.
        auto number = [&](double& target, double least) {
            std::string text;
            if (!value(text))
                return false;
            if (!ParseNumber(text, target) || target < least) {
                error = "option " + argument + " needs a number of at least " + std::to_string(least);
                return false;
            }
            return true;
        };
        double parsed = 0.0;
        std::string text;
        if (argument == "-h" || argument == "--help") {
            options.help = true;
        } else if (argument == "--short") {
            options.shortRun = true;
        } else if (argument == "--soak") {
            if (!number(parsed, 1.0))
                return false;
            // The cast drops the fraction: 2.9 gives 2 cycles. The least of 1 matters, because 0
            // cycles would mean no soak run.
            options.soakCycles = static_cast<int>(parsed);
        } else if (argument == "--seed") {
            if (!number(parsed, 0.0))
                return false;
            options.soakSeed = static_cast<unsigned>(parsed);
        } else if (argument == "--runs") {
            if (!number(parsed, 1.0))
                return false;
            // At least 1, as 0 is how BenchOptions says that no count was given.
            options.runs = static_cast<int>(parsed);
        } else if (argument == "--paced-seconds") {
            if (!number(parsed, 1.0))
                return false;
            options.pacedSeconds = parsed;
        } else if (argument == "--json") {
            if (!value(options.jsonPath))
                return false;
        } else if (argument == "--only") {
            if (!value(text))
                return false;
            std::stringstream list(text);
            std::string group;
            // "graph,room" adds two groups, and a second --only adds to the first instead of
            // replacing it. In "graph,,room" the empty piece is refused as an unknown group; a
            // comma at the very end gives no piece.
            while (std::getline(list, group, ',')) {
                if (std::find(KnownGroups().begin(), KnownGroups().end(), group) == KnownGroups().end()) {
                    error = "unknown group " + group;
                    return false;
                }
                options.groups.push_back(group);
            }
        } else if (argument == "--memory-child") {
            std::string sources, path;
            // Takes two arguments: || works from left to right, so the first goes to sources and
            // the second to path.
            if (!value(sources) || !value(path))
                return false;
            options.memoryChild = sources + " " + path;
        } else {
            error = "unknown option " + argument;
            return false;
        }
    }
    return true;
}

const char* BenchUsage()
{
    return "usage: sonvia_bench [options]\n"
           "Measures the Sonvia engine and prints each group's figures as a table, then\n"
           "one line of JSON per configuration.\n"
           "  --short              a few configurations on short inputs (CI: only checks it runs)\n"
           "  --only G[,G...]      only these groups: graph startup room peer decode latency memory\n"
           "                       paced library package motion playlists playlist-package online\n"
           "                       import list-import link views gui boxes\n"
           "  --runs N             repeats per configuration (medians are reported)\n"
           "  --paced-seconds S    length of the paced run (default 60, 2 with --short)\n"
           "  --json FILE          also write the JSON lines to FILE\n"
           "  --soak N [--seed S]  instead: N connect/load/play/seek/stop/disconnect cycles\n"
           "  -h, --help           show this help\n";
}
