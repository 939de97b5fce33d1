/*
 * Keeps a queue of functions that each put up a box, and runs the front one only while no hold, no
 * closing and no open dialog stands in the way.
 */
#include "BoxTurns.h"

#include "OpenDialogs.h"

#include <deque>

namespace Sonvia::UI {
namespace {

bool gHeld = false;

std::deque<std::function<void()>>& Waiting()
{
    static std::deque<std::function<void()>> waiting;
    return waiting;
}

bool Blocked()
{
    return gHeld || OpenDialogs::IsClosing();
}

}  // namespace

void BoxTurns::HoldDuringStartup(bool hold)
{
    gHeld = hold;
}

bool BoxTurns::IsHeld()
{
    return gHeld;
}

bool BoxTurns::CanShowNow()
{
    return !Blocked() && OpenDialogs::CountBoxes() == 0 && Waiting().empty();
}

void BoxTurns::Wait(std::function<void()> show)
{
    if (OpenDialogs::IsClosing())
        return;
    Waiting().push_back(std::move(show));
}

bool BoxTurns::ShowNext()
{
    if (Blocked() || OpenDialogs::Count() != 0 || Waiting().empty())
        return false;
    // Taken off the queue before it runs, so that calls made while the box is up find only the
    // boxes behind it.
    const std::function<void()> show = std::move(Waiting().front());
    Waiting().pop_front();
    show();
    return true;
}

std::size_t BoxTurns::WaitingCount()
{
    return Waiting().size();
}

void BoxTurns::Drop()
{
    Waiting().clear();
}

bool BoxTurns::IsFree()
{
    return !Blocked() && OpenDialogs::Count() == 0 && Waiting().empty();
}

}  // namespace Sonvia::UI
