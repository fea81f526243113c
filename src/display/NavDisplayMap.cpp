// The nav display's map: the view fitted each frame round what the tab shows, its
// projection and clipping, and the route layers (legs, connectors, taxi guide with the
// crossing bars, the marker running along the next leg, fixes with their labels, the
// developer VFR pattern, the departure and arrival markers).
#include "display/NavDisplayMap.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "XPLMGraphics.h"
#include "base/DeveloperMode.h"
#include "base/Pilot.h"
#include "display/NavDisplayBatch.h"
#include "display/NavDisplayState.h"
#include "taxi/TaxiRoute.h"

#include "base/OpenGL.h"

namespace {

constexpr float kPi = 3.14159f;
constexpr float kPink[3] = {1.0f, 0.7f, 0.82f};
constexpr float kLegWidth = 3.0f;
// Beyond this many pixels a projected point is far off any map; keeps the int in range.
constexpr float kFarPixels = 1.0e8f;
constexpr float kAircraftBoxDeg = 0.15f;

int truncatePixel(float v) {
    if (!(v > -kFarPixels)) return static_cast<int>(-kFarPixels);  // NaN too
    if (v > kFarPixels) return static_cast<int>(kFarPixels);
    return static_cast<int>(v);
}

bool known(float lat, float lon) { return std::isfinite(lat) && std::isfinite(lon); }

// The arrival point: the arrival runway, else the destination airport.
struct ArrivalPoint {
    float lat = 0.0f, lon = 0.0f;
    bool fromDestination = false;
};
ArrivalPoint arrivalPoint(const pilot& f) {
    ArrivalPoint a;
    if (f.RunwayArrival.lat == 0.0f && f.RunwayArrival.lon == 0.0f) {
        a.lat = f.LatDestino;
        a.lon = f.LonDestino;
        a.fromDestination = true;
    } else {
        a.lat = f.RunwayArrival.lat;
        a.lon = f.RunwayArrival.lon;
    }
    return a;
}

bool indexInPlan(const pilot& f, int i) { return i >= 0 && i < static_cast<int>(f.FlightPlan.size()); }

struct Box {
    float minLat = 90.0f, maxLat = -90.0f, minLon = 180.0f, maxLon = -180.0f;
    void add(float lat, float lon) {
        if (!known(lat, lon)) return;
        minLat = std::min(minLat, lat);
        maxLat = std::max(maxLat, lat);
        minLon = std::min(minLon, lon);
        maxLon = std::max(maxLon, lon);
    }
    void around(float lat, float lon, float d) {
        minLat = lat - d;
        maxLat = lat + d;
        minLon = lon - d;
        maxLon = lon + d;
    }
    // A box the projection can use: something in it, finite.
    bool usable() const {
        return std::isfinite(minLat) && std::isfinite(maxLat) && std::isfinite(minLon) && std::isfinite(maxLon) &&
               minLat <= maxLat && minLon <= maxLon;
    }
};

float pad(float span) { return span < 0.01f ? 0.001f : span * 0.1f; }

void lineSegment(float x0, float y0, float x1, float y1) {
    NavBatch_Begin(GL_LINES);
    NavBatch_Vertex2f(x0, y0);
    NavBatch_Vertex2f(x1, y1);
    NavBatch_End();
}

// A clipped leg between two geographic points.
void glowLeg(const NavDisplayMapView& v, float lat0, float lon0, float lat1, float lon1, float r, float g, float b,
             float a) {
    int x0 = NavDisplay_ProjectX(v, lon0), y0 = NavDisplay_ProjectY(v, lat0);
    int x1 = NavDisplay_ProjectX(v, lon1), y1 = NavDisplay_ProjectY(v, lat1);
    if (!NavDisplay_ClipSegment(v, x0, y0, x1, y1)) return;
    NavDisplay_DrawGlowLine(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1),
                            static_cast<float>(y1), r, g, b, a, kLegWidth);
}

void square(float x, float y, float half, float r, float g, float b, float a) {
    NavDisplay_FillRect(x - half, y - half, x + half, y + half, r, g, b, a);
}

void ring(float x, float y, float radius, int points, float r, float g, float b, float a, float width) {
    NavDisplay_SetShapeState();
    NavBatch_LineWidth(width);
    NavBatch_Color4f(r, g, b, a);
    NavBatch_Begin(GL_LINE_LOOP);
    for (int k = 0; k < points; ++k) {
        const float angle = static_cast<float>(k) * 2.0f * kPi / static_cast<float>(points);
        NavBatch_Vertex2f(x + radius * std::cos(angle), y + radius * std::sin(angle));
    }
    NavBatch_End();
    NavBatch_LineWidth(1.0f);
}

// The runway bar of a departure or arrival marker, shaded from its bottom edge to its top.
void runwayMarker(int x, int y, const float glow[3], const float bottom[4], const float top[4]) {
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    NavDisplay_GlowDisc(fx, fy, 14.0f, 16, glow[0], glow[1], glow[2], 0.2f);
    NavDisplay_SetShapeState();
    NavBatch_Begin(GL_QUADS);
    NavBatch_Color4f(bottom[0], bottom[1], bottom[2], bottom[3]);
    NavBatch_Vertex2f(fx - 8, fy - 4);
    NavBatch_Vertex2f(fx + 8, fy - 4);
    NavBatch_Color4f(top[0], top[1], top[2], top[3]);
    NavBatch_Vertex2f(fx + 8, fy + 4);
    NavBatch_Vertex2f(fx - 8, fy + 4);
    NavBatch_End();
    NavBatch_Color4f(1.0f, 1.0f, 1.0f, 0.25f);
    lineSegment(fx - 8, fy + 4, fx + 8, fy + 4);
}

struct LabelBox {
    int left, bottom, right, top;
    const void* owner;
    int part;
};
std::vector<LabelBox> mapLabels;
LabelBox labelBounds{INT_MIN, INT_MIN, INT_MAX, INT_MAX, nullptr, 0};  // where a label may stand

// A fix label's place, from NavDisplay_PlaceFixLabels; index -1 when none is drawn. Its
// box starts `offset` pixels right of the fix (left of it when negative).
struct FixLabel {
    int index = -1;
    int baseline = 0;
    int offset = 6;
};
std::vector<FixLabel> fixLabels;

// The fixes that get a label: along a long plan only every third enroute fix has one.
bool fixHasLabel(const pilot& f, int i, int mode) {
    const int size = static_cast<int>(f.FlightPlan.size());
    const pilot::flightPlanLoc& e = f.FlightPlan[static_cast<size_t>(i)];
    if (!NavDisplay_PassesFilter(mode, e.order) || e.order == 6) return false;
    return !(e.order == 2 && i != size - 1 && i != f.actualFlightPlanIndex && size > 14 && i % 3 != 0);
}

float labelWidth(const char* label) {
    return XPLMMeasureString(xplmFont_Proportional, label, static_cast<int>(std::strlen(label)));
}

// An airport marker's label at the marker (x, y): beside it, else just under or over it,
// else the same on its left. False when no place is free; the label is then left out.
bool markerLabelPlace(int x, int y, const char* label, const void* owner, int* labelX, int* baseline) {
    const int width = static_cast<int>(labelWidth(label));
    for (const int lx : {x + 14, x - 14 - width})
        for (const int b : {y - 4, y - 18, y + 10})
            if (NavDisplay_ClaimMapLabel(lx, b, width, owner)) {
                *labelX = lx;
                *baseline = b;
                return true;
            }
    return false;
}

// The labels of the departure and arrival markers, from the flight.
void departureMarkerLabel(const pilot& f, char (&label)[64]) {
    std::snprintf(label, sizeof label, "%s Runway %s", f.depICAO.c_str(), f.departureRunway);
}

void arrivalMarkerLabel(const pilot& f, bool fromDestination, char (&label)[96]) {
    const pilot::runwayInfo& rwy = f.RunwayArrival;
    if (fromDestination)
        std::snprintf(label, sizeof label, "%s", f.arrICAO.c_str());
    else if (rwy.ilsFrequency <= 0)
        std::snprintf(label, sizeof label, "%s Runway %s", f.arrICAO.c_str(), rwy.name);
    else
        std::snprintf(label, sizeof label, "%s Runway %s (ILS %d.%02d - %03.0f\xC2\xB0)", f.arrICAO.c_str(), rwy.name,
                      rwy.ilsFrequency / 100, rwy.ilsFrequency % 100, static_cast<double>(rwy.ilsCourse));
}

}  // namespace

void NavDisplay_ClearMapLabels() {
    mapLabels.clear();
    labelBounds = LabelBox{INT_MIN, INT_MIN, INT_MAX, INT_MAX, nullptr, 0};
}

void NavDisplay_ClearMapLabels(const NavDisplayMapView& v) {
    mapLabels.clear();
    labelBounds = LabelBox{v.left, v.bottom, v.right, v.top, nullptr, 0};
}

bool NavDisplay_ClaimMapBox(int left, int bottom, int right, int top, const void* owner, int part) {
    const LabelBox box{left, bottom, right, top, owner, part};
    if (left < labelBounds.left || right > labelBounds.right || bottom < labelBounds.bottom || top > labelBounds.top)
        return false;
    for (const LabelBox& o : mapLabels) {
        if (owner && o.owner == owner && o.part == part && o.left == left && o.bottom == bottom && o.right == right &&
            o.top == top)
            return true;
        if (box.left < o.right && o.left < box.right && box.bottom < o.top && o.bottom < box.top) return false;
    }
    mapLabels.push_back(box);
    return true;
}

void NavDisplay_ReserveMapBox(int left, int bottom, int right, int top) {
    mapLabels.push_back(LabelBox{std::max(left, labelBounds.left), std::max(bottom, labelBounds.bottom),
                                 std::min(right, labelBounds.right), std::min(top, labelBounds.top), nullptr, 0});
}

bool NavDisplay_ClaimMapLabel(int x, int y, int width, const void* owner, int part) {
    return NavDisplay_ClaimMapBox(x - 2, y - 3, x + width + 2, y + 11, owner, part);
}

void NavDisplay_PlaceAirportMarkerLabels(const NavDisplayMapView& v, const pilot& f, int mode) {
    int labelX = 0, baseline = 0;
    if (f.RunwayDeparture.lat != 0.0f && (mode == kNavModeDeparture || mode == kNavModeRoute)) {
        const int x = NavDisplay_ProjectX(v, f.RunwayDeparture.lon), y = NavDisplay_ProjectY(v, f.RunwayDeparture.lat);
        char label[64];
        departureMarkerLabel(f, label);
        if (NavDisplay_OnMap(v, x, y)) markerLabelPlace(x, y, label, &f.RunwayDeparture, &labelX, &baseline);
    }
    const ArrivalPoint arrival = arrivalPoint(f);
    if (arrival.lat != 0.0f && mode != kNavModeDeparture) {
        const int x = NavDisplay_ProjectX(v, arrival.lon), y = NavDisplay_ProjectY(v, arrival.lat);
        char label[96];
        arrivalMarkerLabel(f, arrival.fromDestination, label);
        if (NavDisplay_OnMap(v, x, y)) markerLabelPlace(x, y, label, &f.RunwayArrival, &labelX, &baseline);
    }
}

void NavDisplay_PlaceFixLabels(const NavDisplayMapView& v, const pilot& f, int mode) {
    const int size = static_cast<int>(f.FlightPlan.size());
    fixLabels.assign(static_cast<size_t>(size), FixLabel{});
    const int current = f.actualFlightPlanIndex;
    std::vector<int> order;
    order.reserve(static_cast<size_t>(size));
    if (current >= 0 && current < size) order.push_back(current);
    for (int i = std::max(current + 1, 0); i < size; ++i) order.push_back(i);
    for (int i = std::min(current, size) - 1; i >= 0; --i) order.push_back(i);
    for (const int i : order) {
        if (!fixHasLabel(f, i, mode)) continue;
        const pilot::flightPlanLoc& e = f.FlightPlan[static_cast<size_t>(i)];
        const int x = NavDisplay_ProjectX(v, e.lon), y = NavDisplay_ProjectY(v, e.lat);
        if (!NavDisplay_OnMap(v, x, y)) continue;
        char label[32];
        std::snprintf(label, sizeof label, "%s", e.name.c_str());
        const int width = static_cast<int>(labelWidth(label)) + 2;
        const int above = y + 6, below = y - 4;
        const int first = i % 2 == 0 ? above : below, second = i % 2 == 0 ? below : above;
        // Right of the fix, else on its left (where the aircraft or another fix's label
        // takes the right).
        bool placed = false;
        for (const int offset : {6, -10 - width})
            for (const int baseline : {first, second})
                if (!placed && NavDisplay_ClaimMapLabel(x + offset, baseline, width)) {
                    fixLabels[static_cast<size_t>(i)] = FixLabel{i, baseline, offset};
                    placed = true;
                }
    }
}

void NavDisplay_SetShapeState() { NavBatch_ShapeState(); }

void NavDisplay_FillRect(float left, float bottom, float right, float top, float r, float g, float b, float a) {
    NavDisplay_SetShapeState();
    NavBatch_Color4f(r, g, b, a);
    NavBatch_Begin(GL_QUADS);
    NavBatch_Vertex2f(left, bottom);
    NavBatch_Vertex2f(right, bottom);
    NavBatch_Vertex2f(right, top);
    NavBatch_Vertex2f(left, top);
    NavBatch_End();
}

void NavDisplay_GlowDisc(float x, float y, float radius, int segments, float r, float g, float b, float centreAlpha) {
    NavDisplay_SetShapeState();
    NavBatch_Begin(GL_TRIANGLE_FAN);
    NavBatch_Color4f(r, g, b, centreAlpha);
    NavBatch_Vertex2f(x, y);
    NavBatch_Color4f(r, g, b, 0.0f);
    for (int k = 0; k <= segments; ++k) {
        const float angle = static_cast<float>(k) * 2.0f * kPi / static_cast<float>(segments);
        NavBatch_Vertex2f(x + radius * std::cos(angle), y + radius * std::sin(angle));
    }
    NavBatch_End();
}

void NavDisplay_DrawText(float r, float g, float b, int x, int y, const char* text) {
    const float rgb[3] = {r, g, b};
    NavBatch_DrawString(rgb, x, y, text);
}

NavDisplayMapView NavDisplay_MapFrame(int windowLeft, int windowTop, int windowRight, int windowBottom) {
    NavDisplayMapView v;
    v.left = windowLeft + 502;
    v.right = windowRight - 12;
    v.bottom = windowBottom + 12;
    v.top = windowTop - 40;
    v.centerX = static_cast<float>(v.left + v.right) / 2.0f;
    v.centerY = static_cast<float>(v.bottom + v.top) / 2.0f;
    return v;
}

NavMapExtent NavDisplay_FitView(const pilot& f, int mode, float zoom, float panLat, float panLon,
                                NavDisplayMapView* view, float* baseScale) {
    const ArrivalPoint arrival = arrivalPoint(f);
    const float depLat = f.RunwayDeparture.lat, depLon = f.RunwayDeparture.lon;
    const float acLat = static_cast<float>(f.lat), acLon = static_cast<float>(f.lon);
    const bool aircraftKnown = acLat != 0.0f && known(acLat, acLon);
    if (f.FlightPlan.empty() && depLat == 0.0f && f.RunwayArrival.lat == 0.0f && f.LatDestino == 0.0f && acLat == 0.0f)
        return NavMapExtent::NoRouteData;

    Box box;
    for (const pilot::flightPlanLoc& e : f.FlightPlan)
        if (NavDisplay_PassesFilter(mode, e.order)) box.add(e.lat, e.lon);
    if (depLat != 0.0f && (mode == kNavModeDeparture || mode == kNavModeRoute)) box.add(depLat, depLon);
    if (arrival.lat != 0.0f && mode != kNavModeDeparture) box.add(arrival.lat, arrival.lon);
    if (acLat != 0.0f) {
        const int current = f.actualFlightPlanIndex;
        const bool currentShown =
            indexInPlan(f, current) && NavDisplay_PassesFilter(mode, f.FlightPlan[static_cast<size_t>(current)].order);
        if (currentShown || (mode == kNavModeRoute && !indexInPlan(f, current))) box.add(acLat, acLon);
    }
    if (mode == kNavModeDeparture && f.FlightPlan.empty() && aircraftKnown) box.around(acLat, acLon, kAircraftBoxDeg);
    // Nothing usable in the box (no point the tab shows): the aircraft's surroundings, as
    // the Departure tab shows them without a plan, or nothing at all.
    if (!box.usable()) {
        if (!aircraftKnown) return NavMapExtent::NoRouteData;
        box.around(acLat, acLon, kAircraftBoxDeg);
    }

    const float latPad = pad(box.maxLat - box.minLat), lonPad = pad(box.maxLon - box.minLon);
    box.minLat -= latPad;
    box.maxLat += latPad;
    box.minLon -= lonPad;
    box.maxLon += lonPad;
    const float centreLat = (box.minLat + box.maxLat) / 2.0f;
    const float centreLon = (box.minLon + box.maxLon) / 2.0f;
    const float cosLat = std::cos(kPi * centreLat / 180.0f);
    const float mapWidth = static_cast<float>(view->right - view->left);
    const float mapHeight = static_cast<float>(view->top - view->bottom);
    const float base = std::min(mapWidth / ((box.maxLon - box.minLon) * cosLat), mapHeight / (box.maxLat - box.minLat));
    if (!std::isfinite(base) || base <= 0.0f || !std::isfinite(cosLat)) return NavMapExtent::NoRouteData;

    *baseScale = base;
    view->cosLat = cosLat;
    view->scale = base * zoom;
    view->centerLat = centreLat + panLat;
    view->centerLon = centreLon + panLon;
    return NavMapExtent::Placed;
}

bool NavDisplay_ActivePartView(const pilot& f, int mode, const NavDisplayMapView& frame, float minZoom, float maxZoom,
                               float* zoom, float* panLat, float* panLon) {
    constexpr int kFixesAhead = 3;           // the active fix and the two after it
    constexpr float kMinSpanDeg = 0.25f;     // about 15 nm: a lone point is not blown up
    constexpr float kActivePadding = 0.15f;  // of the span, on each side
    NavDisplayMapView v = frame;
    float base = 0.0f;
    if (NavDisplay_FitView(f, mode, 1.0f, 0.0f, 0.0f, &v, &base) != NavMapExtent::Placed) return false;
    Box box;
    int taken = 0;
    const int active = f.actualFlightPlanIndex;
    for (int i = std::max(active, 0); i < static_cast<int>(f.FlightPlan.size()) && taken < kFixesAhead; ++i) {
        const pilot::flightPlanLoc& e = f.FlightPlan[static_cast<size_t>(i)];
        if (!NavDisplay_PassesFilter(mode, e.order) || !known(e.lat, e.lon)) continue;
        box.add(e.lat, e.lon);
        ++taken;
    }
    const float acLat = static_cast<float>(f.lat), acLon = static_cast<float>(f.lon);
    const bool aircraftKnown = acLat != 0.0f && known(acLat, acLon);
    if (taken == 0) {
        // A departure without fixes yet: the aircraft and its runway.
        if (mode != kNavModeDeparture || !aircraftKnown || f.RunwayDeparture.lat == 0.0f) return false;
        box.add(f.RunwayDeparture.lat, f.RunwayDeparture.lon);
        box.add(acLat, acLon);
    } else if (aircraftKnown && indexInPlan(f, active) &&
               NavDisplay_PassesFilter(mode, f.FlightPlan[static_cast<size_t>(active)].order)) {
        box.add(acLat, acLon);
    }
    if (!box.usable()) return false;
    const float centreLat = (box.minLat + box.maxLat) / 2.0f;
    const float centreLon = (box.minLon + box.maxLon) / 2.0f;
    const float spanLat = std::max(box.maxLat - box.minLat, kMinSpanDeg) * (1.0f + 2.0f * kActivePadding);
    const float spanLon = std::max((box.maxLon - box.minLon) * v.cosLat, kMinSpanDeg) * (1.0f + 2.0f * kActivePadding);
    const float mapWidth = static_cast<float>(v.right - v.left);
    const float mapHeight = static_cast<float>(v.top - v.bottom);
    const float fit = std::min(mapWidth / (spanLon * base), mapHeight / (spanLat * base));
    if (!std::isfinite(fit) || fit <= 0.0f) return false;
    *zoom = std::min(std::max(fit, minZoom), maxZoom);
    *panLat = centreLat - v.centerLat;
    *panLon = centreLon - v.centerLon;
    return true;
}

int NavDisplay_ProjectX(const NavDisplayMapView& v, float lon) {
    return truncatePixel((lon - v.centerLon) * v.scale * v.cosLat + v.centerX);
}

int NavDisplay_ProjectY(const NavDisplayMapView& v, float lat) {
    return truncatePixel((lat - v.centerLat) * v.scale + v.centerY);
}

bool NavDisplay_OnMap(const NavDisplayMapView& v, int x, int y) {
    return x >= v.left && x <= v.right && y >= v.bottom && y <= v.top;
}

bool NavDisplay_ClipSegment(const NavDisplayMapView& v, int& ix0, int& iy0, int& ix1, int& iy1) {
    const float left = static_cast<float>(v.left), right = static_cast<float>(v.right);
    const float bottom = static_cast<float>(v.bottom), top = static_cast<float>(v.top);
    float x0 = static_cast<float>(ix0), y0 = static_cast<float>(iy0);
    float x1 = static_cast<float>(ix1), y1 = static_cast<float>(iy1);
    auto code = [&](float x, float y) {
        int c = 0;
        if (x < left) c |= 1;
        if (x > right) c |= 2;
        if (y < bottom) c |= 4;
        if (y > top) c |= 8;
        return c;
    };
    int c0 = code(x0, y0), c1 = code(x1, y1);
    for (int step = 0; step < 20; ++step) {
        if ((c0 | c1) == 0) {
            ix0 = static_cast<int>(x0);
            iy0 = static_cast<int>(y0);
            ix1 = static_cast<int>(x1);
            iy1 = static_cast<int>(y1);
            return true;
        }
        if (c0 & c1) return false;
        const bool first = c0 != 0;
        const int c = first ? c0 : c1;
        float x, y;
        if (c & 8) {
            x = x0 + (x1 - x0) * (top - y0) / (y1 - y0);
            y = top;
        } else if (c & 4) {
            x = x0 + (x1 - x0) * (bottom - y0) / (y1 - y0);
            y = bottom;
        } else if (c & 2) {
            y = y0 + (y1 - y0) * (right - x0) / (x1 - x0);
            x = right;
        } else {
            y = y0 + (y1 - y0) * (left - x0) / (x1 - x0);
            x = left;
        }
        if (first) {
            x0 = x;
            y0 = y;
            c0 = code(x0, y0);
        } else {
            x1 = x;
            y1 = y;
            c1 = code(x1, y1);
        }
    }
    return false;
}

void NavDisplay_DrawGlowLine(float x0, float y0, float x1, float y1, float r, float g, float b, float a, float width) {
    NavDisplay_SetShapeState();
    NavBatch_LineWidth(width);
    NavBatch_Color4f(r, g, b, a * 0.12f);
    lineSegment(x0, y0, x1, y1);
    NavBatch_LineWidth(1.0f);
    NavBatch_Color4f(r, g, b, a);
    lineSegment(x0, y0, x1, y1);
}

void NavDisplay_DrawMapFrame(const NavDisplayMapView& v) {
    NavDisplay_SetShapeState();
    NavBatch_Enable(GL_LINE_SMOOTH);
    const float base = 0.45f * static_cast<float>(std::min(v.right - v.left, v.top - v.bottom));
    NavBatch_LineWidth(1.0f);
    NavBatch_Color4f(1.0f, 1.0f, 1.0f, 0.035f);
    for (int i = 1; i <= 4; ++i) {
        const float radius = static_cast<float>(i) * 0.25f * base;
        NavBatch_Begin(GL_LINE_LOOP);
        for (int k = 0; k < 48; ++k) {
            const float angle = static_cast<float>(k) * 2.0f * kPi / 48.0f;
            const float x = v.centerX + radius * std::cos(angle), y = v.centerY + radius * std::sin(angle);
            if (NavDisplay_OnMap(v, static_cast<int>(x), static_cast<int>(y))) NavBatch_Vertex2f(x, y);
        }
        NavBatch_End();
    }
    const int cx = static_cast<int>(v.centerX), cy = static_cast<int>(v.centerY);
    NavBatch_Color4f(1.0f, 1.0f, 1.0f, 0.028f);
    lineSegment(static_cast<float>(v.left), static_cast<float>(cy), static_cast<float>(v.right),
                static_cast<float>(cy));
    lineSegment(static_cast<float>(cx), static_cast<float>(v.bottom), static_cast<float>(cx),
                static_cast<float>(v.top));
}

void NavDisplay_DrawNoRouteData(const NavDisplayMapView& v) {
    NavDisplay_DrawText(1.0f, 1.0f, 1.0f, v.left + (v.right - v.left) / 2 - 40, v.top - (v.top - v.bottom) / 2,
                        "No route data");
}

void NavDisplay_DrawRouteLegs(const NavDisplayMapView& v, const pilot& f, int mode) {
    NavDisplay_SetShapeState();
    NavBatch_Enable(GL_LINE_SMOOTH);
    const int current = f.actualFlightPlanIndex;
    const int size = static_cast<int>(f.FlightPlan.size());
    int previous = -1;
    for (int i = 0; i < size; ++i) {
        const pilot::flightPlanLoc& e = f.FlightPlan[static_cast<size_t>(i)];
        if (!NavDisplay_PassesFilter(mode, e.order)) continue;
        if (previous >= 0) {
            const pilot::flightPlanLoc& p = f.FlightPlan[static_cast<size_t>(previous)];
            if (i < current)
                glowLeg(v, p.lat, p.lon, e.lat, e.lon, 0.4f, 0.4f, 0.4f, 0.6f);
            else if (i == current)
                glowLeg(v, p.lat, p.lon, e.lat, e.lon, kPink[0], kPink[1], kPink[2], 1.0f);
            else
                glowLeg(v, p.lat, p.lon, e.lat, e.lon, 1.0f, 1.0f, 1.0f, 0.5f);
        }
        previous = i;
    }

    // From the departure runway to the first fix the tab shows.
    if (f.RunwayDeparture.lat != 0.0f && (mode == kNavModeDeparture || mode == kNavModeRoute)) {
        for (int i = 0; i < size; ++i) {
            const pilot::flightPlanLoc& e = f.FlightPlan[static_cast<size_t>(i)];
            if (mode == kNavModeDeparture && e.order != 1) continue;
            glowLeg(v, f.RunwayDeparture.lat, f.RunwayDeparture.lon, e.lat, e.lon, kPink[0], kPink[1], kPink[2],
                    i < current ? 0.4f : 0.8f);
            break;
        }
    }
    // From the last fix the tab shows to the arrival point.
    const ArrivalPoint arrival = arrivalPoint(f);
    if (arrival.lat != 0.0f && mode != kNavModeDeparture) {
        for (int i = size - 1; i >= 0; --i) {
            const pilot::flightPlanLoc& e = f.FlightPlan[static_cast<size_t>(i)];
            if (!NavDisplay_PassesFilter(mode, e.order)) continue;
            glowLeg(v, e.lat, e.lon, arrival.lat, arrival.lon, kPink[0], kPink[1], kPink[2], current < i ? 0.5f : 0.8f);
            break;
        }
    }
}

void NavDisplay_DrawTaxiGuide(const NavDisplayMapView& v, const pilot& f, int mode) {
    const int phase = static_cast<int>(f.flightPhase);
    const bool departing = mode == kNavModeDeparture && (phase == 0 || phase == 1);
    const bool arriving = mode == kNavModeArrival && (phase == 4 || phase == 5);
    if (taxiGuide.empty() || f.onGround != 1 || !(departing || arriving)) return;
    const int n = static_cast<int>(taxiGuide.size());
    for (int g = 0; g + 1 < n; ++g) {
        const pilot::linePoint& a = taxiGuide[static_cast<size_t>(g)];
        const pilot::linePoint& b = taxiGuide[static_cast<size_t>(g + 1)];
        glowLeg(v, static_cast<float>(a.lat), static_cast<float>(a.lon), static_cast<float>(b.lat),
                static_cast<float>(b.lon), 1.0f, 0.85f, 0.0f, 0.85f);
    }
    constexpr double kHalfBarDeg = 0.0004;
    for (const pilot::runwayCrossing& c : f.runwayCrossings) {
        const int idx = c.guideIndex;
        const bool onGuide = idx >= 0 && idx < n;
        double lat = 0.0, lon = 0.0;
        if (onGuide &&
            !(taxiGuide[static_cast<size_t>(idx)].lat == 0.0 && taxiGuide[static_cast<size_t>(idx)].lon == 0.0)) {
            lat = taxiGuide[static_cast<size_t>(idx)].lat;
            lon = taxiGuide[static_cast<size_t>(idx)].lon;
        } else if (!(c.holdShortLat == 0.0 && c.holdShortLon == 0.0)) {
            lat = c.holdShortLat;
            lon = c.holdShortLon;
        } else if (!(c.isectLat == 0.0 && c.isectLon == 0.0)) {
            lat = c.isectLat;
            lon = c.isectLon;
        } else {
            continue;
        }
        // Across the guide where it meets the bar; north-south when that is unknown.
        double halfLat = kHalfBarDeg, halfLon = 0.0;
        if (onGuide) {
            const pilot::linePoint& ahead = taxiGuide[static_cast<size_t>(std::min(idx + 3, n - 1))];
            const pilot::linePoint& behind = taxiGuide[static_cast<size_t>(std::max(idx - 3, 0))];
            const double dLat = ahead.lat - behind.lat, dLon = ahead.lon - behind.lon;
            const double length = std::sqrt(dLat * dLat + dLon * dLon);
            if (length >= 1e-7) {
                halfLat = -dLon / length * kHalfBarDeg;
                halfLon = dLat / length * kHalfBarDeg;
            }
        }
        glowLeg(v, static_cast<float>(lat - halfLat), static_cast<float>(lon - halfLon),
                static_cast<float>(lat + halfLat), static_cast<float>(lon + halfLon), 1.0f, 0.2f, 0.2f, 0.9f);
    }
    NavBatch_LineWidth(1.0f);
}

void NavDisplay_DrawNextLegMarker(const NavDisplayMapView& v, const pilot& f, float elapsed) {
    const int current = f.actualFlightPlanIndex;
    if (current < 0 || current > static_cast<int>(f.FlightPlan.size()) - 2) return;
    const pilot::flightPlanLoc& a = f.FlightPlan[static_cast<size_t>(current)];
    const pilot::flightPlanLoc& b = f.FlightPlan[static_cast<size_t>(current + 1)];
    const float ax = static_cast<float>(NavDisplay_ProjectX(v, a.lon)),
                ay = static_cast<float>(NavDisplay_ProjectY(v, a.lat));
    const float bx = static_cast<float>(NavDisplay_ProjectX(v, b.lon)),
                by = static_cast<float>(NavDisplay_ProjectY(v, b.lat));
    const float t = std::fmod(elapsed * 0.3f, 1.0f);
    const float px = ax + (bx - ax) * t, py = ay + (by - ay) * t;
    if (!NavDisplay_OnMap(v, truncatePixel(px), truncatePixel(py))) return;
    const float pulse = 0.5f + 0.5f * std::sin(kPi * t);
    NavDisplay_GlowDisc(px, py, 8.0f, 16, kPink[0], kPink[1], kPink[2], 0.3f * pulse);
    square(px, py, 1.5f, 1.0f, 1.0f, 1.0f, 0.8f * pulse);
}

void NavDisplay_DrawFixes(const NavDisplayMapView& v, const pilot& f, int mode, float elapsed) {
    const int current = f.actualFlightPlanIndex;
    const int size = static_cast<int>(f.FlightPlan.size());
    for (int i = 0; i < size; ++i) {
        const pilot::flightPlanLoc& e = f.FlightPlan[static_cast<size_t>(i)];
        if (!NavDisplay_PassesFilter(mode, e.order)) continue;
        const int x = NavDisplay_ProjectX(v, e.lon), y = NavDisplay_ProjectY(v, e.lat);
        if (!NavDisplay_OnMap(v, x, y)) continue;
        const float fx = static_cast<float>(x), fy = static_cast<float>(y);
        if (i < current) {
            square(fx, fy, 3.0f, 0.3f, 0.3f, 0.3f, 1.0f);
        } else if (i == current) {
            NavDisplay_GlowDisc(fx, fy, 18.0f, 16, kPink[0], kPink[1], kPink[2], 0.25f);
            square(fx, fy, 5.0f, kPink[0], kPink[1], kPink[2], 1.0f);
            NavDisplay_SetShapeState();
            NavBatch_LineWidth(2.0f);
            NavBatch_Color4f(kPink[0], kPink[1], kPink[2], 1.0f);
            NavBatch_Begin(GL_LINE_LOOP);
            NavBatch_Vertex2f(fx, fy + 8);
            NavBatch_Vertex2f(fx + 8, fy);
            NavBatch_Vertex2f(fx, fy - 8);
            NavBatch_Vertex2f(fx - 8, fy);
            NavBatch_End();
            const float p = std::fmod(0.4f * elapsed, 1.0f);
            ring(fx, fy, 6.0f + 20.0f * p, 24, kPink[0], kPink[1], kPink[2], 0.35f * (1.0f - p), 2.0f);
            NavBatch_LineWidth(1.0f);
        } else if (e.order == 2) {
            NavDisplay_GlowDisc(fx, fy, 10.0f, 16, kPink[0], kPink[1], kPink[2], 0.15f);
            square(fx, fy, 3.0f, kPink[0], kPink[1], kPink[2], 1.0f);
        } else {
            NavDisplay_GlowDisc(fx, fy, 10.0f, 16, 1.0f, 1.0f, 1.0f, 0.15f);
            square(fx, fy, 3.0f, 1.0f, 1.0f, 1.0f, 1.0f);
        }

        // The label, where NavDisplay_PlaceFixLabels put it.
        if (static_cast<size_t>(i) >= fixLabels.size() || fixLabels[static_cast<size_t>(i)].index != i) continue;
        const int baseline = fixLabels[static_cast<size_t>(i)].baseline;
        const int offset = fixLabels[static_cast<size_t>(i)].offset;
        char label[32];
        std::snprintf(label, sizeof label, "%s", e.name.c_str());
        const float width = labelWidth(label);
        const float boxLeft = fx + static_cast<float>(offset);
        NavDisplay_FillRect(boxLeft, static_cast<float>(baseline - 2), boxLeft + 4 + width,
                            static_cast<float>(baseline + 11), 0.0f, 0.0f, 0.0f, 0.4f);
        const int textX = x + offset + 2;
        if (i < current)
            NavDisplay_DrawText(0.45f, 0.45f, 0.45f, textX, baseline, label);
        else if (i == current)
            NavDisplay_DrawText(kPink[0], kPink[1], kPink[2], textX, baseline, label);
        else
            NavDisplay_DrawText(1.0f, 1.0f, 1.0f, textX, baseline, label);
    }
}

void NavDisplay_DrawVfrPattern(const NavDisplayMapView& v, const pilot& f, int mode) {
    if (!developerDEBUG || mode == kNavModeDeparture || f.FlightPlan.empty() || !f.vfrFlight ||
        f.RunwayArrival.lat == 0.0f)
        return;
    const char* const names[4] = {"Pattern Entry", "Downwind", "Base", "Final"};
    const pilot::flightPlanLoc* corners[4] = {};
    for (const pilot::flightPlanLoc& e : f.FlightPlan)
        for (int k = 0; k < 4; ++k)
            if (e.name == names[k]) corners[k] = &e;
    for (const pilot::flightPlanLoc* c : corners)
        if (!c) return;
    NavDisplay_SetShapeState();
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(2, 0xAAAA);
    NavBatch_LineWidth(1.5f);
    NavBatch_Color4f(1.0f, 0.85f, 0.2f, 0.5f);
    auto dashed = [&](float lat0, float lon0, float lat1, float lon1) {
        int x0 = NavDisplay_ProjectX(v, lon0), y0 = NavDisplay_ProjectY(v, lat0);
        int x1 = NavDisplay_ProjectX(v, lon1), y1 = NavDisplay_ProjectY(v, lat1);
        if (NavDisplay_ClipSegment(v, x0, y0, x1, y1))
            lineSegment(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1), static_cast<float>(y1));
    };
    for (int k = 0; k < 3; ++k) dashed(corners[k]->lat, corners[k]->lon, corners[k + 1]->lat, corners[k + 1]->lon);
    dashed(corners[3]->lat, corners[3]->lon, f.RunwayArrival.lat, f.RunwayArrival.lon);
    glDisable(GL_LINE_STIPPLE);
    NavBatch_LineWidth(1.0f);
}

void NavDisplay_DrawAirportMarkers(const NavDisplayMapView& v, const pilot& f, int mode) {
    int labelX = 0, baseline = 0;
    if (f.RunwayDeparture.lat != 0.0f && (mode == kNavModeDeparture || mode == kNavModeRoute)) {
        const int x = NavDisplay_ProjectX(v, f.RunwayDeparture.lon), y = NavDisplay_ProjectY(v, f.RunwayDeparture.lat);
        if (NavDisplay_OnMap(v, x, y)) {
            const float glow[3] = {0.3f, 1.0f, 0.3f};
            const float bottom[4] = {0.25f, 0.8f, 0.25f, 0.8f}, top[4] = {0.4f, 1.0f, 0.4f, 0.9f};
            runwayMarker(x, y, glow, bottom, top);
            char label[64];
            departureMarkerLabel(f, label);
            if (markerLabelPlace(x, y, label, &f.RunwayDeparture, &labelX, &baseline))
                NavDisplay_DrawText(0.3f, 1.0f, 0.3f, labelX, baseline, label);
        }
    }
    const ArrivalPoint arrival = arrivalPoint(f);
    if (arrival.lat != 0.0f && mode != kNavModeDeparture) {
        const int x = NavDisplay_ProjectX(v, arrival.lon), y = NavDisplay_ProjectY(v, arrival.lat);
        if (NavDisplay_OnMap(v, x, y)) {
            const float glow[3] = {1.0f, 0.4f, 0.3f};
            const float bottom[4] = {0.8f, 0.3f, 0.25f, 0.8f}, top[4] = {1.0f, 0.5f, 0.4f, 0.9f};
            runwayMarker(x, y, glow, bottom, top);
            char label[96];
            arrivalMarkerLabel(f, arrival.fromDestination, label);
            if (markerLabelPlace(x, y, label, &f.RunwayArrival, &labelX, &baseline))
                NavDisplay_DrawText(1.0f, 0.62f, 0.48f, labelX, baseline, label);
        }
    }
}
