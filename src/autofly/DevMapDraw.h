// Immediate-mode drawing shared by the developer map windows (the traffic taxi map and the
// taxi network visualizer): colours, lines, filled squares, discs, rings, heading arrows
// and text in the simulator's basic font, in global pixels. Main thread, inside a draw
// callback only.
#pragma once

#include <string>
#include <vector>

namespace devmap {

struct Rgba {
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
};

// The graphics state of both windows: alpha blending only (no fog, textures, lighting,
// alpha test or depth).
void BlendOnly();
void Colour(const Rgba& c);
void LineWidth(float width);
void Smoothing(bool on);
void Quad(float left, float bottom, float right, float top, const Rgba& c);
void Line(float x0, float y0, float x1, float y1, const Rgba& c);
// A filled square centred at (x, y).
void Square(float x, float y, float halfSize, const Rgba& c);
// The outline of a square centred at (x, y).
void SquareOutline(float x, float y, float halfSize, const Rgba& c);
// An outlined rectangle: the fill, then a 1-pixel outline.
void Box(float left, float bottom, float right, float top, const Rgba& fill, const Rgba& outline);
// Vertices (x, y pairs) of one colour in one vertex-array draw of the given GL mode.
void DrawVertices(unsigned int mode, const std::vector<float>& xy, const Rgba& c);
// Filled squares of one colour, drawn together in one batch.
class SquareBatch {
public:
    void Add(float x, float y, float halfSize);
    void Draw(const Rgba& c) const;

private:
    std::vector<float> corners_;
};
// A filled disc as a triangle fan of `steps` equal steps.
void Disc(float x, float y, float radius, int steps, const Rgba& c);
// A closed ring of `points` points.
void Ring(float x, float y, float radius, int points, const Rgba& c);
// A filled triangle pointing along a true heading (degrees; north up, clockwise): its tip
// `length` pixels from (x, y), its other corners 0.7 x length away in the directions
// heading - 2.4 and heading + 2.4 radians.
void HeadingArrow(float x, float y, float length, float headingDeg, const Rgba& c);
// The arrow's corners: tip x, y, then the two other corners.
void HeadingArrowCorners(float x, float y, float length, float headingDeg, float corners[6]);
// Text with its baseline's left end at (x, y) in the colour's red, green and blue; the
// graphics state is set back afterwards.
void Text(int x, int y, const std::string& text, const Rgba& c);

}  // namespace devmap
