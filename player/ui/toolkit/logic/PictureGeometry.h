#pragma once

namespace Sonvia::UI::Controls {

// Where a picture button's text stands relative to its bitmap (the toolkit's
// alignment values).
enum PictureTextPosition : int {
    TextLeft = 0,
    TextRight = 512,
    TextBelow = 1024,
    TextOver = 2304,
};

struct PictureSize {
    int width = 0;
    int height = 0;
};

struct PicturePoint {
    int x = 0;
    int y = 0;
};

// What a picture button measures when it lays itself out: its client size,
// the bitmap (0 x 0 without one), the text extent (0 x 0 without text) and the
// margin added left and right.
struct PictureContent {
    int position = TextBelow;
    int w = 0;
    int h = 0;
    int bw = 0;
    int bh = 0;
    int tw = 0;
    int th = 0;
    int margin = 0;
    bool hasText = false;
};

// The size a self-sizing button takes for its content; the 3-pixel gap
// between bitmap and text counts even without text.
PictureSize PictureFitSize(const PictureContent& content);
// Where the bitmap is drawn.
PicturePoint PictureBitmapOrigin(const PictureContent& content);
// Where the text is drawn.
PicturePoint PictureLabelOrigin(const PictureContent& content);

}  // namespace Sonvia::UI::Controls
