#pragma once

#include <string>

namespace Sonvia::Services {

// A whole text read as a decimal long (an optional sign, then digits); 0 when
// it is none, as for an empty text. Column values and file fields are read
// this way.
long ReadDecimal(const std::wstring& text);

}  // namespace Sonvia::Services
