#include "PackageError.h"

#include <stdexcept>

namespace Sonvia {
namespace IO {

// Until the core's Exception is in the tree.
void ThrowPackageError(const std::wstring& message)
{
    throw std::runtime_error(std::string(message.begin(), message.end()));
}

}  // namespace IO
}  // namespace Sonvia
