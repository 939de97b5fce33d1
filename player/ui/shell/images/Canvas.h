#pragma once

#include <wx/image.h>

#include <cstdint>
#include <vector>

namespace Sonvia::UI::Images {

struct Colour {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

struct Point {
    double x = 0;
    double y = 0;
};

// What a shape is filled with: one colour, or a vertical gradient from
// `top` at y0 to `bottom` at y1 (clamped outside).
struct Paint {
    Colour top;
    Colour bottom;
    double y0 = 0;
    double y1 = 0;
    bool gradient = false;

    static Paint Solid(Colour colour) { return Paint{colour, colour, 0, 0, false}; }
    static Paint Vertical(Colour top, Colour bottom, double y0, double y1) { return Paint{top, bottom, y0, y1, true}; }
    Colour At(double y) const;
};

// A closed outline; several of them make one shape, filled by the non-zero
// rule (an outline running the other way cuts a hole).
using Contour = std::vector<Point>;
using Shape = std::vector<Contour>;

// An RGBA picture drawn with anti-aliased shapes (four sub-rows per pixel,
// exact horizontal coverage), composited source-over. Needs no display.
class Canvas {
public:
    Canvas(int width, int height);

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }

    void Fill(const Shape& shape, const Paint& paint);
    void Fill(const Contour& contour, const Paint& paint) { Fill(Shape{contour}, paint); }

    // The picture with its alpha channel.
    wxImage ToImage() const;
    // One pixel as it stands (tests).
    Colour PixelAt(int x, int y) const;

private:
    void Blend(int x, int y, double coverage, Colour colour);

    int mWidth;
    int mHeight;
    // Premultiplied, 0..1.
    std::vector<float> mPixels;
};

// Outlines of the usual figures; every one runs counter-clockwise on screen
// (positive area in y-down coordinates), so they can be combined freely.
Contour Rect(double x, double y, double width, double height);
Contour RoundedRect(double x, double y, double width, double height, double radius);
Contour Ellipse(double cx, double cy, double rx, double ry);
Contour Polygon(std::vector<Point> points);
// The same outline running the other way: a hole inside another one.
Contour Reversed(Contour contour);
// A ring between two radii.
Shape Ring(double cx, double cy, double outer, double inner);
// A thick line through the points, round joins and caps.
Shape Stroke(const std::vector<Point>& points, double width, bool closed = false);
// An arc of a circle from angle a0 to a1 (radians, clockwise on screen from
// the x axis), stroked.
Shape Arc(double cx, double cy, double radius, double a0, double a1, double width);

}  // namespace Sonvia::UI::Images
