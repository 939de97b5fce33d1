#pragma once

#include "errors/Exception.h"

namespace Sonvia::Services {

// A bad or unusable Echoverse package.
class SkinException : public Exception {
public:
    SkinException(const std::wstring& message, int flag);
    ~SkinException() override;

    int GetFlag() const { return mFlag; }

private:
    int mFlag;
};

}  // namespace Sonvia::Services
