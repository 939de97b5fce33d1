#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Sonvia {
namespace IO {
namespace Fuzz {

// The Echoverse manager's reading passes, as a load runs them, over any bytes
// taken as the archive inside a package (past the cipher): the manifest first,
// then every entry through the manifest, motion and visual handlers and a
// thumbnail handler that only keeps bytes; the motion goes to a stand-in
// engine, visual files into <folder>/data/visual. A manifest read is written
// back. Whatever the bytes, this must neither crash nor hang nor touch memory
// it does not own, nor write outside the visual folder.
class SkinLoadTarget {
public:
    explicit SkinLoadTarget(const std::string& folder);
    ~SkinLoadTarget();
    SkinLoadTarget(const SkinLoadTarget&) = delete;
    SkinLoadTarget& operator=(const SkinLoadTarget&) = delete;

    void Run(const uint8_t* data, size_t size);

private:
    struct Parts;
    std::unique_ptr<Parts> mParts;
};

// Plain archives that reach deep: a whole package, a newer format, an entry
// of no handler, hostile visual names and motion counts (name, bytes).
std::vector<std::pair<std::string, std::string>> SkinLoadSeeds();

}  // namespace Fuzz
}  // namespace IO
}  // namespace Sonvia
