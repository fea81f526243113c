// The procedure preview drawn into a rectangle (the runway dialogs' stored preview, the
// developer FMS path overlay): the bounds widened by the airport's runway ends, the view
// pulled toward the runway of interest when zoomed, the path clipped to the rectangle and
// coloured by the kinds it joins, thinned markers with their labels, and the runways with
// the chosen thresholds in bold.
#include "display/NavDisplayPreview.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "XPLMDisplay.h"
#include "XPLMGraphics.h"
#include "XPLMNavigation.h"
#include "base/DeveloperMode.h"
#include "base/EntryGuard.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "display/NavDisplayMap.h"
#include "flightplan/FlightPlanWindows.h"
#include "ui/Monitors.h"
#include "ui/Theme.h"

#include "base/OpenGL.h"

namespace {

constexpr float kPi = 3.14159f;
constexpr int kInset = 15;
constexpr int kSmallestMap = 49;  // inner width or height at or below this: the panel only
constexpr float kPadFraction = 0.03f;
constexpr float kNarrowSpan = 0.01f, kNarrowPad = 0.0003f;
constexpr int kMarkerSpacing = 3;
constexpr float kLoneEndReach = 0.0135f;  // degrees to the made-up far end of a lone threshold
constexpr float kFarPixels = 1.0e8f;
constexpr int kFmsBoxWidth = 640, kFmsBoxHeight = 500;

constexpr float kPanel[4] = {0.05f, 0.07f, 0.12f, 0.92f};
constexpr float kYellow[3] = {1.0f, 0.95f, 0.2f};
constexpr float kWhite[3] = {1.0f, 1.0f, 1.0f};
constexpr float kRunwayBody[4] = {0.5f, 0.5f, 0.5f, 0.35f};
constexpr float kCentreLine[4] = {1.0f, 1.0f, 1.0f, 0.5f};
constexpr float kThreshold[3] = {0.3f, 1.0f, 0.3f};
constexpr float kHighlight[3] = {1.0f, 0.25f, 0.25f};

std::vector<NavPreviewPoint> fmsPoints;
XPLMWindowID fmsWindow = nullptr;
bool fmsActive = false;

int truncatePixel(float v) {
    if (!(v > -kFarPixels)) return static_cast<int>(-kFarPixels);  // NaN too
    if (v > kFarPixels) return static_cast<int>(kFarPixels);
    return static_cast<int>(v);
}

struct Rect {
    int left, top, right, bottom;
};

int outcode(const Rect& r, int x, int y) {
    int code = 0;
    if (x < r.left) code |= 1;
    if (x > r.right) code |= 2;
    if (y < r.bottom) code |= 4;
    if (y > r.top) code |= 8;
    return code;
}

// The path's clipping (the map's, to the whole rectangle); false when nothing is inside.
bool clip(const Rect& r, int& x0, int& y0, int& x1, int& y1) {
    NavDisplayMapView area;
    area.left = r.left;
    area.right = r.right;
    area.bottom = r.bottom;
    area.top = r.top;
    return NavDisplay_ClipSegment(area, x0, y0, x1, y1);
}

bool inside(const Rect& r, int x, int y) { return outcode(r, x, y) == 0; }

void setRgba(float* out, const float* rgb, float alpha) {
    out[0] = rgb[0];
    out[1] = rgb[1];
    out[2] = rgb[2];
    out[3] = alpha;
}

// The path colour between two kinds.
void segmentColour(int from, int to, float* rgba) {
    const auto departure = [](int k) { return k == kPreviewDepartureEnd || k == kPreviewSidFix; };
    const auto arrival = [](int k) { return k == kPreviewStarFix || k == kPreviewArrivalEnd; };
    if (from == kPreviewGuidePoint || to == kPreviewGuidePoint)
        setRgba(rgba, kYellow, 0.9f);
    else if ((departure(from) && departure(to)) || (arrival(from) && arrival(to)))
        setRgba(rgba, themeAccent, 0.8f);
    else
        setRgba(rgba, kWhite, 0.6f);
}

bool hasKind(const std::vector<NavPreviewPoint>& points, int kind) {
    return std::any_of(points.begin(), points.end(), [kind](const NavPreviewPoint& p) { return p.kind == kind; });
}

const NavPreviewPoint* firstOfKind(const std::vector<NavPreviewPoint>& points, int kind) {
    for (const NavPreviewPoint& p : points)
        if (p.kind == kind) return &p;
    return nullptr;
}

bool atNullIsland(float lat, float lon) { return lat == 0.0f && lon == 0.0f; }

struct Bounds {
    float minLat = 0, maxLat = 0, minLon = 0, maxLon = 0;
    void add(float lat, float lon) {
        minLat = std::min(minLat, lat);
        maxLat = std::max(maxLat, lat);
        minLon = std::min(minLon, lon);
        maxLon = std::max(maxLon, lon);
    }
    void addEnds(const Parser* airport) {
        if (!airport) return;
        for (const Parser::runway& e : airport->runways)
            if (!atNullIsland(e.lat, e.lon)) add(e.lat, e.lon);
    }
};

void pad(float& low, float& high) {
    const float span = high - low;
    const float by = span < kNarrowSpan ? kNarrowPad : span * kPadFraction;
    low -= by;
    high += by;
}

std::string thresholdName(const std::string& label) {
    if (label.size() > 4 && label.compare(0, 4, "RWY ") == 0) return label.substr(4);
    return label;
}

void markerStyle(int kind, NavPreviewLayout::Marker& m) {
    const float* colour = kWhite;
    m.halfSize = 3;
    if (kind == kPreviewRouteFix) {
        colour = themeAccent;
    } else if (kind == kPreviewGuidePoint) {
        colour = kYellow;
        m.halfSize = 4;
    }
    std::copy(colour, colour + 3, m.rgb);
    const float* label = kind == kPreviewGuidePoint ? kYellow : kWhite;
    std::copy(label, label + 3, m.labelRgb);
}

struct Projection {
    const NavPreviewLayout& l;
    int x(float lon) const { return truncatePixel((lon - l.centerLon) * l.cosLat * l.scale + l.originX); }
    int y(float lat) const { return truncatePixel((lat - l.centerLat) * l.scale + l.originY); }
};

NavPreviewLayout::RunwayEnd runwayEnd(const Projection& p, const Rect& r, const std::string& name, float lat, float lon,
                                      const std::vector<std::string>& highlighted) {
    NavPreviewLayout::RunwayEnd e;
    e.name = name;
    e.x = p.x(lon);
    e.y = p.y(lat);
    e.inside = inside(r, e.x, e.y);
    e.highlighted = std::find(highlighted.begin(), highlighted.end(), name) != highlighted.end();
    return e;
}

// One runway between two ends; false when it is not drawn at all.
bool layoutRunway(const Projection& p, const Rect& r, const std::vector<std::string>& highlighted,
                  const std::string& nameA, float latA, float lonA, const std::string& nameB, float latB, float lonB,
                  NavPreviewLayout::Runway* out) {
    if (atNullIsland(latA, lonA) || atNullIsland(latB, lonB)) return false;
    out->a = runwayEnd(p, r, nameA, latA, lonA, highlighted);
    out->b = runwayEnd(p, r, nameB, latB, lonB, highlighted);
    out->x0 = out->a.x;
    out->y0 = out->a.y;
    out->x1 = out->b.x;
    out->y1 = out->b.y;
    if (!clip(r, out->x0, out->y0, out->x1, out->y1)) return false;
    // Each label 12 pixels beyond its end, outward along the runway.
    const float dx = static_cast<float>(out->b.x - out->a.x), dy = static_cast<float>(out->b.y - out->a.y);
    const float length = std::sqrt(dx * dx + dy * dy);
    const float ux = length > 0.0f ? dx / length : 0.0f, uy = length > 0.0f ? dy / length : 0.0f;
    out->a.labelX = truncatePixel(static_cast<float>(out->a.x) - ux * 12.0f) - 8;
    out->a.labelY = truncatePixel(static_cast<float>(out->a.y) - uy * 12.0f) - 4;
    out->b.labelX = truncatePixel(static_cast<float>(out->b.x) + ux * 12.0f) - 8;
    out->b.labelY = truncatePixel(static_cast<float>(out->b.y) + uy * 12.0f) - 4;
    return true;
}

// Parallel runways put their names side by side, a few pixels apart: each name that would
// lie over one placed before it is moved out along its runway, a step at a time, and left
// out when no step frees it (or the step would leave the rectangle). The bold names are
// placed first.
void separateThresholdLabels(const Rect& r, std::vector<NavPreviewLayout::Runway>& runways) {
    constexpr int kSteps = 4;
    constexpr float kStep = 14.0f;
    struct Box {
        int left, bottom, right, top;
    };
    std::vector<Box> placed;
    auto clear = [&placed](const Box& b) {
        for (const Box& o : placed)
            if (b.left < o.right && o.left < b.right && b.bottom < o.top && o.bottom < b.top) return false;
        return true;
    };
    for (const bool bold : {true, false}) {
        for (NavPreviewLayout::Runway& rw : runways) {
            const float dx = static_cast<float>(rw.b.x - rw.a.x), dy = static_cast<float>(rw.b.y - rw.a.y);
            const float length = std::sqrt(dx * dx + dy * dy);
            const float ux = length > 0.0f ? dx / length : 0.0f, uy = length > 0.0f ? dy / length : 0.0f;
            for (NavPreviewLayout::RunwayEnd* e : {&rw.a, &rw.b}) {
                if (!e->inside || e->name.empty() || e->highlighted != bold) continue;
                const float outX = e == &rw.a ? -ux : ux, outY = e == &rw.a ? -uy : uy;
                const int width = static_cast<int>(
                    XPLMMeasureString(xplmFont_Proportional, e->name.c_str(), static_cast<int>(e->name.size())));
                e->labelShown = false;
                for (int step = 0; step < kSteps; ++step) {
                    const int x = e->labelX + truncatePixel(outX * kStep * static_cast<float>(step));
                    const int y = e->labelY + truncatePixel(outY * kStep * static_cast<float>(step));
                    const Box box{x - 1, y - 3, x + width + 1, y + 11};
                    if (step > 0 &&
                        (box.left < r.left || box.right > r.right || box.bottom < r.bottom || box.top > r.top))
                        break;
                    if (!clear(box)) continue;
                    placed.push_back(box);
                    e->labelX = x;
                    e->labelY = y;
                    e->labelShown = true;
                    break;
                }
            }
        }
    }
}

void line(float x0, float y0, float x1, float y1, const float* rgba, float width) {
    glLineWidth(width);
    glColor4fv(rgba);
    glBegin(GL_LINES);
    glVertex2f(x0, y0);
    glVertex2f(x1, y1);
    glEnd();
}

void drawLabel(const float* rgb, int x, int y, const std::string& text) {
    NavDisplay_DrawText(rgb[0], rgb[1], rgb[2], x, y, text.c_str());
}

void drawRunway(const NavPreviewLayout::Runway& rw) {
    const float x0 = static_cast<float>(rw.x0), y0 = static_cast<float>(rw.y0);
    const float x1 = static_cast<float>(rw.x1), y1 = static_cast<float>(rw.y1);
    line(x0, y0, x1, y1, kRunwayBody, 8.0f);
    line(x0, y0, x1, y1, kCentreLine, 1.0f);
    const float dx = static_cast<float>(rw.b.x - rw.a.x), dy = static_cast<float>(rw.b.y - rw.a.y);
    const float length = std::sqrt(dx * dx + dy * dy);
    // Across the runway: half of the 12-pixel bar each side of the end.
    const float px = length > 0.0f ? -dy / length * 6.0f : 6.0f, py = length > 0.0f ? dx / length * 6.0f : 0.0f;
    float bar[4];
    setRgba(bar, kThreshold, 0.9f);
    for (const NavPreviewLayout::RunwayEnd* e : {&rw.a, &rw.b}) {
        if (!e->inside) continue;
        const float ex = static_cast<float>(e->x), ey = static_cast<float>(e->y);
        line(ex - px, ey - py, ex + px, ey + py, bar, 2.0f);
    }
    for (const NavPreviewLayout::RunwayEnd* e : {&rw.a, &rw.b}) {
        if (!e->inside || e->name.empty() || !e->labelShown) continue;
        if (e->highlighted) {
            // Four times a pixel off each way, then in place: it reads bold.
            static constexpr int kOffsets[5][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {0, 0}};
            for (const auto& o : kOffsets) drawLabel(kHighlight, e->labelX + o[0], e->labelY + o[1], e->name);
        } else {
            drawLabel(kThreshold, e->labelX, e->labelY, e->name);
        }
    }
}

void drawMap(const NavPreviewLayout& layout) {
    NavDisplay_SetShapeState();
    glEnable(GL_LINE_SMOOTH);
    for (const NavPreviewLayout::Segment& s : layout.segments)
        line(static_cast<float>(s.x0), static_cast<float>(s.y0), static_cast<float>(s.x1), static_cast<float>(s.y1),
             s.rgba, 2.0f);
    glDisable(GL_LINE_SMOOTH);
    glLineWidth(1.0f);
    for (const NavPreviewLayout::Marker& m : layout.markers) {
        const float h = static_cast<float>(m.halfSize);
        const float x = static_cast<float>(m.x), y = static_cast<float>(m.y);
        NavDisplay_FillRect(x - h, y - h, x + h, y + h, m.rgb[0], m.rgb[1], m.rgb[2], 1.0f);
        drawLabel(m.labelRgb, m.labelX, m.labelY, m.label);
    }
    for (const NavPreviewLayout::Runway& rw : layout.runways) {
        NavDisplay_SetShapeState();
        drawRunway(rw);
    }
    glLineWidth(1.0f);
}

void fmsDraw(XPLMWindowID window, void*) {
    if (!fmsActive || fmsPoints.empty()) return;
    int l = 0, t = 0, r = 0, b = 0;
    MUI_GetUIBounds(&l, &t, &r, &b);
    XPLMSetWindowGeometry(window, l, t, r, b);
    const int left = l + (r - l - kFmsBoxWidth) / 2;
    const int top = b + (t - b + kFmsBoxHeight) / 2;
    NavDisplay_DrawPreviewOverlay(left, top, left + kFmsBoxWidth, top - kFmsBoxHeight, &fmsPoints, 1.0f);
    char title[128];
    std::snprintf(title, sizeof title, "FMS Path \xE2\x80\x94 %d entries  [Dev Tools > Hide FMS Path to close]",
                  static_cast<int>(fmsPoints.size()));
    NavDisplay_DrawText(0.55f, 0.55f, 0.55f, left + 8, top - 12, title);
}

// Click-through: the overlay takes no mouse.
int fmsMouse(XPLMWindowID, int, int, XPLMMouseStatus, void*) { return 0; }
XPLMCursorStatus fmsCursor(XPLMWindowID, int, int, void*) { return xplm_CursorDefault; }
int fmsWheel(XPLMWindowID, int, int, int, int, void*) { return 0; }
void fmsKey(XPLMWindowID, char, XPLMKeyFlags, char, void*, int) {}

}  // namespace

NavPreviewLayout NavDisplay_LayoutPreview(int left, int top, int right, int bottom,
                                          const std::vector<NavPreviewPoint>& points, float zoom,
                                          const Parser* departure, const Parser* arrival) {
    NavPreviewLayout out;
    const int w = right - left - 2 * kInset, h = top - bottom - 2 * kInset;
    if (points.empty() || w <= kSmallestMap || h <= kSmallestMap) return out;
    out.map = true;
    const Rect rect{left, top, right, bottom};

    const bool hasDeparture = hasKind(points, kPreviewDepartureEnd);
    const bool hasArrival = hasKind(points, kPreviewArrivalEnd);
    Bounds box{points.front().latitude, points.front().latitude, points.front().longitude, points.front().longitude};
    for (const NavPreviewPoint& p : points) box.add(p.latitude, p.longitude);
    if (hasDeparture) box.addEnds(departure);
    if (hasArrival) box.addEnds(arrival);
    pad(box.minLat, box.maxLat);
    pad(box.minLon, box.maxLon);

    out.centerLat = (box.minLat + box.maxLat) / 2;
    out.centerLon = (box.minLon + box.maxLon) / 2;
    out.cosLat = std::cos(kPi * out.centerLat / 180.0f);
    out.scale = std::min(static_cast<float>(w) / (out.cosLat * (box.maxLon - box.minLon)),
                         static_cast<float>(h) / (box.maxLat - box.minLat)) *
                zoom;
    out.originX = static_cast<float>(left + kInset) + static_cast<float>(w) / 2;
    out.originY = static_cast<float>(bottom + kInset) + static_cast<float>(h) / 2;

    if (zoom != 1.0f) {
        // Zoomed: the centre moves toward the runway of interest.
        const NavPreviewPoint* focus = hasKind(points, kPreviewStarFix) ? firstOfKind(points, kPreviewArrivalEnd)
                                                                        : firstOfKind(points, kPreviewDepartureEnd);
        if (focus) {
            const float t = std::clamp(1.0f - 1.0f / zoom, 0.0f, 1.0f);
            out.centerLat += (focus->latitude - out.centerLat) * t;
            out.centerLon += (focus->longitude - out.centerLon) * t;
        }
    }
    const Projection project{out};

    for (size_t i = 0; i + 1 < points.size(); ++i) {
        NavPreviewLayout::Segment s;
        s.x0 = project.x(points[i].longitude);
        s.y0 = project.y(points[i].latitude);
        s.x1 = project.x(points[i + 1].longitude);
        s.y1 = project.y(points[i + 1].latitude);
        if (!clip(rect, s.x0, s.y0, s.x1, s.y1)) continue;
        segmentColour(points[i].kind, points[i + 1].kind, s.rgba);
        out.segments.push_back(s);
    }

    int lastX = -100000, lastY = -100000;
    for (const NavPreviewPoint& p : points) {
        if (p.kind == kPreviewDepartureEnd || p.kind == kPreviewArrivalEnd) continue;
        const int x = project.x(p.longitude), y = project.y(p.latitude);
        if (!inside(rect, x, y)) continue;
        if (std::abs(x - lastX) <= kMarkerSpacing && std::abs(y - lastY) <= kMarkerSpacing) continue;
        lastX = x;
        lastY = y;
        NavPreviewLayout::Marker m;
        m.x = x;
        m.y = y;
        m.label = p.label;
        const int width = static_cast<int>(
            XPLMMeasureString(xplmFont_Proportional, m.label.c_str(), static_cast<int>(m.label.size())));
        m.labelX = x + 6 + width <= right ? x + 6 : x - 6 - width;
        m.labelY = y - 4;
        markerStyle(p.kind, m);
        out.markers.push_back(m);
    }

    for (int kind : {kPreviewDepartureEnd, kPreviewArrivalEnd})
        if (const NavPreviewPoint* p = firstOfKind(points, kind)) out.highlighted.push_back(thresholdName(p->label));

    const Parser* airport = hasDeparture ? departure : hasArrival ? arrival : nullptr;
    if (airport) {
        const std::vector<Parser::runway>& ends = airport->runways;
        for (size_t i = 0; i < ends.size(); i += 2) {
            const Parser::runway& a = ends[i];
            NavPreviewLayout::Runway rw;
            bool drawn = false;
            if (i + 1 < ends.size()) {
                const Parser::runway& b = ends[i + 1];
                drawn = layoutRunway(project, rect, out.highlighted, a.name, a.lat, a.lon, b.name, b.lat, b.lon, &rw);
            } else {
                const float heading = a.heading * kPi / 180.0f;
                drawn = layoutRunway(project, rect, out.highlighted, a.name, a.lat, a.lon, "",
                                     a.lat + kLoneEndReach * std::cos(heading),
                                     a.lon + kLoneEndReach * std::sin(heading) / out.cosLat, &rw);
            }
            if (drawn) out.runways.push_back(rw);
        }
        separateThresholdLabels(rect, out.runways);
    }
    return out;
}

void NavDisplay_DrawPreviewOverlay(int left, int top, int right, int bottom, const std::vector<NavPreviewPoint>* points,
                                   float zoom) {
    const std::vector<NavPreviewPoint>& list = points ? *points : NavDisplay_PreviewPoints();
    if (list.empty()) return;
    NavDisplay_FillRect(static_cast<float>(left), static_cast<float>(bottom), static_cast<float>(right),
                        static_cast<float>(top), kPanel[0], kPanel[1], kPanel[2], kPanel[3]);
    const NavPreviewLayout layout =
        NavDisplay_LayoutPreview(left, top, right, bottom, list, zoom, &pilotObj.departureAirport, &tmpParser);
    if (!layout.map) return;
    if (developerDEBUG) {
        std::string names;
        for (const std::string& n : layout.highlighted) names += (names.empty() ? "" : " ") + n;
        LogRaw("Vorlane:NavPreview \xE2\x80\x94 selected threshold label(s): %s\n", names.c_str());
    }
    drawMap(layout);
}

bool NavDisplay_IsPreviewVisible() { return !NavDisplay_PreviewPoints().empty(); }

void NavDisplay_ShowFmsOverlay() {
    fmsPoints.clear();
    const int count = XPLMCountFMSEntries();
    for (int i = 0; i < count; ++i) {
        char id[256] = {};
        float lat = 0.0f, lon = 0.0f;
        XPLMGetFMSEntryInfo(i, nullptr, id, nullptr, nullptr, &lat, &lon);
        if (lat == 0.0f && lon == 0.0f) continue;
        NavPreviewPoint p;
        p.latitude = lat;
        p.longitude = lon;
        p.label = id[0] ? id : "(fix)";
        p.kind = kPreviewRouteFix;
        fmsPoints.push_back(p);
    }
    if (!fmsPoints.empty()) {
        fmsPoints.front().kind = kPreviewDepartureEnd;
        fmsPoints.back().kind = kPreviewArrivalEnd;
    }
    if (!fmsWindow) {
        int l = 0, t = 0, r = 0, b = 0;
        MUI_GetUIBounds(&l, &t, &r, &b);
        XPLMCreateWindow_t params{};
        params.structSize = sizeof params;
        params.left = l;
        params.top = t;
        params.right = r;
        params.bottom = b;
        params.visible = 1;
        params.drawWindowFunc = VORLANE_GUARDED(fmsDraw);
        params.handleMouseClickFunc = VORLANE_GUARDED(fmsMouse);
        params.handleRightClickFunc = VORLANE_GUARDED(fmsMouse);
        params.handleKeyFunc = VORLANE_GUARDED(fmsKey);
        params.handleCursorFunc = VORLANE_GUARDED(fmsCursor);
        params.handleMouseWheelFunc = VORLANE_GUARDED(fmsWheel);
        params.decorateAsFloatingWindow = xplm_WindowDecorationNone;
        params.layer = xplm_WindowLayerFloatingWindows;
        fmsWindow = XPLMCreateWindowEx(&params);
        if (!fmsWindow) LogError("NavDisplay", "the FMS path overlay's window could not be created");
    }
    fmsActive = true;
}

void NavDisplay_HideFmsOverlay() {
    if (fmsWindow) XPLMDestroyWindow(fmsWindow);
    fmsWindow = nullptr;
    fmsPoints.clear();
    fmsActive = false;
}

bool NavDisplay_IsFmsOverlayActive() { return fmsActive; }

const std::vector<NavPreviewPoint>& NavDisplay_FmsOverlayPoints() { return fmsPoints; }
