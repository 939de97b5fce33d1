#pragma once

#include <memory>
#include <string>

namespace Sonvia {
namespace Services {
class SkinManager;
}

namespace IO {
namespace Fuzz {

// The Echoverse manager with the handlers the program reads packages with
// (manifest, motion, the visual handler over <folder>/data/visual, and a
// thumbnail handler that keeps the bytes, needing no display), downloading
// and playing nothing: for fuzz targets and their tests that check, load or
// record Echoverses.
class EchoverseReader {
public:
    explicit EchoverseReader(const std::string& folder);
    ~EchoverseReader();
    EchoverseReader(const EchoverseReader&) = delete;
    EchoverseReader& operator=(const EchoverseReader&) = delete;

    Services::SkinManager& Manager();
    const std::string& VisualFolder() const;

private:
    struct Parts;
    std::unique_ptr<Parts> mParts;
};

}  // namespace Fuzz
}  // namespace IO
}  // namespace Sonvia
