#pragma once

namespace Sonvia::UI::Panels {

// What the play bar's enabling rules look at.
struct PlayBarState {
    int visibleCount = 0;  // entries of the active playlist that pass the search filter
    int current = -1;      // the current entry of the active playlist, -1 none
    int repeat = 0;        // the active playlist's repeat value
    bool paused = false;   // the engine reports paused
    bool playing = false;  // the engine reports playing
    int time = 0;          // the play position in milliseconds
};

// Which transport tools are usable.
struct PlayBarButtons {
    bool play = false;
    bool previous = false;
    bool next = false;
    // Only the case without any entry to play disables the position slider;
    // otherwise it is left as it is.
    bool disableTrack = false;
};

// The play bar's rules: with nothing visible and nothing current everything
// is off; at the first entry "previous" needs active play, repeat or more
// than 2999 ms played; at the last entry "next" needs active play or repeat.
PlayBarButtons ComputePlayBarButtons(const PlayBarState& state);

}  // namespace Sonvia::UI::Panels
