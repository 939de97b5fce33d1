#pragma once

#include "ArchiveBytes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Sonvia {
namespace IO {
namespace Fuzz {

// Any bytes taken as the archive of an Echoverse package, enciphered with the
// default keys as a download brings it, then checked by the Echoverse manager
// (CheckPackage) and read as a load reads it (ReadWholePackage) through the
// manifest, motion and visual handlers, a stand-in engine and a thumbnail
// handler that only keeps bytes. What the check passes must load whole: no
// handler fails, the manifest names an Echoverse with its room in range and
// every motion entry reaches the engine. What it refuses must leave nothing:
// the load refuses it with the same words before any handler reads (the
// visual folder is not emptied, the engine gets nothing). A break of that
// rule aborts, as a crash does.
class WholePackageTarget {
public:
    explicit WholePackageTarget(const std::string& folder);
    ~WholePackageTarget();
    WholePackageTarget(const WholePackageTarget&) = delete;
    WholePackageTarget& operator=(const WholePackageTarget&) = delete;

    void Run(const uint8_t* data, size_t size);
    // What the check said of the last input ("" when it passed).
    const std::wstring& LastRefusal() const;

private:
    struct Parts;
    std::unique_ptr<Parts> mParts;
};

// A whole package and damaged ones made from it (name, archive bytes).
std::vector<std::pair<std::string, std::string>> WholePackageSeeds();

}  // namespace Fuzz
}  // namespace IO
}  // namespace Sonvia
