#pragma once

#include <string>

namespace Sonvia::Net {

// True for one plain file name that stays in the folder it is put in: not
// empty, no '/', '\\', "..", and no control characters.
bool IsSafeFileName(const std::wstring& name);
// True when the name ends in ".sns" or ".sna" (any letter case).
bool HasPackageExtension(const std::wstring& name);
// True when the name ends in ".sns" (any letter case): an Echoverse package.
bool HasEchoverseExtension(const std::wstring& name);

}  // namespace Sonvia::Net
