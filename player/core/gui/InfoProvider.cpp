/*
 * Pairs new with delete here, so records are freed where they were allocated.
 */
#include "InfoProvider.h"

#include "InfoObject.h"

namespace Sonvia::Helpers {

API::IPlugin* InfoProvider::CreateInfo(int kind)
{
    return new InfoObject(kind, 0);
}

void InfoProvider::DestroyInfo(API::IInfo* info)
{
    delete info;
}

}  // namespace Sonvia::Helpers
