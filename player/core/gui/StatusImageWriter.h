#pragma once

#include "api/IInfo.h"

#include <string>

namespace Sonvia::Helpers {

// Writes the info record's first picture, mask on, as a PNG file at path;
// true when written. What the status manager needs of the GUI
// (StatusManager::SetImageWriter(&WriteStatusImage)).
bool WriteStatusImage(API::IInfo* info, const std::wstring& path);

}  // namespace Sonvia::Helpers
