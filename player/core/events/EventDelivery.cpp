/*
 * Keeps both values in separate atomics, so a firing thread reads them without a lock. The
 * marshaller is a borrowed pointer that nothing here deletes.
 */
#include "events/EventDelivery.h"

#include <atomic>

namespace Sonvia {
namespace {

std::atomic<IEventMarshaller*> gMarshaller{nullptr};
std::atomic<bool> gExiting{false};

}  // namespace

void EventDelivery::SetMarshaller(IEventMarshaller* marshaller)
{
    gMarshaller.store(marshaller);
}

IEventMarshaller* EventDelivery::GetMarshaller()
{
    return gMarshaller.load();
}

void EventDelivery::SetExiting(bool exiting)
{
    gExiting.store(exiting);
}

bool EventDelivery::IsExiting()
{
    return gExiting.load();
}

}  // namespace Sonvia
