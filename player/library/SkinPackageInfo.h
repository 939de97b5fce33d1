#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Sonvia::Services
{

// What the library records of an Echoverse package: the manifest properties it
// stores ("name", "uuid", "description", "author", "originalUuid"), the live
// stream address (the first song that is an http or ftp location, "" when
// none) and the raw bytes of "thumbnail.jpg".
struct SkinPackageInfo
{
    bool hasManifest = false;
    std::map<std::string, std::wstring> properties;
    std::wstring streamLocation;
    std::vector<unsigned char> thumbnail;

    std::wstring Property(const std::string& name) const
    {
        auto found = properties.find(name);
        return found == properties.end() ? std::wstring() : found->second;
    }
};

// Reads a package; throws an Exception when the package cannot be read.
using SkinPackageReader = std::function<SkinPackageInfo(const std::wstring& location)>;

} // namespace Sonvia::Services
