/*
 * Holds the single process-wide host record, created empty on first use and replaced as a whole by
 * setting or clearing.
 */
#include "PortApiHost.h"

namespace {

PortApiHost& host()
{
    static PortApiHost instance;
    return instance;
}

}  // namespace

void SetPortApiHost(PortApiHost newHost)
{
    host() = std::move(newHost);
}

void ClearPortApiHost()
{
    host() = PortApiHost();
}

const PortApiHost& GetPortApiHost()
{
    return host();
}
