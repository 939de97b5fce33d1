/*
 * Raises package errors as exceptions; PackageRefused hands only the message to Exception and
 * keeps the reason apart, so handlers for Exception catch it too.
 */
#include "PackageError.h"

namespace Sonvia {
namespace IO {

PackageRefused::PackageRefused(const std::wstring& message, const std::wstring& reason)
    : Exception(message), mReason(reason)
{
}

void ThrowPackageError(const std::wstring& message)
{
    throw Exception(message);
}

void ThrowPackageRefused(const std::wstring& message, const std::wstring& reason)
{
    throw PackageRefused(message, reason);
}

}  // namespace IO
}  // namespace Sonvia
