#pragma once

#include "api/IService.h"

namespace Sonvia::StandIns {

// Holds the import service's place ("Import Manager") until the real one
// exists: it imports nothing.
class ImportManagerStandIn : public API::IService {
public:
    void Initialize() override {}
    void Close() override {}
    const char* GetName() override { return "Import Manager"; }
    SONVIA_RESERVED_SLOTS
};

}  // namespace Sonvia::StandIns
