#pragma once

#include <exception>

namespace Sonvia {
namespace Plugins {

// The one error of the cipher, the digest and the salt generator: misuse or
// input that cannot be ciphered (a bad key length, a cipher text that is not
// whole blocks). It carries no message, so nothing secret can leak through it.
class exception : public std::exception {
public:
    const char* what() const noexcept override { return "cipher error"; }
};

}  // namespace Plugins
}  // namespace Sonvia
