#pragma once

// What the program tests against silent web servers share: whether the
// window takes a click, and whether a song plays.
#include "core/CoreImp.h"
#include "engine/Engine.h"
#include "helpers/Utf8Text.h"

#include <wx/event.h>
#include <wx/eventfilter.h>

#include <string>

namespace Sonvia::Testing {

// Notes every pointer press the program's event loop delivers.
class PressWatch : public wxEventFilter {
public:
    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_LEFT_DOWN)
            pressed = true;
        return Event_Skip;
    }
    bool pressed = false;
};

// The engine plays the song (its path) now.
inline bool Plays(const std::string& song)
{
    Services::Engine* engine = CoreImp::Get().GetEngine();
    return engine != nullptr && engine->IsPlaying() && engine->GetSourceName(0) == Helpers::FromUtf8(song);
}

}  // namespace Sonvia::Testing
