/*
 * Keeps a list of handler pointers, without nulls or duplicates, and calls them in the order they
 * were added.
 */
#include "Event.h"

#include <algorithm>

void Event::AddHandler(IEventHandler* handler)
{
    if (handler == nullptr || std::find(mHandlers.begin(), mHandlers.end(), handler) != mHandlers.end())
        return;
    mHandlers.push_back(handler);
}

void Event::RemoveHandler(IEventHandler* handler)
{
    if (handler == nullptr)
        return;
    mHandlers.erase(std::remove(mHandlers.begin(), mHandlers.end(), handler), mHandlers.end());
}

void Event::Fire(IEventArgs* args)
{
    // Walks by index because a handler may add another during its call, and a growing vector
    // invalidates iterators.
    for (size_t i = 0; i < mHandlers.size(); ++i) {
        if (mHandlers[i] != nullptr)
            mHandlers[i]->OnEvent(args);
    }
}

int Event::GetHandlerCount()
{
    return static_cast<int>(mHandlers.size());
}
