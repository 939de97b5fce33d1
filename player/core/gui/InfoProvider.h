#pragma once

#include "api/IInfoProvider.h"

namespace Sonvia::Helpers {

// Makes and destroys InfoObject records for those who cannot construct them
// (plug-ins). The application makes one and hands it to the core
// (CoreImp::SetInfoProvider), which also answers it for IID_IInfoProvider.
class InfoProvider : public API::IInfoProvider {
public:
    API::IPlugin* CreateInfo(int kind) override;
    void DestroyInfo(API::IInfo* info) override;
    SONVIA_RESERVED_SLOTS
};

}  // namespace Sonvia::Helpers
