// The procedure preview drawn beside a runway dialog: the runway as a bar between its ends,
// the procedure's fixes as a line of marked points with their names, on a dark panel.
#include <algorithm>
#include <cmath>

#include "XPLMGraphics.h"
#include "base/GeoConstants.h"
#include "display/NavDisplay.h"
#include "flightplan/RunwayDialogs.h"
#include "radio/Theme.h"

#include <GL/gl.h>

namespace {

constexpr float kMargin = 30.0f;

struct ScreenPoint {
    float x, y;
};

void shapeState() { XPLMSetGraphicsState(0, 0, 0, 0, 1, 0, 0); }

void fill(float l, float b, float r, float t, float red, float green, float blue, float alpha) {
    shapeState();
    glColor4f(red, green, blue, alpha);
    glBegin(GL_QUADS);
    glVertex2f(l, b);
    glVertex2f(r, b);
    glVertex2f(r, t);
    glVertex2f(l, t);
    glEnd();
}

void segment(const ScreenPoint& a, const ScreenPoint& b, const float* rgb, float width) {
    shapeState();
    glLineWidth(width);
    glColor4f(rgb[0], rgb[1], rgb[2], 1.0f);
    glBegin(GL_LINES);
    glVertex2f(a.x, a.y);
    glVertex2f(b.x, b.y);
    glEnd();
    glLineWidth(1.0f);
}

}  // namespace

void RwyDialog_DrawPreview(int left, int top, int right, int bottom, float zoom) {
    const std::vector<NavPreviewPoint>& points = NavDisplay_PreviewPoints();
    if (points.empty()) return;
    const float l = static_cast<float>(left), t = static_cast<float>(top);
    const float r = static_cast<float>(right), b = static_cast<float>(bottom);
    fill(l, b, r, t, 0.05f, 0.07f, 0.1f, 0.85f);

    // East-west distances shrink with the latitude; the preview keeps true proportions.
    const double cosLat = std::cos(points.front().latitude * geo::kDegToRad);
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (const NavPreviewPoint& p : points) {
        minX = std::min(minX, p.longitude * cosLat);
        maxX = std::max(maxX, p.longitude * cosLat);
        minY = std::min(minY, static_cast<double>(p.latitude));
        maxY = std::max(maxY, static_cast<double>(p.latitude));
    }
    const double spanX = std::max(maxX - minX, 0.01), spanY = std::max(maxY - minY, 0.01);
    const double scale = std::min((r - l - 2 * kMargin) / spanX, (t - b - 2 * kMargin) / spanY) * zoom;
    // Zooming in closes in on the first point, the runway of interest.
    const double pull = 1.0 - 1.0 / std::max(zoom, 1.0f);
    const double centreX = (minX + maxX) / 2 + (points.front().longitude * cosLat - (minX + maxX) / 2) * pull;
    const double centreY = (minY + maxY) / 2 + (points.front().latitude - (minY + maxY) / 2) * pull;
    auto place = [&](const NavPreviewPoint& p) {
        return ScreenPoint{static_cast<float>((l + r) / 2 + (p.longitude * cosLat - centreX) * scale),
                           static_cast<float>((b + t) / 2 + (p.latitude - centreY) * scale)};
    };
    auto inside = [&](const ScreenPoint& s) { return s.x >= l && s.x <= r && s.y >= b && s.y <= t; };

    const float white[3] = {0.95f, 0.95f, 0.95f};
    const float accent[3] = {themeAccent[0], themeAccent[1], themeAccent[2]};
    const NavPreviewPoint* runwayEnd = nullptr;
    const NavPreviewPoint* previous = nullptr;
    for (const NavPreviewPoint& p : points) {
        const ScreenPoint s = place(p);
        if (p.kind == 0 || p.kind == 6) {
            if (runwayEnd && inside(s) && inside(place(*runwayEnd))) segment(place(*runwayEnd), s, white, 4.0f);
            if (!runwayEnd) runwayEnd = &p;
        } else {
            const NavPreviewPoint* from = previous ? previous : runwayEnd;
            if (from && inside(s) && inside(place(*from))) segment(place(*from), s, accent, 2.0f);
            previous = &p;
        }
        if (!inside(s)) continue;
        fill(s.x - 3, s.y - 3, s.x + 3, s.y + 3, accent[0], accent[1], accent[2], 1.0f);
        float colour[3] = {white[0], white[1], white[2]};
        XPLMDrawString(colour, static_cast<int>(s.x) + 6, static_cast<int>(s.y) + 4, const_cast<char*>(p.label.c_str()),
                       nullptr, xplmFont_Proportional);
    }
}
