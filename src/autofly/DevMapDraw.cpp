/*
 * Turns shapes given in pixel coordinates into OpenGL calls. A shape sets its own colour before
 * its vertices, while blending, line width and smoothing are standing state that the caller sets
 * first and that stays until changed. Single shapes go out between glBegin and glEnd; many squares
 * are gathered in a SquareBatch and sent through DrawVertices in one call. Text hands drawing to
 * the simulator, so it ends by restoring the blend state for the shapes that follow.
 */
#include "autofly/DevMapDraw.h"

#include <cmath>
#include <vector>

#include "XPLMGraphics.h"

#include "base/OpenGL.h"
#include "ui/MuiShapes.h"

namespace devmap {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

void BlendOnly() { XPLMSetGraphicsState(0, 0, 0, 0, 1, 0, 0); }

void Colour(const Rgba& c) { glColor4f(c.r, c.g, c.b, c.a); }

void LineWidth(float width) { glLineWidth(width); }

void Smoothing(bool on) {
    if (on)
        glEnable(GL_LINE_SMOOTH);
    else
        glDisable(GL_LINE_SMOOTH);
}

void Quad(float left, float bottom, float right, float top, const Rgba& c) {
    Colour(c);
    glBegin(GL_QUADS);
    glVertex2f(left, bottom);
    glVertex2f(right, bottom);
    glVertex2f(right, top);
    glVertex2f(left, top);
    glEnd();
}

void Line(float x0, float y0, float x1, float y1, const Rgba& c) {
    Colour(c);
    glBegin(GL_LINES);
    glVertex2f(x0, y0);
    glVertex2f(x1, y1);
    glEnd();
}

void Square(float x, float y, float halfSize, const Rgba& c) {
    Quad(x - halfSize, y - halfSize, x + halfSize, y + halfSize, c);
}

// Appends four corners in order around the square, as GL_QUADS needs: Add(10, 20, 3) stores 7,17,
// 13,17, 13,23, 7,23. Draw leaves the corners in place, so drawing again repeats them.
void SquareBatch::Add(float x, float y, float halfSize) {
    corners_.insert(corners_.end(), {x - halfSize, y - halfSize, x + halfSize, y - halfSize, x + halfSize, y + halfSize,
                                     x - halfSize, y + halfSize});
}

void DrawVertices(unsigned int mode, const std::vector<float>& xy, const Rgba& c) {
    // Without one full x, y pair there is nothing to draw, so an empty batch leaves even the
    // current colour alone.
    if (xy.size() < 2) return;
    Colour(c);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, xy.data());
    // The count is in vertices, not floats: one square's 8 floats make 4 vertices.
    glDrawArrays(mode, 0, static_cast<GLsizei>(xy.size() / 2));
    glDisableClientState(GL_VERTEX_ARRAY);
}

void SquareBatch::Draw(const Rgba& c) const { DrawVertices(GL_QUADS, corners_, c); }

void SquareOutline(float x, float y, float halfSize, const Rgba& c) {
    Colour(c);
    glBegin(GL_LINE_LOOP);
    glVertex2f(x - halfSize, y - halfSize);
    glVertex2f(x + halfSize, y - halfSize);
    glVertex2f(x + halfSize, y + halfSize);
    glVertex2f(x - halfSize, y + halfSize);
    glEnd();
}

void Box(float left, float bottom, float right, float top, const Rgba& fill, const Rgba& outline) {
    Quad(left, bottom, right, top, fill);
    MUI_OutlineRect(left, bottom, right, top, outline.r, outline.g, outline.b, outline.a);
}

void Disc(float x, float y, float radius, int steps, const Rgba& c) {
    Colour(c);
    glBegin(GL_TRIANGLE_FAN);
    glVertex2f(x, y);
    // Runs to steps inclusive, so the last rim point repeats the first and closes the fan; Ring
    // stops one short because GL_LINE_LOOP closes itself.
    for (int i = 0; i <= steps; ++i) {
        const double a = 2.0 * kPi * i / steps;
        glVertex2f(x + radius * static_cast<float>(std::cos(a)), y + radius * static_cast<float>(std::sin(a)));
    }
    glEnd();
}

void Ring(float x, float y, float radius, int points, const Rgba& c) {
    Colour(c);
    glBegin(GL_LINE_LOOP);
    for (int i = 0; i < points; ++i) {
        const double a = 2.0 * kPi * i / points;
        glVertex2f(x + radius * static_cast<float>(std::cos(a)), y + radius * static_cast<float>(std::sin(a)));
    }
    glEnd();
}

// Sine goes to x and cosine to y because headings run clockwise from north. With length 10 and
// heading 90 the tip lies at (+10, 0) and the rear corners near (-5.2, +4.7) and (-5.2, -4.7).
void HeadingArrowCorners(float x, float y, float length, float headingDeg, float corners[6]) {
    const double a = headingDeg * kPi / 180.0;
    const double side = length * 0.7;
    corners[0] = x + static_cast<float>(length * std::sin(a));
    corners[1] = y + static_cast<float>(length * std::cos(a));
    corners[2] = x + static_cast<float>(side * std::sin(a - 2.4));
    corners[3] = y + static_cast<float>(side * std::cos(a - 2.4));
    corners[4] = x + static_cast<float>(side * std::sin(a + 2.4));
    corners[5] = y + static_cast<float>(side * std::cos(a + 2.4));
}

void HeadingArrow(float x, float y, float length, float headingDeg, const Rgba& c) {
    float corners[6];
    HeadingArrowCorners(x, y, length, headingDeg, corners);
    Colour(c);
    glBegin(GL_TRIANGLES);
    for (int i = 0; i < 6; i += 2) glVertex2f(corners[i], corners[i + 1]);
    glEnd();
}

void Text(int x, int y, const std::string& text, const Rgba& c) {
    float rgb[3] = {c.r, c.g, c.b};
    std::vector<char> buffer(text.begin(), text.end());
    // Copying the string's range leaves out its terminator, which the C-style draw call needs.
    buffer.push_back('\0');
    XPLMDrawString(rgb, x, y, buffer.data(), nullptr, xplmFont_Basic);
    BlendOnly();
}

}  // namespace devmap
