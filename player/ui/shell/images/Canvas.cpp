/*
 * Turns closed outlines into anti-aliased pixels and hands the result out as a wxImage. The figure
 * functions build contours that run in one direction, so overlapping pieces of one shape merge and
 * a reversed one cuts a hole. Fill works out how much of each pixel a shape covers, takes the
 * paint's colour for the row and lets Blend lay it over what is there, so the order of fills
 * matters. Pixels stay premultiplied floats until PixelAt divides the alpha out for ToImage.
 */
#include "Canvas.h"

#include <algorithm>
#include <cmath>

namespace Sonvia::UI::Images {
namespace {

constexpr int kSubRows = 4;

// The sign tells the direction: the unit square taken right first and then down gives 2 / 2 = 1,
// the same points backwards give -1.
double SignedArea(const Contour& contour)
{
    double area = 0;
    for (size_t i = 0; i < contour.size(); ++i) {
        const Point& a = contour[i];
        const Point& b = contour[(i + 1) % contour.size()];
        area += a.x * b.y - b.x * a.y;
    }
    return area / 2;
}

Contour Positive(Contour contour)
{
    if (SignedArea(contour) < 0)
        std::reverse(contour.begin(), contour.end());
    return contour;
}

std::uint8_t Channel(double value)
{
    // Clamped before the cast, since a value outside 0 to 255 does not fit the byte; 127.5 rounds
    // to 128.
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 255.0)));
}

struct Crossing {
    double x;
    int winding;
};

}  // namespace

Colour Paint::At(double y) const
{
    // Equal ends would divide by zero below.
    if (!gradient || y1 == y0)
        return top;
    const double t = std::clamp((y - y0) / (y1 - y0), 0.0, 1.0);
    return Colour{Channel(top.r + (bottom.r - top.r) * t), Channel(top.g + (bottom.g - top.g) * t),
                  Channel(top.b + (bottom.b - top.b) * t), Channel(top.a + (bottom.a - top.a) * t)};
}

// A size below 1 becomes 1, so the buffer is never empty; it starts fully transparent.
Canvas::Canvas(int width, int height)
    : mWidth(std::max(width, 1)), mHeight(std::max(height, 1)), mPixels(static_cast<size_t>(mWidth) * mHeight * 4, 0.0f)
{
}

void Canvas::Fill(const Shape& shape, const Paint& paint)
{
    // Reversed limits to start from: a shape without points leaves firstRow at mHeight, past
    // lastRow, and nothing is drawn.
    double top = mHeight;
    double bottom = 0;
    for (const Contour& contour : shape) {
        for (const Point& p : contour) {
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
        }
    }
    const int firstRow = std::max(0, static_cast<int>(std::floor(top)));
    const int lastRow = std::min(mHeight - 1, static_cast<int>(std::ceil(bottom)));
    std::vector<double> coverage(static_cast<size_t>(mWidth) + 1);
    std::vector<Crossing> crossings;

    for (int row = firstRow; row <= lastRow; ++row) {
        std::fill(coverage.begin(), coverage.end(), 0.0);
        bool any = false;
        for (int sub = 0; sub < kSubRows; ++sub) {
            const double y = row + (sub + 0.5) / kSubRows;
            crossings.clear();
            for (const Contour& contour : shape) {
                for (size_t i = 0; i < contour.size(); ++i) {
                    const Point& a = contour[i];
                    const Point& b = contour[(i + 1) % contour.size()];
                    // One end counts and the other does not, so a vertex exactly on the sample
                    // line is met once, not twice. Horizontal edges never pass, which also keeps
                    // the division below from being by zero.
                    if ((a.y <= y && b.y > y) || (b.y <= y && a.y > y)) {
                        const double x = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
                        crossings.push_back({x, b.y > a.y ? 1 : -1});
                    }
                }
            }
            if (crossings.empty())
                continue;
            // Winding is summed from left to right, so the crossings have to be in order of x.
            std::sort(crossings.begin(), crossings.end(), [](const Crossing& l, const Crossing& r) { return l.x < r.x; });
            int winding = 0;
            for (size_t i = 0; i + 1 < crossings.size(); ++i) {
                winding += crossings[i].winding;
                if (winding == 0)
                    continue;
                // Span [x0, x1) is inside: add its horizontal coverage per pixel.
                const double x0 = std::clamp(crossings[i].x, 0.0, static_cast<double>(mWidth));
                const double x1 = std::clamp(crossings[i + 1].x, 0.0, static_cast<double>(mWidth));
                if (x1 <= x0)
                    continue;
                any = true;
                const int p0 = static_cast<int>(std::floor(x0));
                const int p1 = static_cast<int>(std::floor(x1));
                if (p0 == p1) {
                    coverage[p0] += (x1 - x0) / kSubRows;
                    continue;
                }
                coverage[p0] += (p0 + 1 - x0) / kSubRows;
                for (int p = p0 + 1; p < p1; ++p)
                    coverage[p] += 1.0 / kSubRows;
                // A span that ends at the right border has p1 equal to mWidth, where there is no
                // pixel left.
                if (p1 < mWidth)
                    coverage[p1] += (x1 - p1) / kSubRows;
            }
        }
        if (!any)
            continue;
        const Colour colour = paint.At(row + 0.5);
        for (int x = 0; x < mWidth; ++x) {
            if (coverage[x] > 0)
                Blend(x, row, std::min(coverage[x], 1.0), colour);
        }
    }
}

void Canvas::Blend(int x, int y, double coverage, Colour colour)
{
    float* pixel = &mPixels[(static_cast<size_t>(y) * mWidth + x) * 4];
    // Opaque white at coverage 0.5 on an empty pixel stores 0.5 in all four channels; PixelAt then
    // gives back 255, 255, 255 with alpha 128.
    const float alpha = static_cast<float>(coverage * colour.a / 255.0);
    const float keep = 1.0f - alpha;
    pixel[0] = colour.r / 255.0f * alpha + pixel[0] * keep;
    pixel[1] = colour.g / 255.0f * alpha + pixel[1] * keep;
    pixel[2] = colour.b / 255.0f * alpha + pixel[2] * keep;
    pixel[3] = alpha + pixel[3] * keep;
}

Colour Canvas::PixelAt(int x, int y) const
{
    const float* pixel = &mPixels[(static_cast<size_t>(y) * mWidth + x) * 4];
    const float alpha = pixel[3];
    if (alpha <= 0)
        return Colour{0, 0, 0, 0};
    return Colour{Channel(pixel[0] / alpha * 255.0), Channel(pixel[1] / alpha * 255.0), Channel(pixel[2] / alpha * 255.0),
                  Channel(alpha * 255.0)};
}

wxImage Canvas::ToImage() const
{
    wxImage image(mWidth, mHeight);
    image.InitAlpha();
    for (int y = 0; y < mHeight; ++y) {
        for (int x = 0; x < mWidth; ++x) {
            const Colour c = PixelAt(x, y);
            image.SetRGB(x, y, c.r, c.g, c.b);
            image.SetAlpha(x, y, c.a);
        }
    }
    return image;
}

Contour Rect(double x, double y, double width, double height)
{
    return Positive({{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}});
}

Contour RoundedRect(double x, double y, double width, double height, double radius)
{
    // Larger radii would make the corner arcs overlap, so the shorter side limits them.
    radius = std::min({radius, width / 2, height / 2});
    if (radius <= 0)
        return Rect(x, y, width, height);
    Contour contour;
    const int steps = std::max(4, static_cast<int>(radius * 2));
    const struct {
        double cx, cy, start;
    } corners[] = {{x + width - radius, y + radius, -M_PI / 2},
                   {x + width - radius, y + height - radius, 0},
                   {x + radius, y + height - radius, M_PI / 2},
                   {x + radius, y + radius, M_PI}};
    for (const auto& corner : corners) {
        for (int i = 0; i <= steps; ++i) {
            const double angle = corner.start + (M_PI / 2) * i / steps;
            contour.push_back({corner.cx + radius * std::cos(angle), corner.cy + radius * std::sin(angle)});
        }
    }
    return Positive(contour);
}

Contour Ellipse(double cx, double cy, double rx, double ry)
{
    Contour contour;
    const int steps = std::max(16, static_cast<int>((rx + ry) * 3));
    for (int i = 0; i < steps; ++i) {
        const double angle = 2 * M_PI * i / steps;
        contour.push_back({cx + rx * std::cos(angle), cy + ry * std::sin(angle)});
    }
    return Positive(contour);
}

Contour Polygon(std::vector<Point> points)
{
    return Positive(std::move(points));
}

// Inside a positive contour the windings 1 and -1 add up to 0, which Fill skips. Where the
// reversed contour sticks out of the other one the sum is -1, and that part is painted.
Contour Reversed(Contour contour)
{
    std::reverse(contour.begin(), contour.end());
    return contour;
}

Shape Ring(double cx, double cy, double outer, double inner)
{
    return {Ellipse(cx, cy, outer, outer), Reversed(Ellipse(cx, cy, inner, inner))};
}

Shape Stroke(const std::vector<Point>& points, double width, bool closed)
{
    Shape shape;
    const double half = width / 2;
    const size_t count = points.size();
    for (size_t i = 0; i < count; ++i)
        shape.push_back(Ellipse(points[i].x, points[i].y, half, half));
    // The check for an empty list keeps the unsigned count - 1 from wrapping round.
    const size_t segments = closed ? count : (count > 0 ? count - 1 : 0);
    for (size_t i = 0; i < segments; ++i) {
        const Point& a = points[i];
        const Point& b = points[(i + 1) % count];
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        const double length = std::hypot(dx, dy);
        // Two equal points have no direction to divide by; their discs are in the shape already.
        if (length <= 0)
            continue;
        const double nx = -dy / length * half;
        const double ny = dx / length * half;
        // Turned the same way as the discs, as otherwise a piece could cancel them where they
        // overlap.
        shape.push_back(Positive({{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}}));
    }
    return shape;
}

Shape Arc(double cx, double cy, double radius, double a0, double a1, double width)
{
    std::vector<Point> points;
    // About one step per pixel of arc length, and at least six for small arcs.
    const int steps = std::max(6, static_cast<int>(std::fabs(a1 - a0) * radius));
    for (int i = 0; i <= steps; ++i) {
        const double angle = a0 + (a1 - a0) * i / steps;
        points.push_back({cx + radius * std::cos(angle), cy + radius * std::sin(angle)});
    }
    return Stroke(points, width);
}

}  // namespace Sonvia::UI::Images
