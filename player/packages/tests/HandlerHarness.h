#pragma once

#include "IStreamHandler.h"
#include "ZipContainer.h"

#include <string>
#include <vector>

// What the Echoverse manager does with one handler: a package written by it
// alone (entry folder set for folder handlers), and every entry of a package
// handed to it when the entry's first name part is the handler's.
void WriteWithHandler(Sonvia::API::IStreamHandler& handler, const std::wstring& path);
// The results of each Read, in entry order.
std::vector<void*> ReadWithHandler(Sonvia::API::IStreamHandler& handler, const std::wstring& path);

// Every entry of a package: name and bytes.
struct PackageEntry {
    std::wstring name;
    std::string data;
};
std::vector<PackageEntry> ReadPackage(const std::wstring& path);
void WritePackage(const std::wstring& path, const std::vector<PackageEntry>& entries);
