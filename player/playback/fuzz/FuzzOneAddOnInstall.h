#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Sonvia::Testing {

// Any bytes as the archive inside an add-on package (enciphered into a file
// as a download brings it), through the playlist manager's check and
// install over a real library in <folder>, with Echoverses checked and
// recorded by the Echoverse manager, each input in a state of its own. What
// the check passes must install whole: a playlist with an entry for each
// record, every song it names unpacked, every Echoverse it wrote recorded
// and shared. What the check refuses the install refuses too, leaving
// nothing: no file, folder, row or playlist. A broken rule aborts.
class AddOnInstallTarget {
public:
    explicit AddOnInstallTarget(const std::string& folder);
    ~AddOnInstallTarget();
    AddOnInstallTarget(const AddOnInstallTarget&) = delete;
    AddOnInstallTarget& operator=(const AddOnInstallTarget&) = delete;

    // The check's answer for the input ("" when it passed).
    std::wstring Run(const uint8_t* data, size_t size);

    // What entries are at most: small, so that the fuzzer reaches the limit.
    static constexpr std::uint64_t EntryLimit = 64u << 10;

private:
    std::string mFolder;
};

// Archives that reach deep: a whole package with songs and an Echoverse, one
// with an entry it does not name, one naming a song it lacks, one with a song
// over the limit, one whose Echoverse is none (name, bytes).
std::vector<std::pair<std::string, std::string>> AddOnInstallSeeds();

}  // namespace Sonvia::Testing
