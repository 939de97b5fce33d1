#pragma once

#include <string>

namespace Sonvia {
namespace IO {

// Throws the program's Exception with this message.
[[noreturn]] void ThrowPackageError(const std::wstring& message);

}  // namespace IO
}  // namespace Sonvia
