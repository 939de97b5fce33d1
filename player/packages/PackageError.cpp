#include "PackageError.h"

#include "errors/Exception.h"

namespace Sonvia {
namespace IO {

void ThrowPackageError(const std::wstring& message)
{
    throw Exception(message);
}

}  // namespace IO
}  // namespace Sonvia
