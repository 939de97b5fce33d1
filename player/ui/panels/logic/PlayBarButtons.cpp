#include "PlayBarButtons.h"

namespace Sonvia::UI::Panels {

PlayBarButtons ComputePlayBarButtons(const PlayBarState& state)
{
    PlayBarButtons buttons;
    if (state.visibleCount <= 0) {
        if (state.current < 0) {
            buttons.disableTrack = true;
            return buttons;
        }
        // The playing entry is hidden by the filter.
        buttons.play = true;
        buttons.previous = true;
        buttons.next = !state.paused;
        return buttons;
    }
    buttons.play = true;
    const int last = state.visibleCount - 1;
    const bool idle = !state.playing || state.paused;
    // A negative position compares as a huge one.
    const bool early = static_cast<unsigned>(state.time) <= 2999u;
    buttons.previous = !(state.current < 0 || (state.current == 0 && idle && state.repeat == 0 && early));
    buttons.next = !(state.current < 0 || (state.current == last && idle && state.repeat == 0));
    return buttons;
}

}  // namespace Sonvia::UI::Panels
