#pragma once

#include <string>
#include <vector>

namespace Sonvia::Testing {

// The zip archive inside a package file and back, with the program's
// current keys: for tests and fuzzers that damage a package below its
// cipher, as a broken download or another program would.
std::vector<unsigned char> ReadPackageArchive(const std::wstring& path);
void WritePackageArchive(const std::wstring& path, const std::vector<unsigned char>& archive);

}  // namespace Sonvia::Testing
