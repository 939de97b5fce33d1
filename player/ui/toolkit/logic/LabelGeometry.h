#pragma once

namespace Sonvia::UI::Controls {

struct TextOrigin {
    int x = 0;
    int y = 0;
};

// Where a label draws its text of tw x th in a w x h control. The alignment
// words are matched exactly: vertical 0x900 centres and 0x400 puts the text
// at the bottom, anything else at the top; horizontal 0x900 centres and 0x200
// puts it at the right, anything else at the left. A text wider or taller than
// the control starts at 0.
TextOrigin LabelTextOrigin(int w, int h, int tw, int th, int verticalAlignment, int horizontalAlignment);

}  // namespace Sonvia::UI::Controls
