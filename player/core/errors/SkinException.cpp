/*
 * Hands the message to Exception and keeps the flag beside it unchanged.
 */
#include "errors/SkinException.h"

namespace Sonvia::Services {

SkinException::SkinException(const std::wstring& message, int flag) : Exception(message), mFlag(flag) {}

SkinException::~SkinException() = default;

}  // namespace Sonvia::Services
