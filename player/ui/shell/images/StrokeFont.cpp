/*
 * Turns text into one Shape by drawing each character as a set of polylines. Text folds a letter
 * to its capital, looks it up in Glyphs, has Parse split the definition into strokes of grid
 * points, then scales and shifts the points and passes each stroke to Stroke for its outline.
 * Width repeats the step that Text takes from one character to the next, so a change to the
 * spacing must go into both or measured and drawn text drift apart.
 */
#include "StrokeFont.h"

#include <cstdlib>
#include <map>
#include <sstream>
#include <vector>

namespace Sonvia::UI::Images {
namespace {

// Strokes separated by '|', points "x,y" separated by blanks.
const std::map<char, const char*>& Glyphs()
{
    // Built on the first call and kept. y grows downwards: the A has its tip at 0 and its feet at
    // 6. A dot is a stroke whose two points are equal, so it has no length and shows by its round
    // caps alone. The tails of Q (6.2) and the comma (7) reach below the grid.
    static const std::map<char, const char*> glyphs = {
        {'A', "0,6 2,0 4,6|1,4 3,4"},
        {'B', "0,0 0,6 3,6 4,5 4,4 3,3 0,3|0,0 3,0 4,1 4,2 3,3"},
        {'C', "4,1 3,0 1,0 0,1 0,5 1,6 3,6 4,5"},
        {'D', "0,0 0,6 2.5,6 4,4.5 4,1.5 2.5,0 0,0"},
        {'E', "4,0 0,0 0,6 4,6|0,3 3,3"},
        {'F', "4,0 0,0 0,6|0,3 3,3"},
        {'G', "4,1 3,0 1,0 0,1 0,5 1,6 3,6 4,5 4,3.5 2.5,3.5"},
        {'H', "0,0 0,6|4,0 4,6|0,3 4,3"},
        {'I', "1,0 3,0|2,0 2,6|1,6 3,6"},
        {'J', "4,0 4,5 3,6 1,6 0,5"},
        {'K', "0,0 0,6|4,0 0,3.6|1.4,2.6 4,6"},
        {'L', "0,0 0,6 4,6"},
        {'M', "0,6 0,0 2,3.5 4,0 4,6"},
        {'N', "0,6 0,0 4,6 4,0"},
        {'O', "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0"},
        {'P', "0,6 0,0 3,0 4,1 4,2 3,3 0,3"},
        {'Q', "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0|2.5,4.5 4,6.2"},
        {'R', "0,6 0,0 3,0 4,1 4,2 3,3 0,3|2,3 4,6"},
        {'S', "4,1 3,0 1,0 0,1 0,2 1,3 3,3 4,4 4,5 3,6 1,6 0,5"},
        {'T', "0,0 4,0|2,0 2,6"},
        {'U', "0,0 0,5 1,6 3,6 4,5 4,0"},
        {'V', "0,0 2,6 4,0"},
        {'W', "0,0 1,6 2,3 3,6 4,0"},
        {'X', "0,0 4,6|4,0 0,6"},
        {'Y', "0,0 2,3 4,0|2,3 2,6"},
        {'Z', "0,0 4,0 0,6 4,6"},
        {'0', "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0|3.5,1 0.5,5"},
        {'1', "1,1 2,0 2,6|1,6 3,6"},
        {'2', "0,1 1,0 3,0 4,1 4,2 0,6 4,6"},
        {'3', "0,1 1,0 3,0 4,1 4,2 3,3 1.5,3|3,3 4,4 4,5 3,6 1,6 0,5"},
        {'4', "3,6 3,0 0,4 4,4"},
        {'5', "4,0 0,0 0,3 3,3 4,4 4,5 3,6 0,6"},
        {'6', "4,1 3,0 1,0 0,1 0,5 1,6 3,6 4,5 4,4 3,3 0,3"},
        {'7', "0,0 4,0 1.5,6"},
        {'8', "1,0 3,0 4,1 4,2 3,3 1,3 0,4 0,5 1,6 3,6 4,5 4,4 3,3|1,3 0,2 0,1 1,0"},
        {'9', "4,3 1,3 0,2 0,1 1,0 3,0 4,1 4,5 3,6 1,6 0,5"},
        {'.', "2,6 2,6"},
        {',', "2,5.6 1.5,7"},
        {'-', "1,3 3,3"},
        {':', "2,1.8 2,1.8|2,5 2,5"},
        {'/', "4,0 0,6"},
        {'!', "2,0 2,4|2,6 2,6"},
        {'(', "3,0 2,1 1.6,3 2,5 3,6"},
        {')', "1,0 2,1 2.4,3 2,5 1,6"},
        {'\'', "2,0 2,1.5"},
        {'+', "2,1.5 2,4.5|0.5,3 3.5,3"},
    };
    return glyphs;
}

std::vector<std::vector<Point>> Parse(const char* definition)
{
    std::vector<std::vector<Point>> strokes;
    std::string token;
    const std::string text = definition;
    size_t start = 0;
    // The test is <= so that an empty text or one ending in a bar still gives a last, empty
    // stroke, which Text skips. "2,0 2,4|2,6 2,6" gives two strokes of two points each.
    while (start <= text.size()) {
        const size_t bar = text.find('|', start);
        const std::string stroke = text.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        std::istringstream points(stroke);
        std::vector<Point> line;
        while (points >> token) {
            const size_t comma = token.find(',');
            line.push_back({std::strtod(token.substr(0, comma).c_str(), nullptr),
                            std::strtod(token.substr(comma + 1).c_str(), nullptr)});
        }
        strokes.push_back(line);
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    return strokes;
}

double Advance(double height, double weight)
{
    // A glyph's four grid units, the stroke and a gap of 0.22 of the height; both callers then
    // shrink the sum by (height - weight) / height, so height must not be zero. Height 12 and
    // weight 3 give 8 + 3 + 2.64 = 13.64, and a step of 10.23.
    return height * 4.0 / 6.0 + weight + height * 0.22;
}

}  // namespace

Shape StrokeFont::Text(const std::string& text, double x, double y, double height, double weight)
{
    Shape shape;
    // The strokes' centres sit inside the box, half a stroke in from its edges.
    const double scale = (height - weight) / 6.0;
    // With height 12 and weight 3 at (0, 0) the scale is 1.5, and L runs through (1.5, 1.5), (1.5,
    // 10.5) and (7.5, 10.5). Its stroke then fills 0 to 9 across and 0 to 12 down.
    double left = x + weight / 2;
    for (char c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        const auto found = Glyphs().find(c);
        if (found != Glyphs().end()) {
            for (const std::vector<Point>& stroke : Parse(found->second)) {
                if (stroke.empty())
                    continue;
                std::vector<Point> placed;
                for (const Point& p : stroke)
                    placed.push_back({left + p.x * scale, y + weight / 2 + p.y * scale});
                const Shape lines = Stroke(placed, weight);
                shape.insert(shape.end(), lines.begin(), lines.end());
            }
        }
        // Outside the lookup's branch, so a blank or an unknown character moves on too. The loop
        // goes by bytes: a two-byte UTF-8 character leaves two gaps.
        left += Advance(height, weight) * (height - weight) / height;
    }
    return shape;
}

double StrokeFont::Width(const std::string& text, double height, double weight)
{
    // Without this, size() - 1 would wrap round to a huge unsigned number.
    if (text.empty())
        return 0;
    const double step = Advance(height, weight) * (height - weight) / height;
    const double glyph = (height - weight) * 4.0 / 6.0 + weight;
    // The last glyph counts without the gap after it: two characters at height 12 and weight 3 are
    // 10.23 + 9 = 19.23 wide.
    return step * (text.size() - 1) + glyph;
}

}  // namespace Sonvia::UI::Images
