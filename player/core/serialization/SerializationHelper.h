#pragma once

#include "api/ISerializable.h"

#include <string>

namespace Sonvia {

// Moves any ISerializable to or from a whole file or a text; the object decides
// the bytes. Paths reach the file system as UTF-8. No state: make one on the
// stack around each use. Exceptions from the object pass through.
class SerializationHelper {
public:
    // Writes the object's bytes to a temporary file in the same folder and
    // renames it over the path, so the file is either the old one or the whole
    // new one, never a mix. A folder that does not exist gets nothing. False
    // (and logged when something was attempted) when the file was not replaced.
    bool SaveToFile(const std::wstring& path, API::ISerializable& object);
    // Hands the object the file's bytes. A file that cannot be opened gives a
    // failed stream, which a settings map reads as nothing. False when it could
    // not be opened.
    bool LoadFromFile(const std::wstring& path, API::ISerializable& object);
    // The object's bytes, decoded as UTF-8.
    void SaveToString(std::wstring& text, API::ISerializable& object);
    // The text's UTF-8 bytes to the object.
    void LoadFromString(const std::wstring& text, API::ISerializable& object);
};

}  // namespace Sonvia
