#pragma once

#include "engine/ISourceEventArgs.h"

#include <string>

namespace Sonvia::Services {

// One source of the engine service: its index (0 is the song) and its path.
class SourceEventArgs : public API::ISourceEventArgs {
public:
    SourceEventArgs(int source, const std::wstring& path);
    ~SourceEventArgs() override;

    const char* GetSourceName() override;
    int GetSource() const { return mSource; }

    SONVIA_RESERVED_SLOTS

private:
    int mSource;
    std::string mName;
};

}  // namespace Sonvia::Services
