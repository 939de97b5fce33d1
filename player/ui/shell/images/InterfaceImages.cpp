/*
 * Draws the player's interface pictures in code, so that each can be made on demand or written out
 * as a PNG. A table links a file name to a size and a drawing function; the functions that fill it
 * take a state, a mark or a colour and return a closure that paints when it is called.
 * InterfaceImages::Draw looks the name up, runs the closure on a new canvas of that size and
 * returns the image, and WriteAll does so for each row of the resource list. Within a picture
 * later fills cover earlier ones, so their order is part of the design. Measurements come largely
 * from the canvas size, often with a lower limit in pixels that keeps thin lines visible.
 */
#include "InterfaceImages.h"

#include "Canvas.h"
#include "FileSystemPath.h"
#include "StrokeFont.h"

#include "../ResourceFile.h"
#include "../ResourceList.h"

#include "errors/Exception.h"
#include "helpers/Utf8Text.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <map>

namespace Sonvia::UI::Images {
namespace {

// ---- palette -----------------------------------------------------------------

constexpr Colour kInk{222, 226, 230};
// Marks what is pressed, switched on or reached (InkOf, Motion, RoomSize, Intensity), and is one
// end of several gradients.
constexpr Colour kAccent{64, 196, 214};
constexpr Colour kDeep{38, 96, 196};
// Has the value of kWhite, but is used by InkOf alone: changing it alters the hovered pictures and
// leaves the white marks as they are.
constexpr Colour kHover{255, 255, 255};
constexpr Colour kDisabled{96, 100, 104};
// A darker kAccent, for a switch that is on but cannot be used now (shuffle_dp.png,
// repeat_dp.png).
constexpr Colour kDisabledPressed{44, 110, 120};
constexpr Colour kListInk{70, 76, 82};
constexpr Colour kListBlue{40, 120, 200};
constexpr Colour kWarm{236, 160, 48};
constexpr Colour kRed{214, 72, 64};
constexpr Colour kWhite{255, 255, 255};

// The state a button is drawn in. InkOf turns it into a colour; WindowButton and SliderThumb look
// for Pressed themselves and draw the other states alike.
enum class Look { Normal, Pressed, Disabled, Hover, DisabledPressed };

Colour InkOf(Look look)
{
    switch (look) {
    case Look::Pressed: return kAccent;
    case Look::Disabled: return kDisabled;
    case Look::Hover: return kHover;
    case Look::DisabledPressed: return kDisabledPressed;
    // Normal comes here, and so would a new state without a case of its own.
    default: return kInk;
    }
}

Paint Solid(Colour c)
{
    return Paint::Solid(c);
}

// The colour is a copy, so the palette constant passed in keeps its own alpha.
Colour WithAlpha(Colour c, std::uint8_t alpha)
{
    c.a = alpha;
    return c;
}

using Draw = std::function<void(Canvas&)>;

// Size in pixels and the function that paints it. The function gets a canvas of just this size, so
// fixed offsets inside it are tuned to the sizes given in Table.
struct Entry {
    int width;
    int height;
    Draw draw;
};

// Returned as double so that halves survive: a picture 9 pixels wide has its middle at 4.5, where
// integer division would give 4.
double W(const Canvas& c) { return c.Width(); }
double H(const Canvas& c) { return c.Height(); }

// ---- bars ------------------------------------------------------------------------

// A tile of a bar: a vertical gradient with a light top edge and a dark bottom one.
Draw Bar(Colour top, Colour bottom, Colour highlight, Colour shadow)
{
    // Captured by value, here and in the functions below, because the closure is stored in the
    // table and runs long after the parameters are gone. The two edge lines are drawn after the
    // gradient and replace its first and last row: in a bar 28 high, rows 0 and 27.
    return [=](Canvas& c) {
        c.Fill(Rect(0, 0, W(c), H(c)), Paint::Vertical(top, bottom, 0, H(c)));
        c.Fill(Rect(0, 0, W(c), 1), Solid(highlight));
        c.Fill(Rect(0, H(c) - 1, W(c), 1), Solid(shadow));
    };
}

// ---- shapes shared by several pictures ----------------------------------------------

void Triangle(Canvas& c, Point a, Point b, Point d, Colour ink)
{
    // The corners may come in either direction, since Polygon turns them the same way.
    c.Fill(Polygon({a, b, d}), Solid(ink));
}

// An arrow head pointing along (dx, dy) with its tip at `tip`.
void ArrowHead(Canvas& c, Point tip, double dx, double dy, double size, Colour ink)
{
    // The direction may have any length except zero, which would divide by zero here.
    const double length = std::hypot(dx, dy);
    dx /= length;
    dy /= length;
    // The base is 1.2 times as wide as the head is long. With the tip at (20, 6), direction (1, 0)
    // and size 5 the middle of the base is (15, 6) and its corners are (15, 9) and (15, 3).
    const Point back{tip.x - dx * size, tip.y - dy * size};
    Triangle(c, tip, {back.x - dy * size * 0.6, back.y + dx * size * 0.6},
             {back.x + dy * size * 0.6, back.y - dx * size * 0.6}, ink);
}

// Starts at (x, y) and is size high but only 0.65 of size wide. With size 10 the box at the left
// spans 3.5 to 6.5 in height, and the cone opens from there to the full 10 at x + 6.5.
void Speaker(Canvas& c, double x, double y, double size, Colour ink)
{
    c.Fill(Polygon({{x, y + size * 0.35},
                    {x + size * 0.3, y + size * 0.35},
                    {x + size * 0.65, y},
                    {x + size * 0.65, y + size},
                    {x + size * 0.3, y + size * 0.65},
                    {x, y + size * 0.65}}),
           Solid(ink));
}

// Head, stem and flag are separate fills that overlap a little: the head reaches to 0.5 of size
// and the stem starts at 0.45. This leaves no gap, and with the opaque inks used here the overlap
// does not show.
void MusicNote(Canvas& c, double x, double y, double size, Colour ink)
{
    const double stem = size * 0.09;
    c.Fill(Ellipse(x + size * 0.3, y + size * 0.8, size * 0.2, size * 0.15), Solid(ink));
    c.Fill(Rect(x + size * 0.45, y + size * 0.1, stem, size * 0.7), Solid(ink));
    c.Fill(Polygon({{x + size * 0.45, y + size * 0.1},
                    {x + size * 0.85, y + size * 0.25},
                    {x + size * 0.85, y + size * 0.42},
                    {x + size * 0.45, y + size * 0.28}}),
           Solid(ink));
}

// The lower limits keep a small glass readable. At size 9, as in the search field, the radius is
// 2.52, the ring 1.2 thick instead of 0.9 and the handle 1.5 instead of 1.17.
void Magnifier(Canvas& c, double x, double y, double size, Colour ink)
{
    const double r = size * 0.28;
    c.Fill(Ring(x + r + size * 0.05, y + r + size * 0.05, r, r - std::max(1.2, size * 0.1)), Solid(ink));
    c.Fill(Stroke({{x + size * 0.55, y + size * 0.55}, {x + size * 0.92, y + size * 0.92}}, std::max(1.5, size * 0.13)),
           Solid(ink));
}

void Globe(Canvas& c, double cx, double cy, double r, Colour ink)
{
    const double line = std::max(1.2, r * 0.12);
    c.Fill(Ring(cx, cy, r, r - line), Solid(ink));
    // The meridian is an ellipse with a smaller one cut out. With r = 15 the line is 1.8 thick,
    // and the half widths are 6.75 outside and 4.95 inside.
    c.Fill(Shape{Ellipse(cx, cy, r * 0.45, r - line / 2), Reversed(Ellipse(cx, cy, r * 0.45 - line, r - line * 1.5))},
           Solid(ink));
    c.Fill(Rect(cx - r, cy - line / 2, r * 2, line), Solid(ink));
}

// An Echoverse: a sphere with an orbit ring.
void Sphere(Canvas& c, double cx, double cy, double r, Colour ink, Colour ring)
{
    // The gradient spans the full radius while the ball fills only 0.62 of it, so the ball shows
    // the part from about 0.19 to 0.81 and neither pure end colour.
    c.Fill(Ellipse(cx, cy, r * 0.62, r * 0.62), Paint::Vertical(kWhite, ink, cy - r, cy + r));
    // Drawn after the ball, so the ring passes in front of it on both sides.
    c.Fill(Shape{Ellipse(cx, cy, r, r * 0.34), Reversed(Ellipse(cx, cy, r - std::max(1.0, r * 0.14), r * 0.22))},
           Solid(ring));
}

// Four points make a tooth, 11.25 degrees apart: two on the outer radius for its top, then two at
// 0.74 of it for the gap. The hole in the middle works because Polygon and Ellipse run the same
// way before one is reversed.
void Gear(Canvas& c, double cx, double cy, double r, Colour ink)
{
    Contour outline;
    const int teeth = 8;
    for (int i = 0; i < teeth * 4; ++i) {
        const double angle = 2 * M_PI * i / (teeth * 4);
        const double radius = (i % 4 == 0 || i % 4 == 1) ? r : r * 0.74;
        outline.push_back({cx + radius * std::cos(angle), cy + radius * std::sin(angle)});
    }
    c.Fill(Shape{Polygon(outline), Reversed(Ellipse(cx, cy, r * 0.3, r * 0.3))}, Solid(ink));
}

void Padlock(Canvas& c, double x, double y, double size, Colour ink)
{
    c.Fill(RoundedRect(x, y + size * 0.45, size, size * 0.55, size * 0.1), Solid(ink));
    // With y pointing down, the angles from pi to 2 pi run over the top. The centre lies on the
    // upper edge of the body, so both feet of the shackle end in it.
    c.Fill(Arc(x + size / 2, y + size * 0.45, size * 0.3, M_PI, 2 * M_PI, size * 0.14), Solid(ink));
}

void ListLines(Canvas& c, double x, double y, double width, double height, Colour ink)
{
    // The gaps are measured so that the first line starts at y and the third ends at y + height.
    // With a height of 12 the lines are 1.68 thick and start at 0, 5.16 and 10.32.
    const double line = std::max(1.5, height * 0.14);
    for (int i = 0; i < 3; ++i)
        c.Fill(Rect(x, y + i * (height - line) / 2, width, line), Solid(ink));
}

void Plus(Canvas& c, double cx, double cy, double size, double weight, Colour ink)
{
    // Both bars go into one shape, so the square where they cross is painted once, even with a
    // translucent ink.
    c.Fill(Shape{Rect(cx - size / 2, cy - weight / 2, size, weight), Rect(cx - weight / 2, cy - size / 2, weight, size)},
           Solid(ink));
}

void Cross(Canvas& c, double cx, double cy, double size, double weight, Colour ink)
{
    // The round caps of Stroke reach half the weight past size at each end, so the mark is
    // somewhat larger than size.
    const double h = size / 2;
    Shape shape = Stroke({{cx - h, cy - h}, {cx + h, cy + h}}, weight);
    const Shape other = Stroke({{cx + h, cy - h}, {cx - h, cy + h}}, weight);
    shape.insert(shape.end(), other.begin(), other.end());
    c.Fill(shape, Solid(ink));
}

void Text(Canvas& c, const std::string& text, double cx, double y, double height, double weight, const Paint& paint)
{
    // Measured with the same height and weight that draw the text; other values here would move it
    // off its centre.
    const double width = StrokeFont::Width(text, height, weight);
    c.Fill(StrokeFont::Text(text, cx - width / 2, y, height, weight), paint);
}

// ---- pictures -------------------------------------------------------------------------

Draw Logo()
{
    return [](Canvas& c) {
        // Everything follows the width, so the canvas has to be square. DrawAppIcon uses this for
        // sizes that are not in the table.
        const double s = W(c);
        c.Fill(RoundedRect(0, 0, s, s, s * 0.22), Paint::Vertical(kAccent, kDeep, 0, s));
        // The source sits left of the middle to leave room for the arcs. The larger one has the
        // radius 0.44 s, and with half its stroke it ends near 0.84 s, still inside the tile.
        const double cx = s * 0.36;
        const double cy = s * 0.5;
        c.Fill(Ellipse(cx, cy, s * 0.1, s * 0.1), Solid(kWhite));
        for (int i = 1; i <= 2; ++i)
            c.Fill(Arc(cx, cy, s * (0.1 + 0.17 * i), -0.9, 0.9, std::max(1.2, s * 0.075)), Solid(kWhite));
    };
}

// A round window button: a disc with a mark.
Draw WindowButton(char mark, Look look)
{
    // Any mark other than 'x' and '-' gives a plus.
    return [=](Canvas& c) {
        const double r = std::min(W(c), H(c)) / 2;
        // Only Pressed changes the disc: red for the closing mark, the accent for the others.
        const Colour disc = look == Look::Pressed ? (mark == 'x' ? kRed : kAccent) : Colour{88, 92, 96};
        // Half a pixel smaller than the canvas allows, so that the smoothed edge is not cut off.
        c.Fill(Ellipse(W(c) / 2, H(c) / 2, r - 0.5, r - 0.5), Solid(disc));
        const double w = std::max(1.3, r * 0.28);
        if (mark == 'x')
            Cross(c, W(c) / 2, H(c) / 2, r, w, kWhite);
        else if (mark == '-')
            c.Fill(Rect(W(c) / 2 - r / 2, H(c) / 2 - w / 2, r, w), Solid(kWhite));
        else
            Plus(c, W(c) / 2, H(c) / 2, r, w, kWhite);
    };
}

// A small square window button of the status bar.
Draw MiniButton(char mark, Look look)
{
    return [=](Canvas& c) {
        const Colour ink = InkOf(look);
        // A frame 1.2 thick: the reversed rectangle starts 1.2 further in and is 2.4 smaller each
        // way. In a picture of 12 pixels the hole measures 9.6.
        c.Fill(Shape{Rect(0, 0, W(c), H(c)), Reversed(Rect(1.2, 1.2, W(c) - 2.4, H(c) - 2.4))}, Solid(ink));
        if (mark == '-')
            c.Fill(Rect(3, H(c) / 2 - 0.75, W(c) - 6, 1.5), Solid(ink));
        else
            Plus(c, W(c) / 2, H(c) / 2, W(c) - 6, 1.5, ink);
    };
}

Draw Wordmark()
{
    return [](Canvas& c) {
        // The text is 4 pixels lower than the canvas and starts at 2, but its gradient spans the
        // whole canvas, so the letters miss the outermost tones at both ends.
        Text(c, "SONVIA", W(c) / 2, 2, H(c) - 4, 2.2, Paint::Vertical(kWhite, kAccent, 0, H(c)));
    };
}

// The about and splash pictures: the name, and a line saying what they are.
Draw Poster(bool splash)
{
    // Ring i gets the alpha 70 - 9 i, falling from 61 to 16 as the rings grow. An eighth ring
    // would come to -2, which the byte cannot hold, so adding rings means changing the step too.
    return [=](Canvas& c) {
        const double w = W(c);
        const double h = H(c);
        // The background is opaque and covers the canvas, so it has to come before the rest.
        c.Fill(Rect(0, 0, w, h), Paint::Vertical({22, 28, 36}, {4, 6, 10}, 0, h));
        // Rings spreading from a source, as a sound does.
        for (int i = 1; i <= 6; ++i)
            c.Fill(Ring(w * 0.5, h * 0.36, h * 0.07 * i + 6, h * 0.07 * i + 4), Solid(WithAlpha(kAccent, 70 - i * 9)));
        c.Fill(Ellipse(w * 0.5, h * 0.36, 7, 7), Solid(kAccent));
        // The gradient runs over the height of the letters themselves: they start at 0.52 h and
        // are 0.17 h high, which gives the end at 0.69 h. If one of these changes, the others have
        // to follow.
        Text(c, "SONVIA", w / 2, h * 0.52, h * 0.17, h * 0.026, Paint::Vertical(kWhite, kAccent, h * 0.52, h * 0.69));
        Text(c, splash ? "STARTING" : "MUSIC PLAYER", w / 2, h * 0.74, 12, 1.6, Solid({170, 178, 186}));
        Text(c, "PLACEHOLDER ARTWORK MADE FOR THIS PROJECT", w / 2, h - 22, 9, 1.3, Solid({120, 128, 136}));
    };
}

// A picture button of the transport: a ring with a mark.
Draw Transport(char mark, Look look)
{
    // One function for buttons of several sizes, since the mark is scaled from the radius: 34
    // pixels give r = 16, 26 give 12 and 24 give 11.
    return [=](Canvas& c) {
        const Colour ink = InkOf(look);
        const double w = W(c);
        const double h = H(c);
        const double r = std::min(w, h) / 2 - 1;
        const double cx = w / 2;
        const double cy = h / 2;
        // Only play and pause have the ring; the other marks stand alone.
        if (mark == 'P' || mark == 'H') {
            c.Fill(Ring(cx, cy, r, r - std::max(1.5, r * 0.1)), Solid(ink));
        }
        const double s = r * 0.9;
        switch (mark) {
        case 'P':  // play
            // Placed by weight rather than by width: the corners at -0.32, -0.32 and 0.55 average
            // -0.03, so the triangle looks centred in the ring.
            Triangle(c, {cx - s * 0.32, cy - s * 0.5}, {cx + s * 0.55, cy}, {cx - s * 0.32, cy + s * 0.5}, ink);
            break;
        case 'H':  // pause
            c.Fill(Shape{RoundedRect(cx - s * 0.42, cy - s * 0.48, s * 0.3, s * 0.96, 1.5),
                         RoundedRect(cx + s * 0.12, cy - s * 0.48, s * 0.3, s * 0.96, 1.5)},
                   Solid(ink));
            break;
        case 'N':  // next
            // The tip ends at 0.3 s and the bar starts at 0.35 s, which leaves a narrow gap
            // between them; in a picture of 26 pixels it is about half a pixel.
            Triangle(c, {cx - s * 0.6, cy - s * 0.55}, {cx + s * 0.3, cy}, {cx - s * 0.6, cy + s * 0.55}, ink);
            c.Fill(Rect(cx + s * 0.35, cy - s * 0.55, s * 0.22, s * 1.1), Solid(ink));
            break;
        case 'V':  // previous
            // The mirror image of next: the bar's left edge is -0.57 s, because its width of 0.22
            // s has to end at -0.35 s.
            Triangle(c, {cx + s * 0.6, cy - s * 0.55}, {cx - s * 0.3, cy}, {cx + s * 0.6, cy + s * 0.55}, ink);
            c.Fill(Rect(cx - s * 0.57, cy - s * 0.55, s * 0.22, s * 1.1), Solid(ink));
            break;
        case 'S':  // stop
            c.Fill(RoundedRect(cx - s * 0.5, cy - s * 0.5, s, s, 2), Solid(ink));
            break;
        // An unknown mark paints nothing, and the picture stays transparent.
        default:
            break;
        }
    };
}

Draw Shuffle(Look look)
{
    return [=](Canvas& c) {
        const Colour ink = InkOf(look);
        const double w = W(c);
        const double h = H(c);
        const double t = std::max(1.6, h * 0.1);
        const double top = h * 0.3;
        const double bottom = h * 0.7;
        // The two crossing lines become one shape, so the crossing is painted once. They stop at w
        // - 5, short of the arrow heads' tips.
        Shape lines = Stroke({{2, top}, {w * 0.35, top}, {w * 0.62, bottom}, {w - 5, bottom}}, t);
        const Shape other = Stroke({{2, bottom}, {w * 0.35, bottom}, {w * 0.62, top}, {w - 5, top}}, t);
        lines.insert(lines.end(), other.begin(), other.end());
        c.Fill(lines, Solid(ink));
        // In the 26 x 20 picture the tip is at 25 and the base at 20. The line ends at 21, or 22
        // with its round cap, so its end is hidden in the head.
        ArrowHead(c, {w - 1, top}, 1, 0, h * 0.25, ink);
        ArrowHead(c, {w - 1, bottom}, 1, 0, h * 0.25, ink);
    };
}

Draw Repeat(Look look)
{
    return [=](Canvas& c) {
        const Colour ink = InkOf(look);
        const double w = W(c);
        const double h = H(c);
        const double t = std::max(1.6, h * 0.1);
        // The left half of the loop, from the top edge round to the bottom one. Both halves
        // contain the point (0.45 w, 0.75 h), so they join there without a gap.
        c.Fill(Stroke({{w * 0.55, h * 0.25}, {w * 0.2, h * 0.25}, {w * 0.1, h * 0.38}, {w * 0.1, h * 0.62},
                       {w * 0.2, h * 0.75}, {w * 0.45, h * 0.75}},
                      t),
               Solid(ink));
        c.Fill(Stroke({{w * 0.45, h * 0.75}, {w * 0.8, h * 0.75}, {w * 0.9, h * 0.62}, {w * 0.9, h * 0.38},
                       {w * 0.8, h * 0.25}, {w * 0.62, h * 0.25}},
                      t),
               Solid(ink));
        // Closes the opening between the halves on the top edge. At 26 x 20 the left half ends at
        // 14.3 and the right one at 16.1, while the head reaches from 13.2 to 18.2.
        ArrowHead(c, {w * 0.7, h * 0.25}, 1, 0, h * 0.25, ink);
    };
}

// The groove a slider's thumb runs along.
Draw SliderLine()
{
    return [](Canvas& c) {
        const double h = H(c);
        // A lighter groove with a darker one inside it, one pixel smaller on each side. Each
        // radius is half the thickness, which makes the ends fully round.
        c.Fill(RoundedRect(0, h / 2 - 2.5, W(c), 5, 2.5), Solid({60, 64, 68}));
        c.Fill(RoundedRect(1, h / 2 - 1.5, W(c) - 2, 3, 1.5), Solid({24, 26, 28}));
    };
}

Draw SliderThumb(Look look)
{
    return [=](Canvas& c) {
        // Only Pressed has colours of its own; the other states share the light thumb.
        const Colour top = look == Look::Pressed ? kAccent : Colour{244, 246, 248};
        const Colour bottom = look == Look::Pressed ? kDeep : Colour{168, 174, 180};
        c.Fill(RoundedRect(0.5, 0.5, W(c) - 1, H(c) - 1, 3), Paint::Vertical(top, bottom, 0, H(c)));
        // At a width of 10 this line lies from 4.5 to 5.5 and covers half of two pixels, so it
        // appears as a soft line two pixels wide.
        c.Fill(Rect(W(c) / 2 - 0.5, 3, 1, H(c) - 6), Solid(WithAlpha({0, 0, 0}, 90)));
    };
}

// Speaker with `waves` sound arcs (0 to 3).
Draw Volume(int waves)
{
    // Three waves are as many as fit. At 22 x 20 the arcs are centred at x = 8.4 with radii 5.6,
    // 8.8 and 12, and the largest ends at about 21.2; a fourth would run off the right edge.
    return [=](Canvas& c) {
        const double h = H(c);
        Speaker(c, 1, h * 0.2, h * 0.6, kInk);
        for (int i = 0; i < waves; ++i)
            c.Fill(Arc(h * 0.42, h / 2, h * (0.28 + 0.16 * i), -0.8, 0.8, 1.5), Solid(kInk));
    };
}

// Room size: 1 to 3 nested squares.
Draw RoomSize(int level)
{
    return [=](Canvas& c) {
        const double h = H(c);
        const double cx = W(c) / 2;
        for (int i = 0; i < level; ++i) {
            // The sides are 0.34, 0.6 and 0.86 of the height, so the largest square still fits:
            // 8.2, 14.4 and 20.6 pixels at a height of 24.
            const double s = h * (0.34 + 0.26 * i);
            // The outermost square shows the level; the ones inside it stay plain.
            const Colour ink = i == level - 1 ? kAccent : kInk;
            c.Fill(Shape{Rect(cx - s / 2, h / 2 - s / 2, s, s), Reversed(Rect(cx - s / 2 + 1.5, h / 2 - s / 2 + 1.5, s - 3, s - 3))},
                   Solid(ink));
        }
    };
}

// Intensity: 1 to 3 rising bars.
Draw Intensity(int level)
{
    // All three bars are drawn at each level, and those above it are grey, so the pictures keep
    // the same outline.
    return [=](Canvas& c) {
        const double h = H(c);
        const double w = W(c);
        for (int i = 0; i < 3; ++i) {
            const double bar = h * (0.35 + 0.25 * i);
            const Colour ink = i < level ? kAccent : Colour{70, 74, 78};
            c.Fill(RoundedRect(w / 2 - 9 + i * 7, h - 2 - bar, 5, bar, 1), Solid(ink));
        }
    };
}

Draw Mixer(Look look)
{
    return [=](Canvas& c) {
        const Colour ink = InkOf(look);
        const double w = W(c);
        const double h = H(c);
        // Heights of the knobs as parts of the picture, one for each of the three rails drawn
        // below; a further rail needs a further value.
        const double knobs[] = {0.35, 0.65, 0.5};
        for (int i = 0; i < 3; ++i) {
            const double x = w * (0.25 + 0.25 * i);
            c.Fill(Rect(x - 0.75, h * 0.12, 1.5, h * 0.76), Solid(ink));
            c.Fill(RoundedRect(x - 3, h * knobs[i] - 2, 6, 4, 1), Solid(ink));
        }
    };
}

Draw SaveMark(Look look)
{
    return [=](Canvas& c) {
        const Colour ink = InkOf(look);
        const double w = W(c);
        const double h = H(c);
        // The shaft ends at 0.6 h inside the arrow head, whose tip is at 0.7 h and whose base is
        // at 0.42 h, so that no gap shows.
        c.Fill(Stroke({{w * 0.5, h * 0.12}, {w * 0.5, h * 0.6}}, 2), Solid(ink));
        ArrowHead(c, {w * 0.5, h * 0.7}, 0, 1, h * 0.28, ink);
        // The tray is an open line, so its top stays free for the arrow.
        c.Fill(Stroke({{w * 0.15, h * 0.62}, {w * 0.15, h * 0.85}, {w * 0.85, h * 0.85}, {w * 0.85, h * 0.62}}, 2),
               Solid(ink));
    };
}

Draw CircleMark(char mark, Look look)
{
    // A mark other than 'x' leaves the bare ring.
    return [=](Canvas& c) {
        const Colour ink = InkOf(look);
        const double r = std::min(W(c), H(c)) / 2 - 1;
        c.Fill(Ring(W(c) / 2, H(c) / 2, r, r - 1.8), Solid(ink));
        if (mark == 'x')
            Cross(c, W(c) / 2, H(c) / 2, r * 0.8, 2, ink);
    };
}

Draw Pairing(Look look, Colour base)
{
    return [=](Canvas& c) {
        // The caller's colour counts only in the normal state; the other states use the shared
        // inks, so that they look alike across the pictures.
        const Colour ink = look == Look::Normal ? base : InkOf(look);
        const double h = H(c);
        const double w = W(c);
        const double r = h * 0.24;
        const double t = std::max(1.4, h * 0.09);
        // On a square canvas the centres are as far apart as a radius is long (0.24 of the side),
        // so each ring passes through the middle of the other.
        c.Fill(Ring(w * 0.38, h / 2, r, r - t), Solid(ink));
        c.Fill(Ring(w * 0.62, h / 2, r, r - t), Solid(ink));
    };
}

Draw BrokenPairing()
{
    return [](Canvas& c) {
        // Pairing returns a closure; the second pair of brackets runs it at once on this canvas.
        // The cross comes after it and so lies on top.
        Pairing(Look::Normal, kListInk)(c);
        Cross(c, W(c) * 0.78, H(c) * 0.25, H(c) * 0.3, 1.6, kRed);
    };
}

Draw Star(Colour ink)
{
    return [=](Canvas& c) {
        const double cx = W(c) / 2;
        // Half a pixel lower, because the lower points of a star reach only 0.81 of its radius. At
        // 16 pixels it spans 1 to about 14.6, with nearly equal margins.
        const double cy = H(c) / 2 + 0.5;
        const double r = std::min(W(c), H(c)) / 2 - 0.5;
        Contour star;
        for (int i = 0; i < 10; ++i) {
            // Starts straight up and moves 36 degrees per point, changing between the outer radius
            // and 0.45 of it, which gives five tips.
            const double angle = -M_PI / 2 + M_PI * i / 5;
            const double radius = i % 2 == 0 ? r : r * 0.45;
            star.push_back({cx + radius * std::cos(angle), cy + radius * std::sin(angle)});
        }
        c.Fill(Polygon(star), Solid(ink));
    };
}

Draw GlobeIcon(Look look)
{
    return [=](Canvas& c) {
        Globe(c, W(c) / 2, H(c) / 2, std::min(W(c), H(c)) / 2 - 1, InkOf(look));
    };
}

Draw LibraryIcon(Look look)
{
    return [=](Canvas& c) {
        const Colour ink = InkOf(look);
        const double s = std::min(W(c), H(c));
        // A frame 1.8 thick: the inner outline starts 1.8 further in and is 3.6 smaller than the
        // outer one.
        c.Fill(Shape{RoundedRect(1, 1, s - 2, s - 2, s * 0.15), Reversed(RoundedRect(2.8, 2.8, s - 5.6, s - 5.6, s * 0.1))},
               Solid(ink));
        MusicNote(c, s * 0.18, s * 0.16, s * 0.66, ink);
    };
}

Draw PlayingMark(Colour ink)
{
    return [=](Canvas& c) {
        const double h = H(c);
        // Starting at 0.22 h with a size of 0.56 h puts the middle of the speaker at 0.5 h, the
        // line on which both arcs are centred.
        Speaker(c, 1, h * 0.22, h * 0.56, ink);
        c.Fill(Arc(h * 0.38, h / 2, h * 0.3, -0.8, 0.8, 1.4), Solid(ink));
        c.Fill(Arc(h * 0.38, h / 2, h * 0.48, -0.8, 0.8, 1.4), Solid(ink));
    };
}

Draw Waves(Colour ink)
{
    return [=](Canvas& c) {
        const double h = H(c);
        const double w = W(c);
        c.Fill(Ellipse(w / 2, h * 0.62, 1.8, 1.8), Solid(ink));
        // Negative angles lie above the centre, as y points down. From -0.85 pi to -0.15 pi the
        // arc spans 126 degrees, evenly to both sides of straight up.
        c.Fill(Arc(w / 2, h * 0.62, h * 0.26, -M_PI * 0.85, -M_PI * 0.15, 1.4), Solid(ink));
        c.Fill(Arc(w / 2, h * 0.62, h * 0.45, -M_PI * 0.85, -M_PI * 0.15, 1.4), Solid(ink));
        c.Fill(Rect(w / 2 - 0.7, h * 0.62, 1.4, h * 0.34), Solid(ink));
    };
}

Draw ListWithMark(char mark, Look look, Colour base)
{
    // The list fills the left half and the mark the right. A mark other than '+', '-' or '>'
    // leaves the list alone.
    return [=](Canvas& c) {
        const Colour ink = look == Look::Normal ? base : InkOf(look);
        const double w = W(c);
        const double h = H(c);
        ListLines(c, 1, h * 0.2, w * 0.5, h * 0.6, ink);
        if (mark == '+')
            Plus(c, w * 0.76, h * 0.5, w * 0.4, 2, ink);
        else if (mark == '-')
            c.Fill(Rect(w * 0.58, h * 0.5 - 1, w * 0.38, 2), Solid(ink));
        else if (mark == '>') {
            c.Fill(Stroke({{w * 0.62, h * 0.7}, {w * 0.85, h * 0.35}}, 1.8), Solid(ink));
            // The direction need not have the length 1, as ArrowHead scales it. At 20 x 20 the
            // shaft ends at (17, 7), between the base at about (15.7, 9.3) and the tip at (18.4,
            // 4.4), so the two join.
            ArrowHead(c, {w * 0.92, h * 0.22}, 0.55, -1, h * 0.28, ink);
        }
    };
}

Draw NotePlus(Colour ink)
{
    return [=](Canvas& c) {
        const double s = std::min(W(c), H(c));
        MusicNote(c, 0, s * 0.1, s * 0.75, ink);
        // The plus sits in the lower right corner, from 0.58 to 0.98 of the side across and from
        // 0.54 to 0.94 down, beside the note's head.
        Plus(c, s * 0.78, s * 0.74, s * 0.4, std::max(1.5, s * 0.1), ink);
    };
}

Draw Chevron(char direction, Colour ink)
{
    return [=](Canvas& c) {
        const double w = W(c);
        const double h = H(c);
        const double t = std::max(1.5, h * 0.1);
        std::vector<Point> points;
        switch (direction) {
        case '<': points = {{w * 0.6, h * 0.25}, {w * 0.35, h * 0.5}, {w * 0.6, h * 0.75}}; break;
        case '>': points = {{w * 0.4, h * 0.25}, {w * 0.65, h * 0.5}, {w * 0.4, h * 0.75}}; break;
        case '^': points = {{w * 0.25, h * 0.6}, {w * 0.5, h * 0.35}, {w * 0.75, h * 0.6}}; break;
        // Points down for 'v' and for any character that is not listed above.
        default: points = {{w * 0.25, h * 0.4}, {w * 0.5, h * 0.65}, {w * 0.75, h * 0.4}}; break;
        }
        c.Fill(Stroke(points, t), Solid(ink));
    };
}

// A solid triangle pointing right ('>'), down ('v') or up ('^').
Draw Pointer(char direction, Colour ink)
{
    // A character other than '>' and 'v' points up. The corners are plain fractions of both sides,
    // so the same code serves the square pictures and the flat sort marks of 9 x 6.
    return [=](Canvas& c) {
        const double w = W(c);
        const double h = H(c);
        if (direction == '>')
            Triangle(c, {w * 0.25, h * 0.15}, {w * 0.8, h * 0.5}, {w * 0.25, h * 0.85}, ink);
        else if (direction == 'v')
            Triangle(c, {w * 0.1, h * 0.2}, {w * 0.9, h * 0.2}, {w * 0.5, h * 0.85}, ink);
        else
            Triangle(c, {w * 0.1, h * 0.8}, {w * 0.9, h * 0.8}, {w * 0.5, h * 0.15}, ink);
    };
}

Draw Warning()
{
    return [](Canvas& c) {
        const double w = W(c);
        const double h = H(c);
        c.Fill(Polygon({{w / 2, 0.5}, {w - 0.5, h - 1}, {0.5, h - 1}}), Solid(kWarm));
        // The mark is laid over the finished triangle. At 16 pixels the bar ends at 10.9 and the
        // dot begins at 11.7, which keeps them apart.
        c.Fill(RoundedRect(w / 2 - 1, h * 0.3, 2, h * 0.38, 1), Solid({40, 30, 10}));
        c.Fill(Ellipse(w / 2, h * 0.8, 1.1, 1.1), Solid({40, 30, 10}));
    };
}

Draw Thumbnail()
{
    return [](Canvas& c) {
        c.Fill(RoundedRect(0.5, 0.5, W(c) - 1, H(c) - 1, 6), Paint::Vertical({58, 64, 72}, {24, 28, 32}, 0, H(c)));
        // The inner outline is one pixel further in and its radius one pixel smaller (5 instead of
        // 6), so the border is equally thick round the corners.
        c.Fill(Shape{RoundedRect(0.5, 0.5, W(c) - 1, H(c) - 1, 6), Reversed(RoundedRect(1.5, 1.5, W(c) - 3, H(c) - 3, 5))},
               Solid({90, 98, 106}));
    };
}

Draw TrashCan(Colour ink)
{
    return [=](Canvas& c) {
        const double w = W(c);
        const double h = H(c);
        c.Fill(Rect(w * 0.15, h * 0.18, w * 0.7, 1.6), Solid(ink));
        c.Fill(Rect(w * 0.38, h * 0.08, w * 0.24, 1.6), Solid(ink));
        // The can is hollow: the reversed outline lies wholly inside the outer one. Any part of it
        // moved outside would be painted instead of cut out.
        c.Fill(Shape{Polygon({{w * 0.22, h * 0.3}, {w * 0.78, h * 0.3}, {w * 0.72, h * 0.92}, {w * 0.28, h * 0.92}}),
                     Reversed(Polygon({{w * 0.32, h * 0.38}, {w * 0.68, h * 0.38}, {w * 0.64, h * 0.84}, {w * 0.36, h * 0.84}}))},
               Solid(ink));
    };
}

Draw Person(Colour ink)
{
    return [=](Canvas& c) {
        const double w = W(c);
        const double h = H(c);
        c.Fill(Ellipse(w / 2, h * 0.3, w * 0.2, h * 0.2), Solid(ink));
        c.Fill(Polygon({{w * 0.12, h * 0.95}, {w * 0.2, h * 0.62}, {w * 0.8, h * 0.62}, {w * 0.88, h * 0.95}}), Solid(ink));
    };
}

Draw Envelope(Colour ink)
{
    return [=](Canvas& c) {
        const double w = W(c);
        const double h = H(c);
        // The frame is 1.4 thick on each side, so the hole is 2.8 smaller in both directions. The
        // flap is then drawn over it as an open line.
        c.Fill(Shape{Rect(1, h * 0.22, w - 2, h * 0.58), Reversed(Rect(2.4, h * 0.22 + 1.4, w - 4.8, h * 0.58 - 2.8))},
               Solid(ink));
        c.Fill(Stroke({{1.5, h * 0.25}, {w / 2, h * 0.55}, {w - 1.5, h * 0.25}}, 1.3), Solid(ink));
    };
}

Draw UpArrow(Colour ink)
{
    return [=](Canvas& c) {
        const double w = W(c);
        const double h = H(c);
        // The shaft starts at 0.35 h, under the arrow head, whose base lies at 0.5 + 0.45 h; at 12
        // pixels these are 4.2 and 5.9.
        c.Fill(Rect(w / 2 - 1, h * 0.35, 2, h * 0.6), Solid(ink));
        ArrowHead(c, {w / 2, 0.5}, 0, -1, h * 0.45, ink);
    };
}

Draw Motion(Look look, bool on, bool locked)
{
    return [=](Canvas& c) {
        // When on is set the accent is used whatever the look is.
        const Colour ink = on ? kAccent : InkOf(look);
        const double w = W(c);
        const double h = H(c);
        c.Fill(Arc(w / 2, h / 2, h * 0.34, -M_PI * 0.2, M_PI * 1.45, 2), Solid(ink));
        // The tip uses the centre, radius and start angle of the arc above, moved by a pixel, so
        // these values have to change together. The head lies back into the opening of the arc and
        // points along it.
        ArrowHead(c, {w / 2 + h * 0.34 * std::cos(-M_PI * 0.2) + 1, h / 2 + h * 0.34 * std::sin(-M_PI * 0.2) - 1}, 0.4, 1,
                  h * 0.26, ink);
        c.Fill(Ellipse(w / 2, h / 2, h * 0.1, h * 0.1), Solid(ink));
        // The padlock keeps the normal ink, so it stands out from the greyed picture behind it.
        if (locked)
            Padlock(c, w * 0.62, h * 0.56, w * 0.34, kInk);
    };
}

Draw Eye(Look look, bool locked)
{
    return [=](Canvas& c) {
        const Colour ink = InkOf(look);
        const double w = W(c);
        const double h = H(c);
        // The rim is 1.8 thick along both axes: at 24 pixels the half axes are 10.1 and 5.8
        // outside, 8.3 and 4.0 inside. The pupil's radius of 3.1 leaves a gap to the rim.
        c.Fill(Shape{Ellipse(w / 2, h / 2, w * 0.42, h * 0.24), Reversed(Ellipse(w / 2, h / 2, w * 0.42 - 1.8, h * 0.24 - 1.8))},
               Solid(ink));
        c.Fill(Ellipse(w / 2, h / 2, h * 0.13, h * 0.13), Solid(ink));
        if (locked)
            Padlock(c, w * 0.62, h * 0.56, w * 0.34, kInk);
    };
}

// An end of the search field: its white rounded cap, with or without the
// clear mark.
Draw SearchEnd(bool left, bool clear)
{
    return [=](Canvas& c) {
        const double w = W(c);
        const double h = H(c);
        const double r = h / 2;
        // Made longer than the canvas by one radius on the inner side, so that the rounding there
        // falls outside and is clipped. The left end, 16 x 22, has r = 11: its shape runs from 0
        // to 27, and the canvas shows only the rounded outer side and a straight cut.
        c.Fill(RoundedRect(left ? 0 : -r, 0, w + r, h, r), Solid(kWhite));
        if (left)
            Magnifier(c, 2, h / 2 - 4.5, 9, {120, 124, 128});
        if (clear) {
            // The disc lies one pixel left of the middle: in the 12 pixel wide end its centre is
            // at 5, and it spans 0.5 to 9.5.
            c.Fill(Ellipse(w / 2 - 1, h / 2, 4.5, 4.5), Solid({150, 154, 158}));
            Cross(c, w / 2 - 1, h / 2, 4, 1.3, kWhite);
        }
    };
}

Draw Grip()
{
    return [](Canvas& c) {
        // Each line runs from the right edge down to the bottom edge and gets shorter towards the
        // corner. With s = 12 the first goes from (11, 2) to (2, 11), the third from (11, 8) to
        // (8, 11).
        const double s = W(c);
        for (int i = 1; i <= 3; ++i)
            c.Fill(Stroke({{s - 1, s * (0.25 * i) - 1}, {s * (0.25 * i) - 1, s - 1}}, 1.1), Solid({140, 144, 148}));
    };
}

Draw SearchIcon(bool sphere)
{
    return [=](Canvas& c) {
        const double s = W(c);
        if (sphere)
            Sphere(c, s * 0.36, s * 0.36, s * 0.34, kListBlue, kListInk);
        else
            MusicNote(c, 0, 0, s * 0.7, kListInk);
        // Drawn last, so the glass covers the lower right part of the symbol it searches for.
        Magnifier(c, s * 0.42, s * 0.42, s * 0.58, kListBlue);
    };
}

Draw GearIcon(Look look)
{
    return [=](Canvas& c) { Gear(c, W(c) / 2, H(c) / 2, std::min(W(c), H(c)) / 2 - 1, InkOf(look)); };
}

Draw FolderPlus()
{
    return [](Canvas& c) {
        const double s = W(c);
        // The step between 0.4 s and 0.48 s on the upper edge forms the folder's tab; the rest is
        // a plain rectangle in one outline.
        c.Fill(Polygon({{2, s * 0.2}, {s * 0.4, s * 0.2}, {s * 0.48, s * 0.3}, {s - 2, s * 0.3}, {s - 2, s * 0.85}, {2, s * 0.85}}),
               Paint::Vertical({250, 204, 96}, {214, 150, 40}, 0, s));
        Plus(c, s * 0.5, s * 0.58, s * 0.36, s * 0.09, kWhite);
    };
}

Draw Plug()
{
    return [](Canvas& c) {
        const double s = W(c);
        // The body overlaps its neighbours by 0.02 s: the pins end at 0.32 s and it starts at 0.3
        // s, it ends at 0.66 s and the cord starts at 0.64 s. Moving one part can open a gap.
        c.Fill(RoundedRect(s * 0.25, s * 0.3, s * 0.5, s * 0.36, s * 0.08), Paint::Vertical(kAccent, kDeep, 0, s));
        c.Fill(Shape{Rect(s * 0.34, s * 0.1, s * 0.07, s * 0.22), Rect(s * 0.59, s * 0.1, s * 0.07, s * 0.22)}, Solid(kListInk));
        c.Fill(Rect(s * 0.46, s * 0.64, s * 0.08, s * 0.28), Solid(kListInk));
    };
}

Draw Organize(bool open, Look look)
{
    return [=](Canvas& c) {
        const Colour ink = InkOf(look);
        const double w = W(c);
        const double h = H(c);
        c.Fill(Shape{Rect(2, 3, w - 4, h - 6), Reversed(Rect(3.6, 4.6, w - 7.2, h - 9.2))}, Solid(ink));
        c.Fill(Rect(w * 0.38, 3, 1.6, h - 6), Solid(ink));
        // The triangle points right, away from the divider, when open is set, and left towards it
        // otherwise.
        if (open)
            Triangle(c, {w * 0.55, h * 0.35}, {w * 0.8, h * 0.5}, {w * 0.55, h * 0.65}, ink);
        else
            Triangle(c, {w * 0.8, h * 0.35}, {w * 0.55, h * 0.5}, {w * 0.8, h * 0.65}, ink);
    };
}

Draw RoundArrow(int direction, Look look)
{
    return [=](Canvas& c) {
        const Colour ink = InkOf(look);
        const double w = W(c);
        const double h = H(c);
        const double r = std::min(w, h) / 2 - 1;
        c.Fill(Ring(w / 2, h / 2, r, r - 1.6), Solid(ink));
        c.Fill(Rect(w / 2 - r * 0.45, h / 2 - 1, r * 0.9, 2), Solid(ink));
        // direction has to be 1 or -1: it chooses the side of the tip and is also the direction of
        // the head, where 0 would divide by zero.
        ArrowHead(c, {w / 2 + direction * r * 0.6, h / 2}, direction, 0, r * 0.55, ink);
    };
}

Draw Refresh(Look look)
{
    return [=](Canvas& c) {
        const Colour ink = InkOf(look);
        const double w = W(c);
        const double h = H(c);
        const double r = std::min(w, h) * 0.32;
        // The arc covers 306 degrees and leaves its opening at the top, 27 degrees to each side.
        c.Fill(Arc(w / 2, h / 2, r, -M_PI * 0.35, M_PI * 1.35, 2), Solid(ink));
        // Placed from the same centre, radius and start angle as the arc, then moved slightly so
        // that the head covers the arc's end.
        ArrowHead(c, {w / 2 + r * std::cos(-M_PI * 0.35) + 0.5, h / 2 + r * std::sin(-M_PI * 0.35) + 3}, 0.2, 1, r * 0.8,
                  ink);
    };
}

Draw Page(Colour ink)
{
    return [=](Canvas& c) {
        const double w = W(c);
        const double h = H(c);
        c.Fill(Polygon({{w * 0.2, 1}, {w * 0.62, 1}, {w * 0.82, h * 0.25}, {w * 0.82, h - 1}, {w * 0.2, h - 1}}),
               Solid(kWhite));
        // The same five points as the white page above, closed this time so that the last joins
        // the first. Both lists have to be changed together, or the outline leaves the paper.
        c.Fill(Stroke({{w * 0.2, 1}, {w * 0.62, 1}, {w * 0.82, h * 0.25}, {w * 0.82, h - 1}, {w * 0.2, h - 1}}, 1.1, true),
               Solid(ink));
        for (int i = 0; i < 3; ++i)
            c.Fill(Rect(w * 0.32, h * (0.42 + 0.16 * i), w * 0.38, 1), Solid(ink));
    };
}

Draw PlusButton(Look look)
{
    return [=](Canvas& c) { Plus(c, W(c) / 2, H(c) / 2, std::min(W(c), H(c)) * 0.6, 2.4, InkOf(look)); };
}

Draw MinusButton(Look look)
{
    return [=](Canvas& c) {
        // The same length and thickness as the horizontal bar of PlusButton, so the two buttons
        // match when shown side by side.
        const double s = std::min(W(c), H(c)) * 0.6;
        c.Fill(Rect(W(c) / 2 - s / 2, H(c) / 2 - 1.2, s, 2.4), Solid(InkOf(look)));
    };
}

Draw MusicFind(Look look)
{
    return [=](Canvas& c) {
        const Colour ink = InkOf(look);
        const double s = std::min(W(c), H(c));
        // Arranged much as in SearchIcon, but with one ink for both parts, so that the whole
        // picture follows the state.
        MusicNote(c, 0, 0, s * 0.72, ink);
        Magnifier(c, s * 0.4, s * 0.4, s * 0.6, ink);
    };
}

Draw CheckBox(char state)
{
    // 'c' gives a tick, 'p' a bar for a partly chosen box and 'd' a flat grey one; any other
    // character leaves the box empty.
    return [=](Canvas& c) {
        const double s = W(c);
        const bool disabled = state == 'd';
        // The border is what remains visible of this larger box after the next fill covers all but
        // one pixel of it on each side.
        c.Fill(RoundedRect(0.5, 0.5, s - 1, s - 1, 2), Solid(disabled ? Colour{150, 154, 158} : Colour{110, 116, 122}));
        c.Fill(RoundedRect(1.5, 1.5, s - 3, s - 3, 1.5),
               disabled ? Solid({228, 230, 232}) : Paint::Vertical(kWhite, {226, 230, 234}, 0, s));
        if (state == 'c')
            c.Fill(Stroke({{s * 0.25, s * 0.52}, {s * 0.43, s * 0.72}, {s * 0.76, s * 0.28}}, 1.8), Solid(kListBlue));
        else if (state == 'p')
            c.Fill(Rect(s * 0.27, s / 2 - 1, s * 0.46, 2), Solid(kListBlue));
    };
}

Draw TreeBox(bool plus)
{
    return [=](Canvas& c) {
        const double s = W(c);
        c.Fill(Shape{Rect(0, 0, s, s), Reversed(Rect(1, 1, s - 2, s - 2))}, Solid({130, 134, 138}));
        c.Fill(Rect(1, 1, s - 2, s - 2), Solid(kWhite));
        // The size of 9 is odd, so the middle is 4.5 and a line one pixel thick fills exactly the
        // row from 4 to 5. An even size would smear it over two rows.
        if (plus)
            Plus(c, s / 2, s / 2, s - 4, 1, kListInk);
        else
            c.Fill(Rect(2, s / 2 - 0.5, s - 4, 1), Solid(kListInk));
    };
}

// One frame of the busy animation: eight dots, the lit one moving clockwise.
Draw Spinner(int frame)
{
    return [=](Canvas& c) {
        const double cx = W(c) / 2;
        const double cy = H(c) / 2;
        const double r = std::min(W(c), H(c)) * 0.36;
        for (int i = 0; i < 8; ++i) {
            // How many steps ago the dot was the lit one. Adding 8 keeps the value from going
            // negative: in frame 0 dot 7 gets (0 - 7 + 8) % 8 = 1, as the one lit just before.
            const int age = (frame - i + 8) % 8;
            const double angle = -M_PI / 2 + 2 * M_PI * i / 8;
            // The lit dot has 255, the one before it 227 and the oldest 255 - 7 * 28 = 59, so the
            // value stays within the byte. More dots would need a smaller step.
            const std::uint8_t alpha = static_cast<std::uint8_t>(255 - age * 28);
            c.Fill(Ellipse(cx + r * std::cos(angle), cy + r * std::sin(angle), 1.6, 1.6), Solid(WithAlpha(kInk, alpha)));
        }
    };
}

Draw Divider()
{
    return [](Canvas& c) {
        // A dark line with a light one directly to its right looks like a groove. At a width of 8
        // they fill the columns 3 and 4.
        c.Fill(Rect(W(c) / 2 - 1, 4, 1, H(c) - 8), Solid({10, 10, 10}));
        c.Fill(Rect(W(c) / 2, 4, 1, H(c) - 8), Solid({70, 74, 78}));
    };
}

Draw Nothing()
{
    // The canvas stays transparent, yet the picture has a size and is valid, unlike the empty
    // image that Draw returns for an unknown name.
    return [](Canvas&) {};
}

Draw Home(Look look)
{
    return [=](Canvas& c) {
        const Colour ink = InkOf(look);
        const double w = W(c);
        const double h = H(c);
        // The base of the roof lies at 0.5 h and the walls start at 0.48 h, so no gap shows
        // between them.
        c.Fill(Polygon({{w * 0.5, h * 0.12}, {w * 0.92, h * 0.5}, {w * 0.08, h * 0.5}}), Solid(ink));
        // The door is a hole whose lower edge is that of the walls, 0.62 + 0.26 = 0.48 + 0.4 =
        // 0.88, so it is open at the bottom.
        c.Fill(Shape{Rect(w * 0.2, h * 0.48, w * 0.6, h * 0.4), Reversed(Rect(w * 0.42, h * 0.62, w * 0.16, h * 0.26))},
               Solid(ink));
    };
}

Draw SkinPage()
{
    return [](Canvas& c) { Sphere(c, W(c) / 2, H(c) / 2, W(c) * 0.45, kAccent, kInk); };
}

const std::map<std::wstring, Entry>& Table()
{
    // Built at the first call and kept for the rest of the run without change. It holds closures
    // and sizes only; nothing is painted until a picture is asked for.
    static const std::map<std::wstring, Entry> table = [] {
        std::map<std::wstring, Entry> t;
        // A name added twice keeps the later entry without any notice, so names have to be unique.
        auto add = [&t](const wchar_t* name, int w, int h, Draw draw) { t[name] = Entry{w, h, std::move(draw)}; };
        using L = Look;

        // Bars: their height is the height of the bar that tiles them.
        add(L"app_bottom_bar.png", 8, 28, Bar({44, 46, 48}, {22, 23, 24}, {66, 68, 70}, {6, 6, 6}));
        add(L"bottom_skin_bar.png", 8, 28, Bar({40, 46, 54}, {20, 23, 28}, {62, 70, 80}, {6, 6, 8}));
        add(L"app_top_bar_mac.png", 8, 22, Bar({54, 56, 58}, {30, 31, 32}, {80, 82, 84}, {10, 10, 10}));
        add(L"top_nav_bar.png", 8, 50, Bar({46, 51, 56}, {18, 20, 23}, {72, 78, 84}, {4, 4, 4}));
        add(L"column_header_bar.png", 8, 24, Bar({246, 246, 246}, {218, 218, 218}, {255, 255, 255}, {176, 176, 176}));
        add(L"column_header.png", 8, 20, Bar({240, 240, 240}, {212, 212, 212}, {255, 255, 255}, {170, 170, 170}));
        add(L"web_bar.png", 8, 32, Bar({48, 53, 58}, {26, 29, 32}, {74, 80, 86}, {8, 8, 8}));
        add(L"found_track_bar.png", 8, 24, Bar({38, 49, 58}, {20, 26, 31}, {60, 74, 86}, {6, 8, 10}));
        add(L"bottom_bar_lines.png", 8, 28, Divider());

        // Each size is drawn anew instead of being scaled from one picture, so the arcs get a line
        // width that suits it: 3.6 pixels at 48, but 1.2 at 16.
        add(L"logo_48.png", 48, 48, Logo());
        add(L"logo_32.png", 32, 32, Logo());
        add(L"logo_16.png", 16, 16, Logo());
        // For pictures with a look the end of the name tells which: _p is Pressed, _d Disabled, _r
        // Hover, _dp DisabledPressed, and no such ending Normal.
        add(L"close.png", 14, 14, WindowButton('x', L::Normal));
        add(L"close_p.png", 14, 14, WindowButton('x', L::Pressed));
        add(L"min.png", 14, 14, WindowButton('-', L::Normal));
        add(L"min_p.png", 14, 14, WindowButton('-', L::Pressed));
        add(L"max.png", 14, 14, WindowButton('+', L::Normal));
        add(L"max_p.png", 14, 14, WindowButton('+', L::Pressed));
        add(L"sonvia_text.png", 96, 20, Wordmark());
        add(L"mini_min.png", 12, 12, MiniButton('-', L::Normal));
        add(L"mini_min_p.png", 12, 12, MiniButton('-', L::Pressed));
        add(L"mini_max.png", 12, 12, MiniButton('+', L::Normal));
        add(L"mini_max_p.png", 12, 12, MiniButton('+', L::Pressed));
        add(L"aboutus.png", 400, 260, Poster(false));
        add(L"music_library_icon.png", 32, 32, LibraryIcon(L::Normal));
        add(L"music_library_icon_p.png", 32, 32, LibraryIcon(L::Pressed));
        add(L"home.png", 24, 24, Home(L::Normal));
        add(L"home_p.png", 24, 24, Home(L::Pressed));
        add(L"skin.png", 32, 32, SkinPage());
        add(L"mixer.png", 24, 24, Mixer(L::Normal));
        add(L"mixer_r.png", 24, 24, Mixer(L::Hover));
        add(L"mixer_p.png", 24, 24, Mixer(L::Pressed));
        add(L"mixer_d.png", 24, 24, Mixer(L::Disabled));
        add(L"save_skin.png", 24, 24, SaveMark(L::Normal));
        add(L"save_skin_p.png", 24, 24, SaveMark(L::Pressed));
        add(L"save_skin_d.png", 24, 24, SaveMark(L::Disabled));
        add(L"cancel_skin.png", 24, 24, CircleMark('x', L::Normal));
        add(L"cancel_skin_p.png", 24, 24, CircleMark('x', L::Pressed));

        add(L"play.png", 34, 34, Transport('P', L::Normal));
        add(L"play_p.png", 34, 34, Transport('P', L::Pressed));
        add(L"play_d.png", 34, 34, Transport('P', L::Disabled));
        add(L"pause.png", 34, 34, Transport('H', L::Normal));
        add(L"pause_p.png", 34, 34, Transport('H', L::Pressed));
        add(L"next.png", 26, 26, Transport('N', L::Normal));
        add(L"next_p.png", 26, 26, Transport('N', L::Pressed));
        add(L"next_d.png", 26, 26, Transport('N', L::Disabled));
        add(L"previous.png", 26, 26, Transport('V', L::Normal));
        add(L"previous_p.png", 26, 26, Transport('V', L::Pressed));
        add(L"previous_d.png", 26, 26, Transport('V', L::Disabled));
        add(L"shuffle.png", 26, 20, Shuffle(L::Normal));
        add(L"shuffle_p.png", 26, 20, Shuffle(L::Pressed));
        add(L"shuffle_d.png", 26, 20, Shuffle(L::Disabled));
        add(L"shuffle_dp.png", 26, 20, Shuffle(L::DisabledPressed));
        add(L"repeat.png", 26, 20, Repeat(L::Normal));
        add(L"repeat_p.png", 26, 20, Repeat(L::Pressed));
        add(L"repeat_d.png", 26, 20, Repeat(L::Disabled));
        add(L"repeat_dp.png", 26, 20, Repeat(L::DisabledPressed));
        // A slider's line is wider than its thumb; the volume icons are 22 x 20.
        add(L"volume_line.png", 80, 10, SliderLine());
        add(L"volume_slider.png", 10, 14, SliderThumb(L::Normal));
        add(L"volume_slider_p.png", 10, 14, SliderThumb(L::Pressed));
        add(L"track_line.png", 260, 10, SliderLine());
        add(L"track_slider.png", 10, 14, SliderThumb(L::Normal));
        add(L"track_slider_p.png", 10, 14, SliderThumb(L::Pressed));
        add(L"match_reflect.png", 24, 24, Pairing(L::Normal, kInk));
        add(L"match_reflect_r.png", 24, 24, Pairing(L::Hover, kInk));
        add(L"match_reflect_p.png", 24, 24, Pairing(L::Pressed, kInk));
        add(L"favorites.png", 16, 16, Star(kWarm));
        add(L"band.png", 32, 32, GlobeIcon(L::Normal));
        add(L"band_p.png", 32, 32, GlobeIcon(L::Pressed));
        add(L"playing_blue.png", 16, 16, PlayingMark(kListBlue));
        add(L"playing_gray.png", 16, 16, PlayingMark({150, 154, 158}));
        add(L"delete_match.png", 16, 16, BrokenPairing());
        add(L"match.png", 16, 16, Pairing(L::Normal, kListBlue));
        add(L"stream.png", 16, 16, Waves(kListInk));
        add(L"stream_header_mac.png", 16, 16, Waves({110, 116, 122}));
        add(L"new_playlist.png", 16, 16, ListWithMark('+', L::Normal, kListInk));
        // The play bar shows volume_4 at the quiet end of its slider.
        add(L"volume_1.png", 22, 20, Volume(3));
        add(L"volume_2.png", 22, 20, Volume(2));
        add(L"volume_3.png", 22, 20, Volume(1));
        add(L"volume_4.png", 22, 20, Volume(0));
        // The digit in the name is the level passed to the drawing, unlike the volume pictures
        // above, where a higher digit means fewer waves.
        add(L"spa3.png", 32, 24, RoomSize(3));
        add(L"spa2.png", 32, 24, RoomSize(2));
        add(L"spa1.png", 32, 24, RoomSize(1));
        add(L"int3.png", 32, 24, Intensity(3));
        add(L"int2.png", 32, 24, Intensity(2));
        add(L"int1.png", 32, 24, Intensity(1));
        add(L"add_playlist.png", 20, 20, ListWithMark('+', L::Normal, kListInk));
        add(L"delete_playlist.png", 20, 20, ListWithMark('-', L::Normal, kListInk));
        add(L"delete_playlist_d.png", 20, 20, ListWithMark('-', L::Disabled, kListInk));
        add(L"share_playlist.png", 20, 20, ListWithMark('>', L::Normal, kListInk));
        add(L"share_playlist_d.png", 20, 20, ListWithMark('>', L::Disabled, kListInk));
        add(L"add_music.png", 20, 20, NotePlus(kListInk));
        add(L"playlist_close.png", 16, 16, Chevron('<', kListInk));
        add(L"playlist_open.png", 16, 16, Chevron('>', kListInk));
        add(L"source_open_bar_down.png", 8, 24, Bar({58, 63, 68}, {34, 38, 42}, {84, 90, 96}, {12, 12, 12}));
        add(L"source_open_bar.png", 8, 24, Bar({45, 50, 54}, {26, 29, 32}, {70, 76, 82}, {10, 10, 10}));
        add(L"empty_2x16.png", 2, 16, Nothing());
        add(L"warning.png", 16, 16, Warning());
        add(L"skin_close.png", 16, 16, Pointer('>', kInk));
        add(L"skin_open.png", 16, 16, Pointer('v', kInk));
        // Much flatter than the other pointers, 9 x 6.
        add(L"sort_down.png", 9, 6, Pointer('v', kListInk));
        add(L"sort_up.png", 9, 6, Pointer('^', kListInk));
        add(L"skin_background.png", 128, 96, Thumbnail());
        add(L"delete_skin.png", 16, 16, TrashCan(kInk));
        add(L"profile.png", 16, 16, Person(kInk));
        add(L"mail_skin.png", 16, 16, Envelope(kInk));
        add(L"upload_arrow_small.png", 12, 12, UpArrow(kAccent));
        add(L"stream_skin.png", 16, 16, Waves(kInk));
        add(L"motion_on.png", 24, 24, Motion(L::Normal, true, false));
        add(L"motion.png", 24, 24, Motion(L::Normal, false, false));
        add(L"motion_p.png", 24, 24, Motion(L::Pressed, false, false));
        // The locked pictures exist only in the disabled look, with the padlock on top.
        add(L"motion_lock_d.png", 24, 24, Motion(L::Disabled, false, true));
        add(L"visual.png", 24, 24, Eye(L::Normal, false));
        add(L"visual_p.png", 24, 24, Eye(L::Pressed, false));
        add(L"visual_lock_d.png", 24, 24, Eye(L::Disabled, true));
        add(L"search_left_mac.png", 16, 22, SearchEnd(true, false));
        add(L"search_right_mac.png", 12, 22, SearchEnd(false, false));
        add(L"search_right_clear_mac.png", 12, 22, SearchEnd(false, true));
        add(L"grab.png", 12, 12, Grip());
        add(L"music_search.png", 16, 16, SearchIcon(false));
        add(L"skin_search.png", 16, 16, SearchIcon(true));
        add(L"options.png", 24, 24, GearIcon(L::Normal));
        add(L"options_p.png", 24, 24, GearIcon(L::Pressed));
        add(L"addlibrary.png", 32, 32, FolderPlus());
        add(L"plugin.png", 32, 32, Plug());
        add(L"organize_close.png", 24, 24, Organize(false, L::Normal));
        add(L"organize_close_p.png", 24, 24, Organize(false, L::Pressed));
        add(L"organize_open.png", 24, 24, Organize(true, L::Normal));
        add(L"organize_open_p.png", 24, 24, Organize(true, L::Pressed));
        add(L"arrow_left.png", 24, 24, RoundArrow(-1, L::Normal));
        add(L"arrow_left_p.png", 24, 24, RoundArrow(-1, L::Pressed));
        add(L"arrow_left_d.png", 24, 24, RoundArrow(-1, L::Disabled));
        add(L"arrow_right.png", 24, 24, RoundArrow(1, L::Normal));
        add(L"arrow_right_p.png", 24, 24, RoundArrow(1, L::Pressed));
        add(L"arrow_right_d.png", 24, 24, RoundArrow(1, L::Disabled));
        add(L"refresh.png", 24, 24, Refresh(L::Normal));
        add(L"refresh_p.png", 24, 24, Refresh(L::Pressed));
        add(L"stop.png", 24, 24, Transport('S', L::Normal));
        add(L"stop_p.png", 24, 24, Transport('S', L::Pressed));
        add(L"stop_d.png", 24, 24, Transport('S', L::Disabled));
        add(L"page.png", 16, 16, Page(kListInk));
        add(L"add.png", 24, 24, PlusButton(L::Normal));
        add(L"add_p.png", 24, 24, PlusButton(L::Pressed));
        add(L"add_d.png", 24, 24, PlusButton(L::Disabled));
        add(L"delete.png", 24, 24, MinusButton(L::Normal));
        add(L"delete_d.png", 24, 24, MinusButton(L::Disabled));
        add(L"button_up.png", 20, 20, Chevron('^', kInk));
        add(L"button_down.png", 20, 20, Chevron('v', kInk));
        add(L"music_find.png", 24, 24, MusicFind(L::Normal));
        add(L"music_find_p.png", 24, 24, MusicFind(L::Pressed));
        add(L"music_find_d.png", 24, 24, MusicFind(L::Disabled));
        add(L"add_track.png", 16, 16, NotePlus(kInk));
        add(L"checkbox.png", 13, 13, CheckBox(' '));
        add(L"checkbox_c.png", 13, 13, CheckBox('c'));
        add(L"checkbox_d.png", 13, 13, CheckBox('d'));
        add(L"checkbox_partial.png", 13, 13, CheckBox('p'));
        add(L"expand.png", 9, 9, TreeBox(true));
        add(L"collapse.png", 9, 9, TreeBox(false));
        add(L"splash.png", 480, 300, Poster(true));
        // The names count from 1 and the frames from 0: spin-small_1.png has dot 0 at the top lit,
        // spin-small_8.png dot 7.
        for (int frame = 1; frame <= 8; ++frame)
            add((L"spin-small_" + std::to_wstring(frame) + L".png").c_str(), 16, 16, Spinner(frame - 1));
        return t;
    }();
    return table;
}

}  // namespace

// Returns an image that is not IsOk for an unknown name, so a caller has to check it. The result
// is not kept: each call paints the picture again.
wxImage InterfaceImages::Draw(const std::wstring& name)
{
    const auto found = Table().find(name);
    if (found == Table().end())
        return wxImage();
    // A new canvas is transparent, so whatever the drawing does not touch stays clear in the
    // image.
    Canvas canvas(found->second.width, found->second.height);
    found->second.draw(canvas);
    return canvas.ToImage();
}

wxImage InterfaceImages::DrawAppIcon(int size)
{
    // Canvas would raise such a size to 1 and give a picture of one pixel, so it is refused here
    // with an empty image.
    if (size <= 0)
        return wxImage();
    Canvas canvas(size, size);
    Logo()(canvas);
    return canvas.ToImage();
}

// Writes one file per row of the resource list and stops at the first one that fails; the files
// written before it stay. The folder has to exist, since opening a stream does not create it.
void InterfaceImages::WriteAll(const std::wstring& folder)
{
    for (const ResourceRow& row : ResourceList::Rows()) {
        const wxImage image = Draw(row.name);
        // A row of the list without an entry in the table ends up here, so a picture added to the
        // list needs a drawing as well.
        if (!image.IsOk())
            throw Exception(std::wstring(L"No drawing for the interface image ") + row.name);
        const std::vector<unsigned char> png = ResourceFile::EncodePng(image);
        const std::string path = sonvia::PathBytes(folder + L"/" + row.name);
        // An existing file of that name is emptied at this point, before it is known whether the
        // writing succeeds.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        // Closed before the check, because buffered bytes may reach the disk only now, and a
        // failure to write them shows in the stream's state afterwards.
        out.close();
        // An empty encoding counts as a failure too: writing no bytes would succeed and leave an
        // empty file behind.
        if (png.empty() || !out)
            throw Exception(L"The interface image " + folder + L"/" + row.name + L" could not be written.");
    }
}

}  // namespace Sonvia::UI::Images
