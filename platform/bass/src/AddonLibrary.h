#pragma once

#include <memory>
#include <string>

#include "BassAddon.h"

namespace sonvia::bass {

// A loaded add-on library. Streams that an add-on decodes share ownership of
// it, so the library stays mapped until the last of them is freed, even after
// the add-on itself was freed.
class AddonLibrary {
public:
    // Null with *error set: BASS_ERROR_FILEOPEN when the file cannot be
    // opened, BASS_ERROR_FILEFORM when it is not an add-on of ours.
    static std::shared_ptr<AddonLibrary> load(const std::string& path, int* error);
    ~AddonLibrary();

    AddonLibrary(const AddonLibrary&) = delete;
    AddonLibrary& operator=(const AddonLibrary&) = delete;

    const SonviaBassAddon& table() const { return *mTable; }
    std::string name() const { return mTable->name; }

private:
    AddonLibrary(void* library, const SonviaBassAddon* table) : mLibrary(library), mTable(table) {}

    void* mLibrary;
    const SonviaBassAddon* mTable;
};

} // namespace sonvia::bass
