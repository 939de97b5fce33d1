#pragma once

#include "Canvas.h"

#include <string>

namespace Sonvia::UI::Images {

// A small line font of the project's own: capitals, digits and a few marks
// drawn as round-capped strokes on a 4 x 6 grid. Lower-case letters are
// drawn as capitals; characters it lacks leave a gap.
class StrokeFont {
public:
    // The outline of the text with its top left at (x, y), glyphs `height`
    // pixels tall and strokes `weight` pixels thick.
    static Shape Text(const std::string& text, double x, double y, double height, double weight);
    // How wide Text draws it.
    static double Width(const std::string& text, double height, double weight);
};

}  // namespace Sonvia::UI::Images
