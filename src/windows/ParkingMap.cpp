/*
 * Draws an airport map in a simulator window and lets the pilot pick a parking stand on it.
 * ParkingMap_Show copies the airport into one flat model, resets the view and opens the window;
 * each drawn frame then fits that model to the window, stores the projection and finds the stand
 * under the pointer. Mouse handling relies on that stored projection and on the button boxes of
 * the last drawn frame. A click selects a stand, Confirm marks the choice and hides the window,
 * and the caller later collects the index, which reading clears. All state is file-wide, so one
 * map exists at a time.
 */
#include "windows/ParkingMap.h"
#include "ui/MuiWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "XPLMDisplay.h"
#include "XPLMGraphics.h"
#include "XPLMProcessing.h"
#include "base/CheckedNumbers.h"
#include "base/DeveloperMode.h"
#include "base/EntryGuard.h"
#include "base/GeoUtils.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "taxi/DepartureTaxi.h"
#include "ui/Monitors.h"
#include "ui/Theme.h"
#include "ui/VrWindows.h"
#include "windows/RadioBoxActions.h"

#include "base/OpenGL.h"

namespace {

constexpr const char* kTag = "ParkingMap";
constexpr const char* kMouseTag = "ParkingMap_Mouse";
constexpr const char* kPreviewTag = "ParkingMap_Preview";

constexpr int kWidth = 900;
constexpr int kHeight = 700;
// Zoom 1 fits the whole airport in the map area, so 0.5 shows it at half that size and 20 at
// twenty times.
constexpr float kMinZoom = 0.5f;
constexpr float kMaxZoom = 20.0f;
// Compared with squared pixel distances, which spares a square root per stand. The test is strict:
// a stand exactly 15 pixels away is not hovered.
constexpr int kHoverRadiusSquared = 225;  // 15 pixels
constexpr double kPi = 3.14159;

// A rectangle in window pixels with y growing upwards, so y1 is the bottom and y2 the top. Points
// on the edges count as inside.
struct Box {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool contains(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

// The map's state, one map at a time.
XPLMWindowID parkingMapWindow = nullptr;
// True from ParkingMap_Show until ParkingMap_Destroy; while it is false drawMap leaves the window
// empty. Hiding the window does not change it.
bool parkingMapHasAirport = false;
ParkingMapModel parkingMapModel;
// Index into the model's parkings, -1 for none. It is the same index as in the airport's own
// parking list, because the model keeps that order.
int selectedIdx = -1;
int hoveredIdx = -1;
bool parkingMapConfirmed = false;
// The hovered index the hover path was last worked out for. -1 means worked out for "nothing
// hovered", so -2 is needed to say "not worked out yet" and force a fresh result.
int parkingMapPreviewFor = -2;
std::vector<ParkMapPathPoint> parkingMapHoverPath;
std::vector<ParkMapPathPoint> parkingMapSelectedPath;
float parkingMapZoom = 1.0f;
// Offset of the view's centre from the middle of the airport, in degrees. Being in degrees, it
// keeps the same place in the centre when the zoom changes.
float parkingMapPanLat = 0.0f, parkingMapPanLon = 0.0f;
// Pixels per degree of latitude at zoom 1, recalculated on each drawn frame so that the map
// follows a resized window.
float parkingMapBaseScale = 1.0f;
float parkingMapCosLat = 1.0f;
// True once drawMap has filled in the projection for the current airport. Until then pixel
// positions mean nothing, so hit testing, panning and ParkingMap_Project check it first.
bool parkingMapValid = false;
bool parkingMapDragging = false;
int parkingMapDragLastX = 0, parkingMapDragLastY = 0;
Box parkingMapConfirmRect, parkingMapCancelRect;
bool parkingMapHasSavedPos = false;
int parkingMapSavedLeft = 0, parkingMapSavedTop = 0;

// The last frame's projection.
struct Projection {
    // The scale is pixels per degree of latitude; a degree of longitude takes scale times cosLat
    // pixels. The centre lands on the pixel (midX, midY).
    double centreLat = 0.0, centreLon = 0.0, scale = 1.0, cosLat = 1.0;
    int midX = 0, midY = 0;
    Box area;
};
Projection projection;
int edgesDrawn = 0;

// ---- the model ------------------------------------------------------------------------

double squared(double lat1, double lon1, double lat2, double lon2) {
    const double dLat = lat1 - lat2, dLon = lon1 - lon2;
    return dLat * dLat + dLon * dLon;
}

// Returns -1 when the model has no nodes. Of several nodes equally near, the one with the lowest
// index wins, since only a strictly smaller distance replaces the best.
int nearestNode(const ParkingMapModel& m, double lat, double lon) {
    int best = -1;
    double bestD = 0.0;
    for (std::size_t i = 0; i < m.nodes.size(); ++i) {
        const double d = squared(m.nodes[i].lat, m.nodes[i].lon, lat, lon);
        if (best < 0 || d < bestD) best = static_cast<int>(i), bestD = d;
    }
    return best;
}

// The nodes one node leads to in the preview search, in its order: the next and the
// previous node of the same group, its neighbours, its reverse list.
template <typename Visit>
void forEachLink(const ParkingMapModel& m, int i, Visit&& visit) {
    const auto& node = m.nodes[static_cast<std::size_t>(i)];
    const int n = static_cast<int>(m.nodes.size());
    if (i + 1 < n && m.nodes[static_cast<std::size_t>(i) + 1].group == node.group) visit(i + 1);
    if (i > 0 && m.nodes[static_cast<std::size_t>(i) - 1].group == node.group) visit(i - 1);
    for (int j : node.neighbours) visit(j);
    for (int j : node.incoming) visit(j);
}

// ---- drawing primitives ---------------------------------------------------------------

// The GL calls of the drawing.
void vertex(float x, float y) { glVertex2f(x, y); }
void colour(float red, float green, float blue, float alpha) { glColor4f(red, green, blue, alpha); }
void begin(GLenum mode) { glBegin(mode); }
void end() { glEnd(); }
void lineWidth(float width) { glLineWidth(width); }

// Switches to untextured, unlit drawing with alpha blending and no depth test. The see-through
// fills and halos depend on it.
void shapes() { XPLMSetGraphicsState(0, 0, 0, 0, 1, 0, 0); }

void fillBox(float l, float b, float r, float t, float red, float green, float blue, float alpha) {
    colour(red, green, blue, alpha);
    begin(GL_QUADS);
    vertex(l, b);
    vertex(r, b);
    vertex(r, t);
    vertex(l, t);
    end();
}

void dot(float x, float y, float radius, float red, float green, float blue, float alpha) {
    colour(red, green, blue, alpha);
    begin(GL_TRIANGLE_FAN);
    vertex(x, y);
    // Runs to 16 inclusive, giving 17 rim points: the last falls on the first again and closes the
    // circle.
    for (int i = 0; i <= 16; ++i) {
        const double a = 2.0 * kPi * i / 16.0;
        vertex(x + radius * static_cast<float>(std::cos(a)), y + radius * static_cast<float>(std::sin(a)));
    }
    end();
}

void glow(float x, float y, float radius, float red, float green, float blue, float centreAlpha) {
    begin(GL_TRIANGLE_FAN);
    colour(red, green, blue, centreAlpha);
    vertex(x, y);
    // Only the centre keeps its alpha; the rim's is 0, and the graphics library blends between the
    // two, which makes the soft edge.
    colour(red, green, blue, 0.0f);
    for (int i = 0; i <= 20; ++i) {
        const double a = 2.0 * kPi * i / 20.0;
        vertex(x + radius * static_cast<float>(std::cos(a)), y + radius * static_cast<float>(std::sin(a)));
    }
    end();
}

void line(float x1, float y1, float x2, float y2, float width, float red, float green, float blue, float alpha) {
    lineWidth(width);
    colour(red, green, blue, alpha);
    begin(GL_LINES);
    vertex(x1, y1);
    vertex(x2, y2);
    end();
}

// The text is copied because XPLMDrawString takes a pointer to writable characters. That call also
// changes the graphics state, so shapes() is set again here; otherwise the next fill or line would
// be drawn with the text's settings.
void text(int x, int y, const std::string& s, float red, float green, float blue, int font = xplmFont_Basic) {
    float rgb[3] = {red, green, blue};
    std::vector<char> buffer(s.begin(), s.end());
    buffer.push_back('\0');
    XPLMDrawString(rgb, x, y, buffer.data(), nullptr, font);
    shapes();
}

void button(const Box& box, const char* label, const float fill[4], const float border[4]) {
    fillBox(static_cast<float>(box.x1), static_cast<float>(box.y1), static_cast<float>(box.x2),
            static_cast<float>(box.y2), fill[0], fill[1], fill[2], fill[3]);
    lineWidth(1.0f);
    colour(border[0], border[1], border[2], border[3]);
    begin(GL_LINE_LOOP);
    vertex(static_cast<float>(box.x1), static_cast<float>(box.y1));
    vertex(static_cast<float>(box.x2), static_cast<float>(box.y1));
    vertex(static_cast<float>(box.x2), static_cast<float>(box.y2));
    vertex(static_cast<float>(box.x1), static_cast<float>(box.y2));
    end();
    const int width = box.x2 - box.x1, height = box.y2 - box.y1;
    const int length = static_cast<int>(std::char_traits<char>::length(label));
    // Centres the label by reckoning 6 pixels per character and 10 pixels of height. "Cancel"
    // takes 36 pixels, so in a box 90 wide and 24 high it starts 27 pixels in and 7 up.
    text(box.x1 + (width - 6 * length) / 2, box.y1 + (height - 10) / 2, label, 1.0f, 1.0f, 1.0f);
}

// Cohen-Sutherland clipping of a segment to the map area (at most 20 steps); false when
// nothing of it is inside.
bool clip(const Box& area, double& x1, double& y1, double& x2, double& y2) {
    const auto code = [&](double x, double y) {
        int c = 0;
        if (x < area.x1) c |= 1;
        if (x > area.x2) c |= 2;
        if (y < area.y1) c |= 4;
        if (y > area.y2) c |= 8;
        return c;
    };
    int c1 = code(x1, y1), c2 = code(x2, y2);
    for (int step = 0; step < 20; ++step) {
        if (!(c1 | c2)) return true;
        if (c1 & c2) return false;
        const int out = c1 ? c1 : c2;
        double x = 0.0, y = 0.0;
        if (out & 8) {
            // The division cannot be by zero: the bit is set on one end and not on the other,
            // since a shared bit has already returned, so the two y values differ. The same holds
            // for the other three cases.
            x = x1 + (x2 - x1) * (area.y2 - y1) / (y2 - y1);
            y = area.y2;
        } else if (out & 4) {
            x = x1 + (x2 - x1) * (area.y1 - y1) / (y2 - y1);
            y = area.y1;
        } else if (out & 2) {
            y = y1 + (y2 - y1) * (area.x2 - x1) / (x2 - x1);
            x = area.x2;
        } else {
            y = y1 + (y2 - y1) * (area.x1 - x1) / (x2 - x1);
            x = area.x1;
        }
        if (out == c1) {
            x1 = x, y1 = y, c1 = code(x1, y1);
        } else {
            x2 = x, y2 = y, c2 = code(x2, y2);
        }
    }
    return !(c1 | c2);
}

struct Point {
    int x, y;
};

Point project(double lat, double lon) {
    const Projection& p = projection;
    return {CheckedScreenCoordinate((lon - p.centreLon) * p.cosLat * p.scale + p.midX),
            CheckedScreenCoordinate((lat - p.centreLat) * p.scale + p.midY)};
}

// Segments in one stroke: each pair (a, b) clipped to the map area.
struct Strokes {
    std::vector<float> vertices;
    // Clipping here keeps lines out of the header and the bottom text, as nothing else limits
    // drawing to the map area. A segment wholly outside adds nothing.
    void add(Point a, Point b) {
        double x1 = a.x, y1 = a.y, x2 = b.x, y2 = b.y;
        if (!clip(projection.area, x1, y1, x2, y2)) return;
        vertices.insert(vertices.end(), {static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                                         static_cast<float>(y2)});
    }
    // May be called several times on the same segments, so a wide faint stroke and a thin stronger
    // one can be laid over each other without projecting and clipping again.
    void draw(float width, float red, float green, float blue, float alpha) const {
        if (vertices.empty()) return;
        lineWidth(width);
        colour(red, green, blue, alpha);
        begin(GL_LINES);
        for (std::size_t i = 0; i + 1 < vertices.size(); i += 2) vertex(vertices[i], vertices[i + 1]);
        end();
    }
};

void pathStrokes(const std::vector<ParkMapPathPoint>& path, const float rgb[3], float wideAlpha, float thinAlpha) {
    Strokes s;
    // Starts at the second point and looks back, so an empty path or a single point gives no
    // segment and no index below zero.
    for (std::size_t i = 1; i < path.size(); ++i)
        s.add(project(path[i - 1].lat, path[i - 1].lon), project(path[i].lat, path[i].lon));
    s.draw(5.0f, rgb[0], rgb[1], rgb[2], wideAlpha);
    s.draw(1.0f, rgb[0], rgb[1], rgb[2], thinAlpha);
}

// Headings turn clockwise from north, so the sine goes to x and the cosine to y: heading 90 draws
// a tick to the right.
void tick(Point p, float heading, float length, float red, float green, float blue) {
    const double h = heading * kPi / 180.0;
    line(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.x + length * std::sin(h)),
         static_cast<float>(p.y + length * std::cos(h)), 1.0f, red, green, blue, 0.5f);
}

void drawRunways() {
    const auto& ends = parkingMapModel.runwayEnds;
    Strokes runway;
    // Ends are taken in pairs, 0 with 1 and 2 with 3, as the two ends of one runway. The pairing
    // rests on the order of the list, so sorting or filtering runwayEnds would join ends of
    // different runways.
    for (std::size_t k = 0; k < ends.size(); k += 2) {
        const auto& a = ends[k];
        double lat2 = 0.0, lon2 = 0.0;
        if (k + 1 < ends.size()) {
            lat2 = ends[k + 1].lat;
            lon2 = ends[k + 1].lon;
        } else {
            // A last end without a partner is drawn 0.02 degrees along its heading, about 1.2
            // nautical miles. The longitude part is divided by cosLat because project() multiplies
            // by it, which keeps the drawn length the same in every direction.
            const double h = a.heading * kPi / 180.0;
            lat2 = a.lat + 0.02 * std::cos(h);
            lon2 = a.lon + 0.02 * std::sin(h) / projection.cosLat;
        }
        runway.add(project(a.lat, a.lon), project(lat2, lon2));
    }
    runway.draw(8.0f, 0.5f, 0.5f, 0.5f, 0.5f);
    runway.draw(4.0f, 0.9f, 0.2f, 0.2f, 0.096f);
    runway.draw(1.0f, 0.9f, 0.2f, 0.2f, 0.8f);
    for (const auto& end : ends) {
        const Point p = project(end.lat, end.lon);
        if (projection.area.contains(p.x, p.y)) text(p.x + 10, p.y + 4, end.name, 1.0f, 0.3f, 0.3f);
    }
}

void drawTaxiNetwork() {
    Strokes edges;
    const auto& nodes = parkingMapModel.nodes;
    for (const auto& e : parkingMapModel.edges) {
        // The edge indices are used unchecked, because ParkingMap_ModelOf builds edges from
        // neighbours it has already kept within the node list.
        const auto& a = nodes[static_cast<std::size_t>(e.first)];
        const auto& b = nodes[static_cast<std::size_t>(e.second)];
        edges.add(project(a.lat, a.lon), project(b.lat, b.lon));
    }
    // Each segment left after clipping holds four numbers, so this counts the edges with a visible
    // part, not the edges of the model.
    edgesDrawn = static_cast<int>(edges.vertices.size() / 4);
    edges.draw(3.0f, 0.35f, 0.35f, 0.4f, 0.06f);
    edges.draw(1.0f, 0.35f, 0.35f, 0.4f, 0.5f);
}

// In the headset the pointer is not the desktop's mouse: where it last stood over the map
// comes from the window's own cursor and click callbacks, in the window's frame.
bool headsetPointerKnown = false;
int headsetPointerX = 0, headsetPointerY = 0;

// The parking nearest the point (mx, my) within the hover radius, with its preview path.
void hoverAt(int mx, int my, bool pointerOverMap) {
    hoveredIdx = -1;
    long best = kHoverRadiusSquared;
    const auto& parkings = parkingMapModel.parkings;
    for (std::size_t i = 0; pointerOverMap && i < parkings.size(); ++i) {
        if (!parkings[i].offered) continue;
        const Point p = project(parkings[i].lat, parkings[i].lon);
        if (!projection.area.contains(p.x, p.y)) continue;
        const long dx = p.x - mx, dy = p.y - my;
        const long d = dx * dx + dy * dy;
        if (d < best) best = d, hoveredIdx = static_cast<int>(i);
    }
    // The route search runs when the hovered stand changes, not on every frame. While the pointer
    // stays on one stand, its preview keeps starting from where the aircraft was when the hover
    // began.
    if (hoveredIdx == parkingMapPreviewFor) return;
    parkingMapPreviewFor = hoveredIdx;
    if (hoveredIdx >= 0)
        parkingMapHoverPath = ParkingMap_PreviewPath(parkingMapModel, pilotObj.lat, pilotObj.lon, hoveredIdx);
    else if (selectedIdx >= 0)
        parkingMapHoverPath = parkingMapSelectedPath;
    else
        parkingMapHoverPath.clear();
}

// The hover where the pointer stands now.
void updateHover() {
    if (VrWindows_InVr(parkingMapWindow)) {
        hoverAt(headsetPointerX, headsetPointerY, headsetPointerKnown);
        return;
    }
    // Forgets the headset pointer on the desktop, so that a later return to the headset hovers
    // nothing until a callback reports a new position.
    headsetPointerKnown = false;
    int mx = 0, my = 0;
    XPLMGetMouseLocationGlobal(&mx, &my);
    hoverAt(mx, my, true);
}

void drawParkings() {
    const auto& parkings = parkingMapModel.parkings;
    for (std::size_t i = 0; i < parkings.size(); ++i) {
        const auto& pk = parkings[i];
        const Point p = project(pk.lat, pk.lon);
        if (!projection.area.contains(p.x, p.y)) continue;
        const float x = static_cast<float>(p.x), y = static_cast<float>(p.y);
        const int index = static_cast<int>(i);
        // The selected style is tested first, so a stand that is both selected and hovered keeps
        // its green mark.
        if (index == selectedIdx) {
            glow(x, y, 18.0f, 0.2f, 0.9f, 0.2f, 0.15f);
            dot(x, y, 5.0f, 0.3f, 1.0f, 0.3f, 1.0f);
            tick(p, pk.heading, 12.0f, 0.3f, 1.0f, 0.3f);
            text(p.x + 8, p.y - 3, pk.name, 0.3f, 1.0f, 0.3f);
        } else if (index == hoveredIdx) {
            glow(x, y, 14.0f, 0.2f, 0.8f, 1.0f, 0.12f);
            dot(x, y, 5.0f, 0.2f, 0.9f, 1.0f, 1.0f);
            tick(p, pk.heading, 12.0f, 0.2f, 0.9f, 1.0f);
            text(p.x + 8, p.y - 3, pk.name, 0.2f, 0.9f, 1.0f);
        } else if (!pk.offered) {
            // Not for this aircraft, or beyond the lights' reach: a dim mark, no name.
            dot(x, y, 2.5f, 0.45f, 0.45f, 0.45f, 0.6f);
        } else {
            if (pk.gate)
                dot(x, y, 3.5f, 0.4f, 0.85f, 1.0f, 0.9f);
            else
                dot(x, y, 3.5f, 0.25f, 0.55f, 0.8f, 0.7f);
            // Heading ticks for ordinary stands wait until zoom 2, which keeps a crowded apron
            // readable when the whole airport is shown.
            if (parkingMapZoom >= 2.0f) {
                if (pk.gate)
                    tick(p, pk.heading, 8.0f, 0.4f, 0.85f, 1.0f);
                else
                    tick(p, pk.heading, 8.0f, 0.25f, 0.55f, 0.8f);
            }
            text(p.x + 8, p.y - 3, pk.name, 0.75f, 0.75f, 0.75f);
        }
    }
}

void drawAircraft() {
    const Point p = project(pilotObj.lat, pilotObj.lon);
    if (!projection.area.contains(p.x, p.y)) return;
    const float x = static_cast<float>(p.x), y = static_cast<float>(p.y);
    // Swings between 0 and 1 about every 2.1 seconds, so the halo's radius moves between 16 and 20
    // pixels. It follows elapsed time and not the frame count, so the rate is the same at any
    // frame rate.
    const float pulse = 0.5f + 0.5f * static_cast<float>(std::sin(3.0 * XPLMGetElapsedTime()));
    glow(x, y, 16.0f + 4.0f * pulse, 0.2f, 1.0f, 0.3f, 0.12f + 0.05f * pulse);
    dot(x, y, 5.0f, 0.3f, 1.0f, 0.4f, 1.0f);
    // The map is drawn to true north: the nose along the true heading, not the magnetic one.
    const double h = TrueHeadingOf(&pilotObj) * kPi / 180.0;
    line(x, y, x + 16.0f * static_cast<float>(std::sin(h)), y + 16.0f * static_cast<float>(std::cos(h)), 2.0f, 0.3f,
         1.0f, 0.4f, 0.7f);
}

// A degree of latitude is 60 nautical miles, which turns the scale into miles. The bar takes the
// first listed length that is at least 12% of the map's width. With a map 876 pixels wide and a
// scale of 17520, the width is 3 nm and 12% of it is 0.36, so 0.5 nm is chosen and drawn 146
// pixels long.
void drawScaleBar(int L, int R, int B, int mapRight, int mapWidth) {
    const double scale = projection.scale;
    const double widthNm = mapWidth * 60.0 / scale;
    double length = 500.0;
    for (double candidate : {0.1, 0.25, 0.5, 1.0, 2.0, 5.0, 10.0, 25.0, 50.0, 100.0, 250.0})
        if (candidate >= 0.12 * widthNm) {
            length = candidate;
            break;
        }
    int pixels = static_cast<int>(length * scale / 60.0);
    pixels = std::min(std::max(pixels, 1), mapWidth / 3);
    const int x2 = mapRight - 10;
    int x1 = x2 - pixels;
    if (x1 <= L + 21) x1 = L + 22;
    int end = x1 + pixels;
    if (x1 + pixels >= R - 15) end = R - 16;
    const float y = static_cast<float>(B + 54);
    line(static_cast<float>(x1), y, static_cast<float>(end), y, 1.0f, 1.0f, 1.0f, 1.0f, 0.4f);
    line(static_cast<float>(x1), static_cast<float>(B + 51), static_cast<float>(x1), static_cast<float>(B + 57), 1.0f,
         1.0f, 1.0f, 1.0f, 0.4f);
    line(static_cast<float>(end), static_cast<float>(B + 51), static_cast<float>(end), static_cast<float>(B + 57), 1.0f,
         1.0f, 1.0f, 1.0f, 0.4f);
    char label[32];
    // Lengths below one mile need decimals, such as "0.25 nm"; from one mile up the listed lengths
    // are whole numbers.
    if (length < 1.0)
        std::snprintf(label, sizeof label, "%.2g nm", length);
    else
        std::snprintf(label, sizeof label, "%.0f nm", length);
    text(x1 - 10 + pixels / 2, B + 59, label, 1.0f, 1.0f, 1.0f, xplmFont_Proportional);
}

void drawBottomLine(int L, int R, int B) {
    if (selectedIdx >= 0 && selectedIdx < static_cast<int>(parkingMapModel.parkings.size())) {
        const auto& pk = parkingMapModel.parkings[static_cast<std::size_t>(selectedIdx)];
        char line[160];
        // A very long stand name is cut to fit the buffer instead of overrunning it.
        std::snprintf(line, sizeof line, "Selected: %s  (%s)", pk.name.c_str(), pk.gate ? "gate" : "ramp");
        text(L + 12, B + 12, line, 0.3f, 1.0f, 0.3f);
    } else {
        text(L + 12, B + 12, "Click a parking spot to select", 0.5f, 0.5f, 0.5f);
    }
    text(R - 180, B + 12, "Scroll=zoom  Drag=pan", 0.5f, 0.5f, 0.5f);
    dot(static_cast<float>(L + 16), static_cast<float>(B + 30), 3.0f, 0.4f, 0.85f, 1.0f, 0.9f);
    text(L + 24, B + 26, "gate", 0.5f, 0.5f, 0.5f);
    dot(static_cast<float>(L + 67), static_cast<float>(B + 30), 3.0f, 0.25f, 0.55f, 0.8f, 0.7f);
    text(L + 75, B + 26, "ramp/other", 0.5f, 0.5f, 0.5f);
    dot(static_cast<float>(L + 168), static_cast<float>(B + 30), 2.5f, 0.45f, 0.45f, 0.45f, 0.6f);
    text(L + 176, B + 26, "not for this aircraft", 0.5f, 0.5f, 0.5f);
}

// The order matters: the button boxes come first, then the projection, then the hover, which needs
// the projection, and last the marks and paths that depend on the hover. Later drawing covers
// earlier drawing, so stands and the aircraft lie on top of runways and taxi lines.
void drawMap(XPLMWindowID window, void*) {
    MUI_RaiseIfAsked(window);
    if (!parkingMapHasAirport) return;
    int L = 0, T = 0, R = 0, B = 0;
    XPLMGetWindowGeometry(window, &L, &T, &R, &B);
    shapes();
    fillBox(static_cast<float>(L), static_cast<float>(B), static_cast<float>(R), static_cast<float>(T), 0.08f, 0.1f,
            0.14f, 0.92f);
    fillBox(static_cast<float>(L), static_cast<float>(T - 2), static_cast<float>(R), static_cast<float>(T),
            themeAccent[0], themeAccent[1], themeAccent[2], 0.8f);
    text(L + 12, T - 22, "Select Parking", 1.0f, 1.0f, 1.0f);

    // Worked out from the window's present edges on each frame and kept for mouseMap, so clicks
    // are tested against the buttons as they were last drawn, even after the window was moved or
    // resized.
    parkingMapCancelRect = {R - 102, T - 34, R - 12, T - 10};
    parkingMapConfirmRect = {R - 200, T - 34, R - 110, T - 10};
    static const float kCancelFill[4] = {0.15f, 0.18f, 0.22f, 0.9f};
    static const float kGreyBorder[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    static const float kIdleFill[4] = {0.1f, 0.1f, 0.12f, 0.7f};
    static const float kSelectedFill[4] = {0.15f, 0.25f, 0.15f, 0.9f};
    static const float kSelectedBorder[4] = {0.3f, 1.0f, 0.3f, 0.8f};
    button(parkingMapCancelRect, "Cancel", kCancelFill, kGreyBorder);
    const bool selected = selectedIdx >= 0;
    button(parkingMapConfirmRect, "Confirm", selected ? kSelectedFill : kIdleFill,
           selected ? kSelectedBorder : kGreyBorder);

    const int mapLeft = L + 12, mapRight = R - 12, mapBottom = B + 40, mapTop = T - 36;
    const int width = mapRight - mapLeft, height = mapTop - mapBottom;
    // A map area under 50 pixels either way is not drawn. The buttons are already placed by then,
    // so Cancel still works in such a window.
    if (width <= 49 || height <= 49) return;
    // Returns before the projection is set, so parkingMapValid stays false and clicks look for no
    // stand.
    if (parkingMapModel.parkings.empty()) {
        text(L - 38 + width / 2, B + 40 + height / 2, "No parkings available", 0.5f, 0.5f, 0.5f);
        return;
    }

    const ParkingMapModel& m = parkingMapModel;
    const double latSpan = std::max(m.maxLat - m.minLat, 0.001);
    const double lonSpan = std::max(m.maxLon - m.minLon, 0.001);
    const double middleLat = (m.minLat + m.maxLat) / 2.0, middleLon = (m.minLon + m.maxLon) / 2.0;
    parkingMapCosLat = static_cast<float>(std::cos(kPi * middleLat / 180.0));
    // The smaller of the two fits is taken so that the whole airport is visible at zoom 1. A 900
    // by 700 window leaves a map of 876 by 624; with spans of 0.05 degrees of latitude and 0.08 of
    // longitude at cosLat 0.5, the width would allow 21900 and the height 12480, so 12480 is used.
    parkingMapBaseScale = static_cast<float>(std::min(width / (lonSpan * parkingMapCosLat), height / latSpan));
    projection.centreLat = middleLat + parkingMapPanLat;
    projection.centreLon = middleLon + parkingMapPanLon;
    projection.cosLat = parkingMapCosLat;
    projection.scale = static_cast<double>(parkingMapBaseScale) * parkingMapZoom;
    projection.midX = mapLeft + width / 2;
    projection.midY = mapBottom + height / 2;
    projection.area = {mapLeft, mapBottom, mapRight, mapTop};
    parkingMapValid = true;

    glEnable(GL_LINE_SMOOTH);
    drawRunways();
    drawTaxiNetwork();
    // Done on each frame because panning, zooming or resizing can bring another stand under a
    // pointer that has not moved.
    updateHover();
    if (hoveredIdx >= 0) {
        static const float kHover[3] = {1.0f, 0.9f, 0.2f};
        // While another stand is hovered its path is shown in place of the selected one; the
        // selected path returns when the hover ends.
        pathStrokes(parkingMapHoverPath, kHover, 0.084f, 0.7f);
    } else if (selectedIdx >= 0) {
        static const float kSelected[3] = {0.3f, 1.0f, 0.3f};
        pathStrokes(parkingMapSelectedPath, kSelected, 0.096f, 0.8f);
    }
    drawParkings();
    drawAircraft();
    drawScaleBar(L, R, B, mapRight, width);
    // Line smoothing and width are graphics state shared with whatever is drawn next, so both are
    // put back.
    glDisable(GL_LINE_SMOOTH);
    lineWidth(1.0f);
    drawBottomLine(L, R, B);
}

// Each event is answered with 1, so a click on the map does not pass through to what lies behind
// it.
int mouseMap(XPLMWindowID window, int x, int y, XPLMMouseStatus status, void*) {
    if (status == xplm_MouseDown && VrWindows_InVr(window)) {
        headsetPointerKnown = true;
        headsetPointerX = x;
        headsetPointerY = y;
    }
    if (status == xplm_MouseDown) {
        // The parking under the click itself: the pointer may have come there since the
        // map was last drawn (the simulator draws a window 0, 1 or more times a frame).
        if (parkingMapValid) hoverAt(x, y, true);
        // The buttons are tested before the stands: they end 2 pixels above the map, and a stand
        // near the map's top edge has a hover reach of nearly 15 pixels, so one click could match
        // both. Without a selection, Confirm does nothing of its own.
        if (selectedIdx >= 0 && parkingMapConfirmRect.contains(x, y)) {
            LogDebug(kMouseTag, "Confirm clicked, selectedIdx=%d", selectedIdx);
            parkingMapConfirmed = true;
            ParkingMap_Hide();
            return 1;
        }
        if (parkingMapCancelRect.contains(x, y)) {
            LogDebug(kMouseTag, "Cancel clicked");
            // Clearing both the index and the flag makes ParkingMap_HasSelection answer false
            // after a cancel, even when a stand had been clicked.
            selectedIdx = -1;
            parkingMapConfirmed = false;
            ParkingMap_Hide();
            CreateDialogControl(30, 100, 230, 80, "Ground");
            return 1;
        }
        // A press that hits neither a button nor a stand starts a pan.
        if (hoveredIdx < 0) {
            parkingMapDragging = true;
            parkingMapDragLastX = x;
            parkingMapDragLastY = y;
            return 1;
        }
        LogDebug(kMouseTag, "Parking spot clicked, hoveredIdx=%d", hoveredIdx);
        selectedIdx = hoveredIdx;
        // hoverAt has just made the hover path match this stand, so it can be copied without a
        // second search.
        parkingMapSelectedPath = parkingMapHoverPath;
        return 1;
    }
    if (status == xplm_MouseDrag && parkingMapDragging) {
        if (parkingMapValid) {
            const float scale = parkingMapBaseScale * parkingMapZoom;
            // The centre moves against the pointer, so the ground appears to stick to it. At a
            // scale of 10000 and cosLat 0.5, dragging 50 pixels to the right moves the centre 0.01
            // degrees west.
            parkingMapPanLat -= static_cast<float>(y - parkingMapDragLastY) / scale;
            parkingMapPanLon -= static_cast<float>(x - parkingMapDragLastX) / (scale * parkingMapCosLat);
        }
        // Stored on each drag event, because the next step is measured from here and not from
        // where the drag began.
        parkingMapDragLastX = x;
        parkingMapDragLastY = y;
        return 1;
    }
    if (status == xplm_MouseUp) parkingMapDragging = false;
    return 1;
}

// In the headset this callback is what keeps the pointer position current between clicks. The
// arrow over a stand shows that a click would select it.
XPLMCursorStatus cursorMap(XPLMWindowID window, int x, int y, void*) {
    if (VrWindows_InVr(window)) {
        headsetPointerKnown = true;
        headsetPointerX = x;
        headsetPointerY = y;
    }
    return hoveredIdx >= 0 ? xplm_CursorArrow : xplm_CursorDefault;
}

int wheelMap(XPLMWindowID, int, int, int, int clicks, void*) {
    // One step per event, however many clicks it reports. The two factors nearly cancel (1.15
    // times 0.87 is 1.0005), so a step in and a step out return almost to the same zoom. The pan
    // is left alone, so zooming is about the map's centre and not the pointer.
    parkingMapZoom *= clicks >= 1 ? 1.15f : 0.87f;
    parkingMapZoom = std::min(std::max(parkingMapZoom, kMinZoom), kMaxZoom);
    return 1;
}

void keyMap(XPLMWindowID, char, XPLMKeyFlags, char, void*, int) {}

// The map has no right-click action: the click is taken, so it reaches nothing behind.
int rightClickMap(XPLMWindowID, int, int, XPLMMouseStatus, void*) { return 1; }

// Has to run while the window still exists, so it comes before the window is destroyed. The size
// is not kept: ParkingMap_Show works it out again from the screen.
void rememberPosition() {
    if (!parkingMapWindow || VrWindows_InVr(parkingMapWindow)) return;  // none on the monitors in VR
    int left = 0, top = 0;
    XPLMGetWindowGeometry(parkingMapWindow, &left, &top, nullptr, nullptr);
    parkingMapHasSavedPos = true;
    parkingMapSavedLeft = left;
    parkingMapSavedTop = top;
}

}  // namespace

// Copies what the map needs, so drawing and searching do not touch the airport again. Parkings,
// nodes and runway ends keep the airport's order, which the stand index, the group links and the
// runway pairing all rely on.
ParkingMapModel ParkingMap_ModelOf(const Parser& airport) {
    ParkingMapModel m;
    for (const auto& r : airport.runways) m.runwayEnds.push_back({r.name, r.lat, r.lon, r.heading});
    // Offered: a stand that takes the flight's aircraft and that the taxi lights reach from
    // where it stands (the stands ground may give it).
    const std::vector<bool> offered =
        ArrivalParkingsOffered(airport, pilotObj.RunwayArrival.name, pilotObj.lat, pilotObj.lon,
                               TrueHeadingOf(&pilotObj), ArrivalAircraftCategory(&pilotObj));
    for (std::size_t k = 0; k < airport.parkings.size(); ++k) {
        const auto& p = airport.parkings[k];
        // A stand beyond the end of the offered list counts as not offered, so a shorter or empty
        // list leaves dim marks instead of reading past its end.
        m.parkings.push_back({p.name, p.isGate == 1, p.lat, p.lon, p.heading, k < offered.size() && offered[k]});
    }
    const int n = static_cast<int>(airport.puntiTaxi.size());
    m.nodes.reserve(airport.puntiTaxi.size());
    // Links to nodes that do not exist are dropped here, once, which is why the drawing and both
    // searches can index nodes without checking.
    const auto inRange = [n](int j) { return j >= 0 && j < n; };
    for (const auto& t : airport.puntiTaxi) {
        ParkingMapModel::Node node;
        node.group = t.group;
        node.lat = t.lat;
        node.lon = t.lon;
        node.isRunway = t.isRunway;
        for (int j : t.neighbours)
            if (inRange(j)) node.neighbours.push_back(j);
        for (int j : t.incoming)
            if (inRange(j)) node.incoming.push_back(j);
        m.nodes.push_back(std::move(node));
    }
    // Every edge once, whichever end has the lower index: a one-way edge listed only at its
    // higher-index end is drawn too.
    for (int i = 0; i < n; ++i)
        for (int j : m.nodes[static_cast<std::size_t>(i)].neighbours) {
            if (j == i) continue;
            // If 3 and 7 list each other, 3 adds the edge (3, 7), and 7 then finds itself in 3's
            // list and skips it. If only 7 lists 3, the edge is added as (7, 3).
            if (j < i) {
                const auto& back = m.nodes[static_cast<std::size_t>(j)].neighbours;
                if (std::find(back.begin(), back.end(), i) != back.end()) continue;
            }
            m.edges.emplace_back(i, j);
        }
    // One entry per stand in the same order, -1 throughout when there are no nodes. Finding them
    // here saves a scan of the network for each preview.
    for (const auto& p : m.parkings) m.parkingNearestNode.push_back(nearestNode(m, p.lat, p.lon));

    bool any = false;
    const auto extend = [&](double lat, double lon) {
        // The first point sets all four limits, so the starting values of the model do not pull
        // the bounds towards themselves.
        if (!any) {
            m.minLat = m.maxLat = lat;
            m.minLon = m.maxLon = lon;
            any = true;
            return;
        }
        m.minLat = std::min(m.minLat, lat), m.maxLat = std::max(m.maxLat, lat);
        m.minLon = std::min(m.minLon, lon), m.maxLon = std::max(m.maxLon, lon);
    };
    for (const auto& p : m.parkings) extend(p.lat, p.lon);
    for (const auto& t : m.nodes) extend(t.lat, t.lon);
    for (const auto& r : m.runwayEnds) extend(r.lat, r.lon);
    // Adds 8% of the span on each side, at least 0.001 degrees, so marks do not sit on the map's
    // edge and a single point still has an extent. A span of 0.05 degrees gains 0.004 on either
    // side.
    const double padLat = std::max(0.001, 0.08 * (m.maxLat - m.minLat));
    const double padLon = std::max(0.001, 0.08 * (m.maxLon - m.minLon));
    m.minLat -= padLat, m.maxLat += padLat;
    m.minLon -= padLon, m.maxLon += padLon;
    return m;
}

// Returns the points from a taxi node near the aircraft to the stand itself, or an empty path when
// no route can be shown. A first flood marks the usable part of the network, the start is picked
// from it, and a breadth-first search then runs to the stand's nearest node. The route has the
// fewest links, which need not be the shortest distance, and it ignores one-way directions.
std::vector<ParkMapPathPoint> ParkingMap_PreviewPath(const ParkingMapModel& m, double aircraftLat, double aircraftLon,
                                                     int parking) {
    std::vector<ParkMapPathPoint> path;
    if (parking < 0 || parking >= static_cast<int>(m.parkings.size())) {
        LogDebug(kPreviewTag, "parkIdx out of range");
        return path;
    }
    const int n = static_cast<int>(m.nodes.size());
    if (n == 0) {
        LogDebug(kPreviewTag, "no taxi nodes available");
        return path;
    }
    const auto& target = m.parkings[static_cast<std::size_t>(parking)];

    // The part of the network the parkings are on.
    std::vector<char> marked(static_cast<std::size_t>(n), 0);
    std::deque<int> queue;
    // A node is marked when it is queued, not when it is taken out, so it enters the queue once
    // and the flood ends even where taxiways form loops.
    const auto seed = [&](int i) {
        if (i < 0 || marked[static_cast<std::size_t>(i)]) return;
        marked[static_cast<std::size_t>(i)] = 1;
        queue.push_back(i);
    };
    // Seeds the flood with nodes within 0.01 degrees of the stand, as 0.01 squared is 0.0001.
    // Together with the nearest node of each stand this may mark several separate pieces of
    // network, so a marked start does not prove that the stand can be reached.
    for (int i = 0; i < n; ++i)
        if (squared(m.nodes[static_cast<std::size_t>(i)].lat, m.nodes[static_cast<std::size_t>(i)].lon, target.lat,
                    target.lon) < 0.0001)
            seed(i);
    for (int i : m.parkingNearestNode) seed(i);
    int componentSize = 0;
    while (!queue.empty()) {
        const int i = queue.front();
        queue.pop_front();
        ++componentSize;
        forEachLink(m, i, seed);
    }

    int start = -1;
    double startD = 0.0;
    // The first pass leaves out runway nodes, so an aircraft beside a runway starts from a
    // taxiway. The second pass accepts them, and it runs only if the first found nothing.
    for (int pass = 0; pass < 2 && start < 0; ++pass)
        for (int i = 0; i < n; ++i) {
            const auto& node = m.nodes[static_cast<std::size_t>(i)];
            if (!marked[static_cast<std::size_t>(i)] || (pass == 0 && node.isRunway)) continue;
            const double d = squared(node.lat, node.lon, aircraftLat, aircraftLon);
            if (start < 0 || d < startD) start = i, startD = d;
        }
    if (start < 0) {
        LogDebug(kPreviewTag, "no start node in parking-connected component near aircraft");
        return path;
    }
    if (developerDEBUG) {
        const auto& s = m.nodes[static_cast<std::size_t>(start)];
        LogDebug(kPreviewTag, "BFS start: node=%d grp=%d neigh=%d rev=%d isRwy=%d compSize=%d/%d", start, s.group,
                 static_cast<int>(s.neighbours.size()), static_cast<int>(s.incoming.size()), s.isRunway ? 1 : 0,
                 componentSize, n);
    }
    int end = m.parkingNearestNode[static_cast<std::size_t>(parking)];
    // When the aircraft's nearest node is also the stand's, there is no route between nodes to
    // show and the path stays empty.
    if (end < 0 || end == start) {
        LogDebug(kPreviewTag, "no end node or same as start");
        return path;
    }

    // Serves as both the visited mark and the way back: -2 is not reached, -1 is the start, and
    // any other value is the node it was reached from.
    std::vector<int> parent(static_cast<std::size_t>(n), -2);
    parent[static_cast<std::size_t>(start)] = -1;
    queue.assign(1, start);
    int visited = 0;
    bool reached = false;
    while (!queue.empty() && !reached) {
        const int i = queue.front();
        queue.pop_front();
        ++visited;
        forEachLink(m, i, [&](int j) {
            // The first arrival at a node is kept, and breadth-first order makes that the one with
            // the fewest links. Once the end is reached, the remaining links of the current node
            // are ignored.
            if (reached || parent[static_cast<std::size_t>(j)] != -2) return;
            parent[static_cast<std::size_t>(j)] = i;
            if (j == end) reached = true;
            queue.push_back(j);
        });
    }
    // When the network is split, the path leads to the reached node closest to the stand instead.
    // If that is the start itself, no progress is possible and the path stays empty.
    if (!reached) {
        int fallback = -1;
        double best = 0.0;
        for (int i = 0; i < n; ++i) {
            if (parent[static_cast<std::size_t>(i)] == -2) continue;
            const auto& node = m.nodes[static_cast<std::size_t>(i)];
            const double d = squared(node.lat, node.lon, target.lat, target.lon);
            if (fallback < 0 || d < best) fallback = i, best = d;
        }
        if (fallback < 0 || fallback == start) {
            const auto& s = m.nodes[static_cast<std::size_t>(start)];
            const auto& e = m.nodes[static_cast<std::size_t>(end)];
            LogDebug(kPreviewTag,
                     "BFS no path found: start=%d end=%d (N=%d) visited=%d startGrp=%d endGrp=%d startNeigh=%d "
                     "startRev=%d endNeigh=%d endRev=%d endVisited=%d",
                     start, end, n, visited, s.group, e.group, static_cast<int>(s.neighbours.size()),
                     static_cast<int>(s.incoming.size()), static_cast<int>(e.neighbours.size()),
                     static_cast<int>(e.incoming.size()), parent[static_cast<std::size_t>(end)] != -2 ? 1 : 0);
            return path;
        }
        if (developerDEBUG)
            LogDebug(kPreviewTag, "BFS fallback: original end=%d unreachable, using visited node %d (dist=%.6f)", end,
                     fallback, std::sqrt(best));
        end = fallback;
    }
    // Walks back from the end until the start's parent of -1. With start 4, then 9, then end 2, it
    // collects 2, 9, 4; the reversal gives 4, 9, 2, and the stand's own position follows.
    for (int i = end; i >= 0; i = parent[static_cast<std::size_t>(i)])
        path.push_back({m.nodes[static_cast<std::size_t>(i)].lat, m.nodes[static_cast<std::size_t>(i)].lon});
    std::reverse(path.begin(), path.end());
    path.push_back({target.lat, target.lon});
    return path;
}

// May be called while a map is already open: the old window is destroyed and a new one made, and
// any selection not yet collected is lost.
void ParkingMap_Show(const Parser& airport) {
    parkingMapModel = ParkingMap_ModelOf(airport);
    parkingMapHasAirport = true;
    parkingMapZoom = 1.0f;
    parkingMapPanLat = parkingMapPanLon = 0.0f;
    hoveredIdx = selectedIdx = -1;
    parkingMapConfirmed = false;
    parkingMapDragging = false;
    parkingMapHoverPath.clear();
    parkingMapSelectedPath.clear();
    parkingMapValid = false;
    // Needed because the new airport may have a hovered stand with the same index as before, and
    // its path would then not be worked out.
    parkingMapPreviewFor = -2;
    if (developerDEBUG)
        LogDebug(kTag, "ParkingMap_Show: %d parkings, %d taxi nodes", static_cast<int>(airport.parkings.size()),
                 static_cast<int>(airport.puntiTaxi.size()));

    if (parkingMapWindow) {
        // The window is taken off the headset list before it is destroyed, so that list does not
        // keep a handle to a window that no longer exists.
        VrWindows_Forget(parkingMapWindow);
        XPLMDestroyWindow(parkingMapWindow);
        parkingMapWindow = nullptr;
    }

    int l = 0, t = 0, r = 0, b = 0;
    MUI_GetUIBounds(&l, &t, &r, &b);
    // As large as the screen holds, up to its full size, below the top margin (the
    // title bar) and inside the edges; the map takes the room left by its header.
    const int width = std::max(500, std::min(kWidth, r - l - 20));
    const int height = std::max(400, std::min(kHeight, t - b - 50));
    int left = (l + r) / 2 - width / 2;
    int top = (t + b) / 2 + height / 2;
    if (parkingMapHasSavedPos) {
        left = parkingMapSavedLeft;
        top = parkingMapSavedTop;
    }
    // A saved position may come from a larger screen, so it is pulled back inside. The right edge
    // is corrected before the left, and the bottom correction is capped at 40 below the top; on a
    // screen too small for the window, the left edge and the title bar stay in view.
    if (left + width - 1 >= r - 10) left = r - width - 10;
    if (left <= l + 9) left = l + 10;
    if (top >= t - 39) top = t - 40;
    if (top - (height - 1) <= b + 10) top = std::min(t - 40, b + height + 10);

    parkingMapWindow =
        MUI_CreatePlainWindow(left, top, left + width, top - height,
                              {VORLANE_GUARDED(drawMap), VORLANE_GUARDED(mouseMap), VORLANE_GUARDED(keyMap),
                               VORLANE_GUARDED(cursorMap), VORLANE_GUARDED(wheelMap), VORLANE_GUARDED(rightClickMap)});
    XPLMSetWindowPositioningMode(parkingMapWindow, xplm_WindowPositionFree, -1);
    XPLMSetWindowResizingLimits(parkingMapWindow, 500, 400, 2000, 1400);
    XPLMSetWindowTitle(parkingMapWindow, "Select Parking");
    VrWindows_Follow(parkingMapWindow);
}

// The window is hidden and not destroyed, and the model and selection stay. A confirmed stand is
// collected after this call, and ParkingMap_ChoiceFits still needs the model to compare it with.
void ParkingMap_Hide() {
    LogDebug(kTag, "ParkingMap_Hide called");
    if (!parkingMapWindow) return;
    rememberPosition();
    XPLMSetWindowIsVisible(parkingMapWindow, 0);
}

void ParkingMap_Destroy() {
    if (parkingMapWindow) {
        rememberPosition();
        VrWindows_Forget(parkingMapWindow);
        XPLMDestroyWindow(parkingMapWindow);
        parkingMapWindow = nullptr;
    }
    parkingMapHasAirport = false;
    // With the model empty, ParkingMap_ChoiceFits refuses any index, including one confirmed
    // before this call.
    parkingMapModel = ParkingMapModel();
    hoveredIdx = -1;
    parkingMapPreviewFor = -2;
    parkingMapValid = false;
}

bool ParkingMap_IsVisible() { return parkingMapWindow && XPLMGetWindowIsVisible(parkingMapWindow); }

// A clicked stand alone is not a choice; it counts once Confirm has been pressed.
bool ParkingMap_HasSelection() { return parkingMapConfirmed && selectedIdx >= 0; }

// Each confirmed choice is handed out once: a second call returns -1 until another stand is
// confirmed. The index is copied first because the clearing would otherwise overwrite it.
int ParkingMap_GetSelectedIndex() {
    if (!ParkingMap_HasSelection()) return -1;
    const int index = selectedIdx;
    LogDebug(kTag, "ParkingMap_GetSelectedIndex: consuming selection idx=%d", index);
    parkingMapConfirmed = false;
    selectedIdx = -1;
    return index;
}

// Guards against the arrival airport having changed between showing the map and using the choice,
// when the same index could mean another stand. Exact comparison of coordinates is meant: the
// model's values were copied without arithmetic, so an unchanged stand matches to the last bit.
bool ParkingMap_ChoiceFits(const Parser& airport, int index) {
    const auto& shown = parkingMapModel.parkings;
    const bool fits =
        index >= 0 && index < static_cast<int>(shown.size()) && index < static_cast<int>(airport.parkings.size()) &&
        airport.parkings[static_cast<std::size_t>(index)].name == shown[static_cast<std::size_t>(index)].name &&
        static_cast<double>(airport.parkings[static_cast<std::size_t>(index)].lat) ==
            shown[static_cast<std::size_t>(index)].lat &&
        static_cast<double>(airport.parkings[static_cast<std::size_t>(index)].lon) ==
            shown[static_cast<std::size_t>(index)].lon;
    if (!fits)
        LogError(kTag,
                 "the parking chosen on the map (index %d of %d shown) is not the arrival airport's parking %d of %d "
                 "now; the choice is dropped",
                 index, static_cast<int>(shown.size()), index, static_cast<int>(airport.parkings.size()));
    return fits;
}

float ParkingMap_Zoom() { return parkingMapZoom; }
int ParkingMap_HoveredIndex() { return hoveredIdx; }
int ParkingMap_SelectedIndex() { return selectedIdx; }
// With nothing hovered this holds the selected stand's path, or is empty when none is selected.
// The reference is to the live list, which changes with the next hover.
const std::vector<ParkMapPathPoint>& ParkingMap_HoverPath() { return parkingMapHoverPath; }
const std::vector<ParkMapPathPoint>& ParkingMap_SelectedPath() { return parkingMapSelectedPath; }

// Answers with the projection of the last drawn map, and false before the first one. Either output
// pointer may be null, and a point outside the map area still gets a position.
bool ParkingMap_Project(double lat, double lon, int* x, int* y) {
    if (!parkingMapValid) return false;
    const Point p = project(lat, lon);
    if (x) *x = p.x;
    if (y) *y = p.y;
    return true;
}

int ParkingMap_EdgesDrawn() { return edgesDrawn; }

// The next ParkingMap_Show then centres the window on the screen again.
void ParkingMap_ForgetPosition() {
    parkingMapHasSavedPos = false;
    parkingMapSavedLeft = parkingMapSavedTop = 0;
}
