#pragma once

#include <string>

namespace Sonvia::Net {

// Whether a file is a picture or movie the scene shows (PNG, JPEG, GIF, a
// Flash movie or video), told by its first bytes as the scene's page reads
// it, whatever its name says. "" when it is one; else why not, as the user
// is told after "is no picture or movie that can be read: ".
std::wstring VisualFileProblem(const std::string& path);

}  // namespace Sonvia::Net
