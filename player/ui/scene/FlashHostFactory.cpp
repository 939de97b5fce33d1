/*
 * Makes scene hosts through one process-wide maker, or a FlashHostStandIn while that maker is
 * empty.
 */
#include "FlashHostFactory.h"

#include "FlashHostStandIn.h"

#include <utility>

namespace Sonvia::UI::Controls {
namespace {

FlashHostFactory::Maker& Installed()
{
    // Built on first use, so Set works even during static initialisation.
    static FlashHostFactory::Maker maker;
    return maker;
}

}  // namespace

void FlashHostFactory::Set(Maker maker)
{
    Installed() = std::move(maker);
}

std::unique_ptr<IFlashHost> FlashHostFactory::Create()
{
    if (Installed())
        return Installed()();
    return std::make_unique<FlashHostStandIn>();
}

}  // namespace Sonvia::UI::Controls
