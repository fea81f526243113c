/*
 * Draws a simulator window that shows the state of the own flight's runway crossings in a left
 * column and a map of the airport's taxi network, runways, taxi guide, crossings and traffic to
 * its right. Each frame drawWindow clears the per-frame results, draws the panel and then calls
 * drawMap, which stores the map rectangle, scale and centre before the layers convert positions
 * through project. The mouse handlers run between frames, so they work with the rectangle and
 * scale left by the last draw and change only the zoom and pan, which the next draw picks up. The
 * public functions further down hold the choices and geometry the drawing relies on (targets,
 * projection on the guide, dashes, window placement), and Toggle and Destroy own the window
 * handle.
 */
#include "autofly/CrossingDebug.h"
#include "ui/MuiWindow.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "XPLMDataAccess.h"
#include "XPLMDisplay.h"
#include "XPLMGraphics.h"
#include "XPLMProcessing.h"
#include "base/CheckedNumbers.h"
#include "base/EntryGuard.h"
#include "base/FixedText.h"
#include "base/Log.h"
#include "base/OpenGL.h"
#include "base/TextUtils.h"
#include "radio/RadioState.h"
#include "taxi/TaxiPath.h"
#include "taxi/TaxiRoute.h"
#include "traffic/LiveTraffic.h"
#include "ui/Monitors.h"
#include "ui/Theme.h"

using devmap::Rgba;

namespace {

constexpr double kPi = 3.14159265358979323846;
// 3600 / 1852: turns metres per second into knots, so 10 m/s reads as 19.4 kt.
constexpr double kKnotsPerMs = 1.9438444924406;
// Route searches for the traffic's predicted paths in one frame (some 1 ms each at a large
// airport).
constexpr int kSearchesPerFrame = 2;

// The palette.
constexpr Rgba kGreen{0.35f, 1.0f, 0.45f, 1.0f};
constexpr Rgba kBlue{0.25f, 0.65f, 1.0f, 1.0f};
constexpr Rgba kRunwayYellow{1.0f, 0.85f, 0.05f, 0.95f};
constexpr Rgba kGuideRed{1.0f, 0.2f, 0.2f, 0.95f};
constexpr Rgba kFaintRed{1.0f, 0.15f, 0.15f, 0.32f};
constexpr Rgba kMagenta{1.0f, 0.3f, 0.8f, 1.0f};
constexpr Rgba kOrange{1.0f, 0.6f, 0.1f, 1.0f};
constexpr Rgba kCyan{0.2f, 0.9f, 1.0f, 1.0f};
constexpr Rgba kRed{1.0f, 0.3f, 0.3f, 1.0f};
constexpr Rgba kYellow{1.0f, 0.9f, 0.2f, 1.0f};
constexpr Rgba kBrightGreen{0.3f, 1.0f, 0.3f, 1.0f};
constexpr Rgba kDarkGrey{0.25f, 0.25f, 0.25f, 1.0f};
constexpr Rgba kGrey{0.5f, 0.5f, 0.5f, 1.0f};
constexpr Rgba kWhite{1.0f, 1.0f, 1.0f, 1.0f};

Rgba withAlpha(Rgba c, float a) {
    c.a = a;
    return c;
}

// The window and its view, from load to unload.
XPLMWindowID window = nullptr;
// Changed only by Toggle, Destroy and the test reset. drawWindow draws nothing while it is false.
bool visible = false;
// The top left corner taken when the window was last hidden or destroyed. It matters when a new
// window is created; a hidden window that is shown again is the same window.
bool hasRememberedPosition = false;
int rememberedLeft = 0, rememberedTop = 0;
double zoom = 1.0;
// Degrees added to the centre that drawMap works out, so the view still follows the aircraft while
// panned.
double panLat = 0.0, panLon = 0.0;
// The map rectangle in screen pixels, as the last drawMap set it. The mouse handlers test against
// it, so it must be stored before they can react to anything.
bool mapValid = false;
int mapLeft = 0, mapRight = 0, mapBottom = 0, mapTop = 0;
// True once drawMap has filled in the scale, centre and view. Until then drags and the wheel leave
// the pan alone and CrossingDebug_Project reports failure.
bool projectionValid = false;
// baseScale is pixels per degree of latitude at zoom 1; lonFactor is the cosine of the map's
// middle latitude, which shrinks a degree of longitude to the same scale.
double baseScale = 1.0, lonFactor = 1.0, centreX = 0.0, centreY = 0.0;
double viewLat = 0.0, viewLon = 0.0;  // with the pan, for CrossingDebug_Project
bool dragging = false;
int dragLastX = 0, dragLastY = 0;
int lastPressX = 0, lastPressY = 0;
// Far enough in the past that the first press can't count as the second half of a double click.
float lastPressTime = -10.0f;
XPLMDataRef headingRef = nullptr;

// Refilled in each visible frame by drawTraffic, one entry for each ground flight that has a
// target.
std::vector<CDBG_TrafficWay> lastWays;
int lastRouteSearches = 0;

double cosDeg(double deg) { return std::cos(deg * kPi / 180.0); }
double sinDeg(double deg) { return std::sin(deg * kPi / 180.0); }

// Flat-earth nautical miles, longitude scaled by the cosine of refLat.
double flatNm(double lat1, double lon1, double lat2, double lon2, double refLat) {
    // One degree of latitude is 60 nm. At latitude 60 the cosine is 0.5, so 0.01 degrees of
    // longitude gives 0.3 nm. This holds for airport distances, not for long ones.
    const double north = (lat2 - lat1) * 60.0;
    const double east = (lon2 - lon1) * 60.0 * cosDeg(refLat);
    return std::sqrt(north * north + east * east);
}

// Exactly 0/0 is used throughout as the mark of a position that was not set.
bool atZero(double lat, double lon) { return lat == 0.0 && lon == 0.0; }

bool insideMap(int x, int y) { return mapValid && x >= mapLeft && x <= mapRight && y >= mapBottom && y <= mapTop; }

// Keeps the zoom between 0.75 and 80. The wheel and drawMap both go through here, so a value put
// in by CrossingDebug_SetView is also limited at the next draw.
double clampZoom(double z) {
    if (z >= 80.0) return 80.0;
    return std::max(z, 0.75);
}

// Leaves out->runway as it is, so callers clear it or fill it themselves.
void setTarget(CDBG_Target* out, double lat, double lon, const char* kind, const Rgba& colour) {
    out->found = true;
    out->lat = lat;
    out->lon = lon;
    CopyText(out->kind, kind);
    out->colour = colour;
}

// One kind of data is enough for an airport to count as loaded; PickAirport passes over a model
// that has none of the three.
bool modelEmpty(const Parser& m) { return m.puntiTaxi.empty() && m.holdShortPoints.empty() && m.runways.empty(); }

std::string cut(const std::string& s, std::size_t n) { return s.size() > n ? s.substr(0, n) : s; }

// ---- drawing in the last projection ----------------------------------------------------

struct Px {
    int x, y;
};

// Needs the scale, centre and view of a drawMap run. Screen y grows upwards, so a point further
// north gets a larger y without a change of sign.
Px project(double lat, double lon) {
    const double s = zoom * baseScale;
    return {CheckedScreenCoordinate(centreX + (lon - viewLon) * lonFactor * s),
            CheckedScreenCoordinate(centreY + (lat - viewLat) * s)};
}

// The width of a text as the windows draw it.
int textWidth(const std::string& text) {
    return text.empty()
               ? 0
               : static_cast<int>(XPLMMeasureString(xplmFont_Basic, text.c_str(), static_cast<int>(text.size())));
}

// Draws a dark box and the text over it, with ax, ay as the anchor. The box width is estimated at
// 6.5 pixels a character, so 20 characters give 130 pixels plus the margins.
void label(int ax, int ay, const char* text, const Rgba& colour) {
    // The same limit of 79 that CrossingDebug_DashLabel applies.
    const std::string t = cut(text, 79);
    devmap::Quad(static_cast<float>(ax + 2), static_cast<float>(ay - 2),
                 static_cast<float>(ax + 6 + static_cast<int>(static_cast<double>(t.size()) * 6.5)),
                 static_cast<float>(ay + 12), Rgba{0.0f, 0.0f, 0.0f, 0.74f});
    devmap::Text(ax + 4, ay, t, colour);
}

void drawPieces(const std::vector<float>& pieces, const Rgba& colour) {
    if (pieces.empty()) return;
    devmap::Colour(colour);
    glBegin(GL_LINES);
    // Four floats make one line piece (x0, y0, x1, y1). The i + 3 test ignores an incomplete group
    // at the end instead of reading past it.
    for (std::size_t i = 0; i + 3 < pieces.size(); i += 4) {
        glVertex2f(pieces[i], pieces[i + 1]);
        glVertex2f(pieces[i + 2], pieces[i + 3]);
    }
    glEnd();
}

// Draws a bent path as dashes and puts its label at half the path's length on screen, which lies
// on the path even where the midpoint of its two ends would not.
void drawDashedPath(const std::vector<CDBG_ScreenPoint>& points, const char* text, const Rgba& colour,
                    double distanceNm, double speedKt) {
    if (points.size() < 2) return;
    double total = 0.0;
    for (std::size_t i = 1; i < points.size(); ++i)
        total += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    // A path shorter than a pixel gets neither dashes nor a label.
    if (total < 1.0) return;
    devmap::LineWidth(2.0f);
    drawPieces(CrossingDebug_DashPieces(points), colour);
    devmap::LineWidth(1.0f);
    int ax = points[0].x, ay = points[0].y;
    double sofar = 0.0;
    // Walks the segments until the half length falls inside one, then interpolates. With segments
    // of 30 and 70 pixels the half is 50, so the label sits (50 - 30) / 70 = 0.29 of the way along
    // the second.
    for (std::size_t i = 1; i < points.size(); ++i) {
        const double dx = points[i].x - points[i - 1].x, dy = points[i].y - points[i - 1].y;
        const double g = std::hypot(dx, dy);
        if (g > 0.0 && sofar + g >= total / 2.0) {
            const double f = (total / 2.0 - sofar) / g;
            ax = static_cast<int>(points[i - 1].x + dx * f);
            ay = static_cast<int>(points[i - 1].y + dy * f);
            break;
        }
        sofar += g;
    }
    label(ax, ay, CrossingDebug_DashLabel(text, distanceNm, speedKt).c_str(), colour);
}

// The straight form, used when there is no path to follow. The label goes to the midpoint and is
// drawn even when the two ends fall on the same pixel.
void drawDashedLine(int x0, int y0, int x1, int y1, const char* text, const Rgba& colour, double distanceNm,
                    double speedKt) {
    devmap::Colour(colour);
    devmap::LineWidth(2.0f);
    const double g = std::hypot(x1 - x0, y1 - y0);
    // Keeps the division below away from zero when both ends coincide.
    if (g >= 1.0) {
        const double ux = (x1 - x0) / g, uy = (y1 - y0) / g;
        glBegin(GL_LINES);
        // Dashes of 8 pixels with gaps of 8, the last one cut at the end: a line of 20 pixels gets
        // 0 to 8 and 16 to 20.
        for (double h = 0.0; h < g; h += 16.0) {
            const double e = std::min(h + 8.0, g);
            glVertex2f(static_cast<float>(x0 + ux * h), static_cast<float>(y0 + uy * h));
            glVertex2f(static_cast<float>(x0 + ux * e), static_cast<float>(y0 + uy * e));
        }
        glEnd();
        devmap::LineWidth(1.0f);
    }
    label((x0 + x1) / 2, (y0 + y1) / 2, CrossingDebug_DashLabel(text, distanceNm, speedKt).c_str(), colour);
}

// ---- the state panel ---------------------------------------------------------------------

void drawPanel(int L, int T, int B) {
    const pilot& p = pilotObj;
    const int effective = CrossingDebug_EffectiveIndex(p);
    devmap::Text(L + 12, T - 32, Utils_Format("currentCrossingIndex: %d", p.currentCrossingIndex), kWhite);
    devmap::Text(L + 12, T - 48, Utils_Format("effectiveIdx: %d", effective), kCyan);
    devmap::Text(L + 12, T - 64, Utils_Format("dialogIsOpen: %d", dialogIsOpen), dialogIsOpen ? kYellow : kGrey);
    devmap::Text(L + 12, T - 80, Utils_Format("readbackWinIsOpen: %d", readbackWinIsOpen),
                 readbackWinIsOpen ? kYellow : kGrey);
    devmap::Text(L + 12, T - 96, Utils_Format("isRadioBusy: %d", p.isRadioBusy), kGrey);

    if (p.runwayCrossings.empty()) {
        devmap::Text(L + 12, T - 118, "No pending crossings", kGrey);
        return;
    }
    int y = T - 118;
    for (std::size_t i = 0; i < p.runwayCrossings.size(); ++i) {
        const pilot::runwayCrossing& c = p.runwayCrossings[i];
        const int index = static_cast<int>(i);
        Rgba status;
        // StatusWord also sets the colour, which the heading and the rule under it share.
        const char* word = CrossingDebug_StatusWord(c, index, effective, &status);
        devmap::Text(L + 12, y,
                     Utils_Format("[%d] %s  %s%s", index, c.name.c_str(), word,
                                  index == p.currentCrossingIndex ? " <<< CUR" : ""),
                     status);
        devmap::Line(static_cast<float>(L + 12), static_cast<float>(y - 2), static_cast<float>(L + 318),
                     static_cast<float>(y - 2), withAlpha(status, 0.3f));
        // The seven flags take the rows from y - 16 to y - 112, and the distances follow at y -
        // 128. A flag added here needs those offsets and the step of 182 between crossings moved
        // as well.
        const struct {
            const char* name;
            bool set;
            Rgba colour;
        } flags[] = {
            {"approachConf", c.approachConf, kBrightGreen},   {"holdShortReached", c.holdShortReached, kYellow},
            {"dialogShown", c.dialogShown, kYellow},          {"crossingCleared", c.crossingCleared, kBrightGreen},
            {"enteredRunway", c.enteredRunway, kOrange},      {"runwayVacated", c.runwayVacated, kCyan},
            {"vacatedReported", c.vacatedReported, kMagenta},
        };
        int line = y - 16;
        for (const auto& f : flags) {
            devmap::Text(L + 20, line, Utils_Format("%s: %d", f.name, f.set ? 1 : 0), f.set ? f.colour : kWhite);
            line -= 16;
        }
        const double toBar = flatNm(p.lat, p.lon, c.holdShortLat, c.holdShortLon, p.lat);
        const double toIsect = flatNm(p.lat, p.lon, c.isectLat, c.isectLon, p.lat);
        // The aircraft's offset from the runway centre in nautical miles, north and east, for the
        // distance to the centreline.
        const double north = (p.lat - c.centerLat) * 60.0;
        const double east = (p.lon - c.centerLon) * 60.0 * cosDeg(p.lat);
        const double h = c.runwayHeading;
        // The part of the offset at right angles to the runway, positive to the left of its
        // heading. For heading 0 it is -east, so an aircraft 0.1 nm west of the centreline reads
        // +0.1.
        const double perp = north * sinDeg(h) - east * cosDeg(h);
        devmap::Text(L + 20, y - 128, Utils_Format("distToHS: %.4f nm", toBar), kCyan);
        devmap::Text(L + 20, y - 144, Utils_Format("distToIsect: %.4f nm", toIsect), kOrange);
        devmap::Text(L + 20, y - 160, Utils_Format("perpCL: %.4f sign:%d", perp, c.entrySign), kOrange);
        y -= 182;
        // Tested after a crossing is drawn, so the first one is shown however low the window is.
        if (y <= B + 11) break;
    }
}

// ---- the map -------------------------------------------------------------------------------

struct Extent {
    double minLat, maxLat, minLon, maxLon;
    void add(double lat, double lon) {
        minLat = std::min(minLat, lat);
        maxLat = std::max(maxLat, lat);
        minLon = std::min(minLon, lon);
        maxLon = std::max(maxLon, lon);
    }
};

// Collects the edges into one batch, which costs far less than a draw call for each edge of a
// large network.
void drawNetwork(const Parser& model) {
    const auto& nodes = model.puntiTaxi;
    const std::size_t n = nodes.size();
    devmap::Smoothing(true);
    devmap::LineWidth(1.0f);
    std::vector<float> edges;
    for (std::size_t i = 0; i < n; ++i) {
        const Px a = project(nodes[i].lat, nodes[i].lon);
        for (int j : nodes[i].neighbours) {
            // An edge is drawn from its lower numbered end, so a link listed at both ends appears
            // once. The test also drops negative indices and those past the end of the node list.
            if (j <= static_cast<int>(i) || j >= static_cast<int>(n)) continue;
            const Px b = project(nodes[static_cast<std::size_t>(j)].lat, nodes[static_cast<std::size_t>(j)].lon);
            edges.insert(edges.end(), {static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(b.x),
                                       static_cast<float>(b.y)});
        }
    }
    devmap::DrawVertices(GL_LINES, edges, kFaintRed);
    devmap::SquareBatch runwayDots, dots;
    // A dot for every third node is enough to show the network and saves work.
    for (std::size_t i = 0; i < n; i += 3) {
        const Px a = project(nodes[i].lat, nodes[i].lon);
        if (nodes[i].isRunway)
            runwayDots.Add(static_cast<float>(a.x), static_cast<float>(a.y), 1.8f);
        else
            dots.Add(static_cast<float>(a.x), static_cast<float>(a.y), 1.2f);
    }
    dots.Draw(kFaintRed);
    runwayDots.Draw(kRed);
}

void drawRunways(const Parser& model) {
    devmap::Smoothing(true);
    // The lines must be built with the lonFactor of this frame, as project multiplies longitudes
    // by it again.
    const std::vector<double> lines = CrossingDebug_RunwayLines(model, lonFactor);
    for (std::size_t k = 0; k + 3 < lines.size(); k += 4) {
        const Px a = project(lines[k], lines[k + 1]);
        const Px b = project(lines[k + 2], lines[k + 3]);
        // A wide translucent band first, then a narrow solid line over it.
        devmap::LineWidth(9.0f);
        devmap::Line(static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(b.x), static_cast<float>(b.y),
                     withAlpha(kRunwayYellow, 0.28f));
        devmap::LineWidth(3.0f);
        devmap::Line(static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(b.x), static_cast<float>(b.y),
                     kRunwayYellow);
    }
    devmap::LineWidth(1.0f);
    // A runway end's name beside it, when it lies inside the map (an end far off the view
    // would put its name off the window, over the rest of the screen).
    // One that would cover a name already drawn (parallel runways close together on a
    // small map) is left out.
    std::vector<std::array<int, 4>> drawn;
    for (const Parser::runway& end : model.runways) {
        const Px a = project(end.lat, end.lon);
        const std::string name = "RWY " + cut(end.name, 15);
        const int x = a.x + 10, y = a.y + 5, right = x + textWidth(name);
        // Tests the whole text box, 12 pixels high, so a name that would only partly fit is also
        // left out.
        if (x < mapLeft || right > mapRight || y < mapBottom || y + 12 > mapTop) continue;
        // Boxes are stored as left, bottom, right, top, and the test widens them by 4 pixels
        // sideways and 2 up and down. With a name ending at x = 160, another on the same row
        // starting at 163 is left out and one at 164 is drawn.
        const auto covers = [&](const std::array<int, 4>& r) {
            return x < r[2] + 4 && r[0] < right + 4 && y < r[3] + 2 && r[1] < y + 14;
        };
        if (std::any_of(drawn.begin(), drawn.end(), covers)) continue;
        drawn.push_back({x, y, right, y + 12});
        devmap::Text(x, y, name, kRunwayYellow);
    }
}

// Splits the guide at the point nearest to the aircraft: the part before it is drawn faint as
// already passed, the rest in red.
void drawGuide(double acLat, double acLon) {
    if (taxiGuide.size() < 2) return;
    std::size_t nearest = 0;
    double best = 0.0;
    for (std::size_t i = 0; i < taxiGuide.size(); ++i) {
        const double d = flatNm(acLat, acLon, taxiGuide[i].lat, taxiGuide[i].lon, acLat);
        // The i == 0 test starts the minimum from the first point, so no artificial start value is
        // needed.
        if (i == 0 || d < best) best = d, nearest = i;
    }
    devmap::Smoothing(true);
    if (nearest > 0) {
        devmap::LineWidth(1.0f);
        devmap::Colour(Rgba{0.3f, 0.3f, 0.3f, 0.4f});
        glBegin(GL_LINE_STRIP);
        // Includes the nearest point, which also starts the red strip, so the two parts join
        // without a gap.
        for (std::size_t i = 0; i <= nearest; ++i) {
            const Px a = project(taxiGuide[i].lat, taxiGuide[i].lon);
            glVertex2i(a.x, a.y);
        }
        glEnd();
    }
    devmap::LineWidth(2.5f);
    devmap::Colour(kGuideRed);
    glBegin(GL_LINE_STRIP);
    for (std::size_t i = nearest; i < taxiGuide.size(); ++i) {
        const Px a = project(taxiGuide[i].lat, taxiGuide[i].lon);
        glVertex2i(a.x, a.y);
    }
    glEnd();
    devmap::LineWidth(1.0f);
    for (std::size_t i = nearest; i < taxiGuide.size(); i += 3) {
        const Px a = project(taxiGuide[i].lat, taxiGuide[i].lon);
        devmap::Square(static_cast<float>(a.x), static_cast<float>(a.y), 1.5f, kGuideRed);
    }
}

// Draws in passes over the whole list, so the hold bars of all crossings lie above the runway
// pieces and the intersection crosses above both. Positions at 0/0 are skipped in each pass.
void drawCrossings(int effective) {
    const auto& list = pilotObj.runwayCrossings;
    for (const pilot::runwayCrossing& c : list) {
        if (atZero(c.isectLat, c.isectLon)) continue;
        const double h = c.runwayHeading;
        // A piece of runway 0.015 nm to each side of the intersection, along the runway heading.
        // Dividing by 60 turns miles into degrees, and dividing by lonFactor makes up for the
        // shorter degrees of longitude.
        const double dLat = 0.015 * cosDeg(h) / 60.0, dLon = 0.015 * sinDeg(h) / (60.0 * lonFactor);
        const Px a = project(c.isectLat - dLat, c.isectLon - dLon);
        const Px b = project(c.isectLat + dLat, c.isectLon + dLon);
        devmap::LineWidth(6.0f);
        devmap::Line(static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(b.x), static_cast<float>(b.y),
                     kRunwayYellow);
        devmap::LineWidth(1.0f);
        const Px m = project(c.isectLat, c.isectLon);
        devmap::Text(m.x + 12, m.y + 8, "RWY " + cut(c.name, 15), kRunwayYellow);
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        const pilot::runwayCrossing& c = list[i];
        if (atZero(c.holdShortLat, c.holdShortLon)) continue;
        const bool current = static_cast<int>(i) == effective;
        const Rgba colour = current ? kYellow : kGrey;
        const Px a = project(c.holdShortLat, c.holdShortLon);
        devmap::Square(static_cast<float>(a.x), static_cast<float>(a.y), 7.0f, colour);
        if (current) {
            devmap::LineWidth(2.5f);
            devmap::SquareOutline(static_cast<float>(a.x), static_cast<float>(a.y), 11.0f, withAlpha(kYellow, 0.9f));
            devmap::LineWidth(1.0f);
        }
        devmap::Text(a.x + 10, a.y - 4, cut("BAR " + c.name, 31), colour);
    }
    for (const pilot::runwayCrossing& c : list) {
        if (atZero(c.isectLat, c.isectLon)) continue;
        const Px a = project(c.isectLat, c.isectLon);
        devmap::LineWidth(2.0f);
        devmap::Line(static_cast<float>(a.x - 8), static_cast<float>(a.y - 8), static_cast<float>(a.x + 8),
                     static_cast<float>(a.y + 8), kRed);
        devmap::Line(static_cast<float>(a.x - 8), static_cast<float>(a.y + 8), static_cast<float>(a.x + 8),
                     static_cast<float>(a.y - 8), kRed);
        devmap::LineWidth(1.0f);
        devmap::Text(a.x + 10, a.y - 12, cut("ISECT " + c.name, 31), kRed);
    }
    // The effective index can be out of range, as CrossingDebug_EffectiveIndex hands back a bad
    // index unchanged.
    if (effective >= 0 && effective < static_cast<int>(list.size())) {
        const pilot::runwayCrossing& c = list[static_cast<std::size_t>(effective)];
        // The limit is marked only while the crossing still lacks its clearance. The effective
        // crossing can be a cleared one when all the later ones are cleared too.
        if (!c.crossingCleared && c.guideIndex >= 0 && c.guideIndex < static_cast<int>(taxiGuide.size())) {
            const auto& g = taxiGuide[static_cast<std::size_t>(c.guideIndex)];
            const Px a = project(g.lat, g.lon);
            devmap::Square(static_cast<float>(a.x), static_cast<float>(a.y), 4.0f, kMagenta);
            devmap::Text(a.x + 8, a.y - 4, "LIMIT", kMagenta);
        }
    }
}

std::vector<CDBG_ScreenPoint> toScreen(const std::vector<CDBG_MapPoint>& points) {
    std::vector<CDBG_ScreenPoint> out;
    out.reserve(points.size());
    for (const CDBG_MapPoint& m : points) {
        const Px a = project(m.lat, m.lon);
        out.push_back({a.x, a.y});
    }
    return out;
}

// Each leg is scaled at the latitude of its own start. Fewer than two points give 0.
double polylineNm(const std::vector<CDBG_MapPoint>& points) {
    double total = 0.0;
    for (std::size_t i = 1; i < points.size(); ++i)
        total += flatNm(points[i - 1].lat, points[i - 1].lon, points[i].lat, points[i].lon, points[i - 1].lat);
    return total;
}

// The predicted path of one traffic aircraft, as the route builder last gave it.
struct CachedPath {
    double targetLat = 0.0, targetLon = 0.0;
    // Compared by address in drawTraffic, so a path found on one airport is not shown once the
    // other is picked.
    const Parser* model = nullptr;
    long searchedAt = 0;                // the search's sequence number; older ones go first
    bool usable = false;                // a path of at least two points, 0 < length < 8 nm
    std::vector<CDBG_MapPoint> points;  // the rail points, then the target
    double lengthNm = 0.0;
};

// The route search of one aircraft on the ground toward its target, with the shown ground
// traffic within 8 nm of it.
CachedPath searchPath(const Parser* model, const LiveFlight& f, const CDBG_Target& target,
                      const std::vector<const LiveFlight*>& shown) {
    CachedPath out;
    out.targetLat = target.lat;
    out.targetLon = target.lon;
    out.model = model;
    std::vector<VK::TaxiPath::TaxiTrafficAircraft> others;
    for (const LiveFlight* g : shown) {
        // The aircraft being routed passes this filter itself, at distance 0. The context
        // therefore also carries its own slot and callsign.
        if (!g->onGround || atZero(g->lat, g->lon)) continue;
        if (flatNm(f.lat, f.lon, g->lat, g->lon, f.lat) > 8.0) continue;
        VK::TaxiPath::TaxiTrafficAircraft a;
        std::strncpy(a.callsign, g->callsign.c_str(), sizeof a.callsign - 1);
        a.tcasSlot = g->tcasSlot;
        a.lat = g->lat;
        a.lon = g->lon;
        a.headingDeg = g->heading;
        a.speedKt = g->groundSpeedKt;
        a.valid = true;
        others.push_back(a);
    }
    // The context holds plain pointers into others, the flight and the target, so these must stay
    // alive and unchanged until BuildTaxiPath returns.
    VK::TaxiPath::TaxiContext ctx;
    ctx.airport = model;
    ctx.lat = f.lat;
    ctx.lon = f.lon;
    ctx.headingDeg = f.heading;
    ctx.targetLat = target.lat;
    ctx.targetLon = target.lon;
    ctx.targetLabel = target.kind;
    ctx.runway = target.runway;
    ctx.traffic = others.empty() ? nullptr : others.data();
    ctx.trafficCount = static_cast<int>(others.size());
    ctx.ownTcasSlot = f.tcasSlot;
    ctx.ownCallsign = f.callsign.c_str();
    VK::TaxiPath::TaxiPathResult result;
    // Counts failed searches as well, since they cost time too.
    ++lastRouteSearches;
    // The rail is a flat list of latitude and longitude pairs, so four numbers are the least that
    // make a line. The early return leaves usable false but keeps target and model, so the failure
    // is cached and does not jump the queue in the next frame.
    if (!VK::TaxiPath::BuildTaxiPath(ctx, result) || result.rail.size() < 4) return out;
    for (std::size_t i = 0; i + 1 < result.rail.size(); i += 2)
        CrossingDebug_AppendMapPoint(out.points, result.rail[i], result.rail[i + 1]);
    // Closes the gap between the end of the rail and the target. If they coincide, AppendMapPoint
    // adds nothing.
    CrossingDebug_AppendMapPoint(out.points, target.lat, target.lon);
    out.lengthNm = polylineNm(out.points);
    out.usable = out.points.size() >= 2 && out.lengthNm > 0.0 && out.lengthNm < 8.0;
    return out;
}

// The last path of each traffic aircraft on the ground, by callsign. A frame searches at
// most kSearchesPerFrame of them: an aircraft without a path for its present target first,
// then those searched longest ago; the others keep their path until their turn.
std::map<std::string, CachedPath> pathCache;
// Goes up by one with each search, so a smaller number means an older path. The first search gets
// 1, which keeps 0 and -1 below all real ones.
long searchSequence = 0;

// Works in two steps: first it picks targets and spends this frame's searches, then it draws the
// flights with whatever paths the cache holds.
void drawTraffic(const Parser* model, const std::vector<const LiveFlight*>& shown) {
    struct Ground {
        const LiveFlight* flight;
        CDBG_Target target;
    };
    // Filled in the order of shown; the drawing loop below relies on that to walk both lists
    // together.
    std::vector<Ground> ground;
    for (const LiveFlight* f : shown) {
        CDBG_Target target;
        if (f->onGround && CrossingDebug_NearestAirportTarget(model, &target, f->lat, f->lon))
            ground.push_back({f, target});
    }

    // The searches of this frame.
    std::map<std::string, CachedPath> kept;
    if (model && !model->puntiTaxi.empty()) {
        std::vector<std::pair<long, std::size_t>> due;  // (age key, index in ground)
        for (std::size_t i = 0; i < ground.size(); ++i) {
            const auto it = pathCache.find(ground[i].flight->callsign);
            // Exact comparison works here because targets are copied straight from the airport
            // model, so an unchanged target has identical numbers.
            const bool current = it != pathCache.end() && it->second.model == model &&
                                 it->second.targetLat == ground[i].target.lat &&
                                 it->second.targetLon == ground[i].target.lon;
            if (current) kept[it->first] = std::move(it->second);
            // A flight without a path for its present target gets -1 and sorts before all others.
            // With keys 5, -1 and 3 the order is -1, 3, 5, and a limit of two searches the first
            // two.
            due.push_back({current ? kept[ground[i].flight->callsign].searchedAt : -1, i});
        }
        // The pairs compare by age and then by index, so flights that tie are taken in list order.
        std::stable_sort(due.begin(), due.end());
        for (std::size_t k = 0; k < due.size() && k < static_cast<std::size_t>(kSearchesPerFrame); ++k) {
            const Ground& g = ground[due[k].second];
            CachedPath path = searchPath(model, *g.flight, g.target, shown);
            path.searchedAt = ++searchSequence;
            kept[g.flight->callsign] = std::move(path);
        }
    }
    pathCache = std::move(kept);

    std::size_t next = 0;
    for (const LiveFlight* f : shown) {
        const Px at = project(f->lat, f->lon);
        const Rgba colour = f->onGround ? kBlue : kGrey;
        // A flight off the map (one in the air miles away) is listed in the count, not
        // drawn: its arrow and name would land outside the window, over the screen.
        const std::string name = cut(Utils_Format("%s %s %.0fkt", f->callsign.c_str(), f->onGround ? "GND" : "AIR",
                                                  static_cast<double>(f->groundSpeedKt)),
                                     63);
        if (at.x >= mapLeft && at.x + 12 + textWidth(name) <= mapRight && at.y >= mapBottom && at.y + 17 <= mapTop) {
            devmap::HeadingArrow(static_cast<float>(at.x), static_cast<float>(at.y), 14.0f, f->heading, colour);
            devmap::Text(at.x + 12, at.y + 5, name, colour);
        }
        // ground is a subset of shown in the same order, so one running index is enough to match
        // them. Flights in the air or without a target stop here.
        if (next >= ground.size() || ground[next].flight != f) continue;
        const CDBG_Target& target = ground[next++].target;
        const Px t = project(target.lat, target.lon);
        devmap::Square(static_cast<float>(t.x), static_cast<float>(t.y), 4.5f, target.colour);

        CDBG_TrafficWay way;
        way.callsign = f->callsign;
        way.target = target;
        const auto it = pathCache.find(f->callsign);
        // A flight whose turn has not come, or whose search gave nothing usable, gets a straight
        // line and the direct distance instead.
        if (it != pathCache.end() && it->second.usable) {
            way.predicted = true;
            way.distanceNm = it->second.lengthNm;
            way.label = CrossingDebug_DashLabel(target.kind, way.distanceNm, f->groundSpeedKt);
            drawDashedPath(toScreen(it->second.points), target.kind, target.colour, way.distanceNm, f->groundSpeedKt);
        } else {
            way.distanceNm = flatNm(f->lat, f->lon, target.lat, target.lon, f->lat);
            way.label = CrossingDebug_DashLabel(target.kind, way.distanceNm, f->groundSpeedKt);
            drawDashedLine(at.x, at.y, t.x, t.y, target.kind, target.colour, way.distanceNm, f->groundSpeedKt);
        }
        // Recorded even when the arrow and name were left out for lying off the map.
        lastWays.push_back(way);
    }
}

// Draws the own aircraft and the way to its target. The way follows the taxi guide when both ends
// can be projected on it, and is a straight line otherwise.
void drawOwnAircraft(bool hasTarget, const CDBG_Target& target) {
    const pilot& p = pilotObj;
    if (p.lat == 0.0) return;
    // Looked up on first use and then kept, as finding a dataref by name is slow compared with
    // reading it.
    if (!headingRef) headingRef = XPLMFindDataRef("sim/flightmodel/position/true_psi");
    const float heading = headingRef ? XPLMGetDataf(headingRef) : 0.0f;
    const Px at = project(p.lat, p.lon);
    const float x = static_cast<float>(at.x), y = static_cast<float>(at.y);
    devmap::Disc(x, y, 20.0f, 24, Rgba{0.2f, 0.8f, 0.2f, 0.15f});
    devmap::LineWidth(1.5f);
    devmap::Ring(x, y, 14.0f, 24, Rgba{0.3f, 1.0f, 0.3f, 0.5f});
    devmap::LineWidth(1.0f);
    devmap::HeadingArrow(x, y, 14.0f, heading, kBrightGreen);
    const double knots = static_cast<double>(p.speed) * kKnotsPerMs;
    devmap::Text(at.x + 16, at.y + 6, Utils_Format("AC (%.0fkt)", knots), kBrightGreen);
    if (!hasTarget) return;

    const Px t = project(target.lat, target.lon);
    devmap::Square(static_cast<float>(t.x), static_cast<float>(t.y), 6.0f, target.colour);
    CDBG_GuideProjection a, b;
    // The target must lie within 0.08 nm of the guide, or a route along the guide would mislead.
    // The aircraft's own distance from it has no such limit.
    if (taxiGuide.size() >= 2 && CrossingDebug_ProjectOnGuide(&a, p.lat, p.lon) &&
        CrossingDebug_ProjectOnGuide(&b, target.lat, target.lon) && b.distanceNm <= 0.08) {
        std::vector<CDBG_MapPoint> path;
        CrossingDebug_AppendMapPoint(path, p.lat, p.lon);
        CrossingDebug_AppendMapPoint(path, a.lat, a.lon);
        // From segment 2 to segment 5 the path takes the guide points 3, 4 and 5; in the other
        // direction, from 5 to 2, it takes 5, 4 and 3. Within one segment neither loop adds a
        // point.
        if (b.alongNm >= a.alongNm) {
            for (int i = a.segment + 1; i <= b.segment; ++i)
                CrossingDebug_AppendMapPoint(path, taxiGuide[static_cast<std::size_t>(i)].lat,
                                             taxiGuide[static_cast<std::size_t>(i)].lon);
        } else {
            for (int i = a.segment; i >= b.segment + 1; --i)
                CrossingDebug_AppendMapPoint(path, taxiGuide[static_cast<std::size_t>(i)].lat,
                                             taxiGuide[static_cast<std::size_t>(i)].lon);
        }
        CrossingDebug_AppendMapPoint(path, b.lat, b.lon);
        CrossingDebug_AppendMapPoint(path, target.lat, target.lon);
        // The way along the guide plus the two short legs on and off it.
        const double distance = std::fabs(b.alongNm - a.alongNm) + a.distanceNm + b.distanceNm;
        if (path.size() >= 2 && distance > 0.0) {
            drawDashedPath(toScreen(path), target.kind, target.colour, distance, knots);
            return;
        }
    }
    drawDashedLine(at.x, at.y, t.x, t.y, target.kind, target.colour,
                   flatNm(p.lat, p.lon, target.lat, target.lon, p.lat), knots);
}

// Sets up the projection for this frame and then draws the layers. The order matters: rectangle,
// extent, scale, view, and only then the functions that call project.
void drawMap(int L, int T, int R, int B) {
    // Leaves 342 pixels for the panel and its dividing line, and 28 at the top for the title.
    const int left = L + 342, right = R - 12, bottom = B + 12, top = T - 28;
    const int width = right - left, height = top - bottom;
    // Too little room for a map; the rectangle and projection of the last successful draw stay in
    // place.
    if (width <= 49 || height <= 49) return;
    mapLeft = left, mapRight = right, mapBottom = bottom, mapTop = top;
    mapValid = true;

    std::vector<LiveFlight> traffic;
    TrafficReader_GetFlights(traffic);
    const Parser* model = CrossingDebug_PickAirport();
    const pilot& p = pilotObj;
    const int midX = left + width / 2 - 30, midY = bottom + height / 2;
    if (p.runwayCrossings.empty() && taxiGuide.empty() && (!model || model->puntiTaxi.empty()) && traffic.empty()) {
        devmap::Text(midX, midY, "No data", kGrey);
        return;
    }
    if (atZero(p.lat, p.lon)) {
        devmap::Text(midX, midY, "No AC pos", kGrey);
        return;
    }

    CDBG_Target own;
    const bool hasTarget = CrossingDebug_OwnTarget(&own);
    // The map centres halfway between the aircraft and its target, or on the aircraft when there
    // is no target.
    const double cLat = hasTarget ? (p.lat + own.lat) / 2.0 : p.lat;
    const double cLon = hasTarget ? (p.lon + own.lon) / 2.0 : p.lon;
    // 0.0055 degrees of latitude is 0.33 nm. Dividing by the cosine gives the same distance in
    // longitude, so the smallest view covers equal ground both ways.
    const double d = 0.0055 / cosDeg(cLat);
    Extent e{std::min(p.lat, cLat - 0.0055), std::max(p.lat, cLat + 0.0055), std::min(p.lon, cLon - d),
             std::max(p.lon, cLon + d)};
    if (hasTarget && !atZero(own.lat, own.lon)) e.add(own.lat, own.lon);
    const auto& list = p.runwayCrossings;
    const int n = static_cast<int>(list.size());
    if (p.currentCrossingIndex >= 0 && p.currentCrossingIndex < n) {
        // The first crossing not yet reported vacated, and the one after it, are taken into the
        // extent. With the current index at 1 and crossing 1 already reported, that means
        // crossings 2 and 3.
        int first = -1;
        for (int i = p.currentCrossingIndex; i < n; ++i)
            if (!list[static_cast<std::size_t>(i)].vacatedReported) {
                first = i;
                break;
            }
        for (int i = first; first >= 0 && i <= first + 1 && i < n; ++i) {
            const pilot::runwayCrossing& c = list[static_cast<std::size_t>(i)];
            if (c.holdShortLat != 0.0) e.add(c.holdShortLat, c.holdShortLon);
            if (c.isectLat != 0.0) e.add(c.isectLat, c.isectLon);
        }
    }
    // Points into traffic, which must not be changed or resized until the drawing is done.
    std::vector<const LiveFlight*> shown;
    for (const LiveFlight& f : traffic) {
        if (f.callsign.empty()) continue;
        // Flights in the air count only within 8 nm, so a distant one does not shrink the map.
        // Those on the ground are taken at any distance.
        if (!f.onGround && flatNm(p.lat, p.lon, f.lat, f.lon, p.lat) > 8.0) continue;
        shown.push_back(&f);
        if (!atZero(f.lat, f.lon)) e.add(f.lat, f.lon);
        CDBG_Target t;
        if (f.onGround && CrossingDebug_NearestAirportTarget(model, &t, f.lat, f.lon) && !atZero(t.lat, t.lon))
            e.add(t.lat, t.lon);
    }

    // A margin of a tenth of the smallest half width on each side.
    e.minLat -= 0.00055, e.maxLat += 0.00055;
    e.minLon -= 0.1 * d, e.maxLon += 0.1 * d;
    // The lower limit keeps the divisions below away from zero.
    const double latSpan = std::max(0.001, e.maxLat - e.minLat);
    const double lonSpan = std::max(0.001, e.maxLon - e.minLon);
    // Must be known before baseScale, which needs the width in units of latitude.
    lonFactor = cosDeg((e.minLat + e.maxLat) / 2.0);
    // The tighter direction decides. A map of 1000 by 800 pixels with spans of 0.02 in latitude
    // and 0.04 in longitude at factor 0.5 gives 50000 and 40000, so 40000 pixels per degree is
    // used.
    baseScale = std::min(width / (lonSpan * lonFactor), height / latSpan);
    zoom = clampZoom(zoom);
    centreX = left + width * 0.5;
    centreY = bottom + height * 0.5;
    // A pan that is not a finite number or goes beyond half a degree returns to the centre, so the
    // view can't get lost far from the airport.
    if (!std::isfinite(panLat) || std::fabs(panLat) > 0.5) panLat = 0.0;
    if (!std::isfinite(panLon) || std::fabs(panLon) > 0.5) panLon = 0.0;
    viewLat = cLat + panLat;
    viewLon = cLon + panLon;
    projectionValid = true;

    const int effective = CrossingDebug_EffectiveIndex(p);
    // Later layers cover earlier ones, so the network lies at the bottom and the own aircraft on
    // top.
    if (model && !model->puntiTaxi.empty()) drawNetwork(*model);
    if (model && !model->runways.empty()) drawRunways(*model);
    drawGuide(p.lat, p.lon);
    drawCrossings(effective);
    drawTraffic(model, shown);
    drawOwnAircraft(hasTarget, own);

    // The legend along the map's foot, each entry after the one before with a gap; one that
    // would reach the traffic count at the right starts a row above.
    const int ly = B + 20;
    const std::string count =
        Utils_Format("shown traffic: %d / TCAS: %d", static_cast<int>(shown.size()), static_cast<int>(traffic.size()));
    const int countX = R - 16 - textWidth(count);
    const std::pair<const char*, Rgba> legend[] = {{"yellow runway", kRunwayYellow},
                                                   {"red taxi graph/path", kGuideRed},
                                                   {"guide distance", kCyan},
                                                   {"VAC CL distance", kOrange},
                                                   {"NEXT", kGreen},
                                                   {"TCAS/virtual", kBlue}};
    int lx = L + 342, row = ly;
    for (const auto& [text, colour] : legend) {
        const int w = textWidth(text);
        // The first test keeps the opening entry of a row where it is, even if it is too wide, so
        // an entry is never moved up from an empty row.
        if (lx > L + 342 && lx + w > countX - 16) lx = L + 342, row += 16;
        devmap::Text(lx, row, text, colour);
        lx += w + 20;
    }
    devmap::Text(countX, ly, count, kGrey);
    const std::string zoomText = Utils_Format("zoom %.1fx", zoom);
    devmap::Text(R - 16 - textWidth(zoomText), T - 44, zoomText, kGrey);
    devmap::Smoothing(false);
}

// ---- callbacks ----------------------------------------------------------------------------

void drawWindow(XPLMWindowID w, void*) {
    MUI_RaiseIfAsked(w);
    if (!visible) return;
    lastWays.clear();
    lastRouteSearches = 0;
    int L = 0, T = 0, R = 0, B = 0;
    XPLMGetWindowGeometry(w, &L, &T, &R, &B);
    devmap::BlendOnly();
    devmap::Quad(static_cast<float>(L), static_cast<float>(B), static_cast<float>(R), static_cast<float>(T),
                 Rgba{0.10f, 0.10f, 0.12f, 0.95f});
    devmap::Quad(static_cast<float>(L), static_cast<float>(T - 2), static_cast<float>(R), static_cast<float>(T),
                 Rgba{themeAccent[0], themeAccent[1], themeAccent[2], 0.8f});
    devmap::Text(L + (R - L) / 2 - 58, T - 18, "Traffic Taxi Map", kWhite);
    devmap::Line(static_cast<float>(L + 330), static_cast<float>(T - 24), static_cast<float>(L + 330),
                 static_cast<float>(B + 12), kDarkGrey);
    drawPanel(L, T, B);
    drawMap(L, T, R, B);
    devmap::Smoothing(false);
}

// Handles press, drag and release. It returns 1 in all cases, which tells the simulator that the
// click was used, so nothing behind the window reacts to it. The position is read afresh in global
// coordinates, the same ones the map rectangle is kept in.
int handleClick(XPLMWindowID, int, int, XPLMMouseStatus status, void*) {
    int x = 0, y = 0;
    XPLMGetMouseLocationGlobal(&x, &y);
    if (status == xplm_MouseDown) {
        if (!insideMap(x, y)) {
            dragging = false;
            return 1;
        }
        const float t = XPLMGetElapsedTime();
        // A second press within 0.35 seconds and 7 pixels of the first is a double click and
        // restores the centred view at zoom 1.
        if (t - lastPressTime < 0.35f && std::abs(x - lastPressX) <= 7 && std::abs(y - lastPressY) <= 7) {
            dragging = false;
            panLat = panLon = 0.0;
            zoom = 1.0;
            // Forgets the press, so a quick third one starts a drag instead of counting as another
            // double click.
            lastPressTime = -10.0f;
            return 1;
        }
        lastPressX = x, lastPressY = y, lastPressTime = t;
        dragging = true;
        dragLastX = x, dragLastY = y;
    } else if (status == xplm_MouseDrag) {
        if (!dragging) return 1;
        if (projectionValid) {
            // Moves the view against the mouse, so the map follows the cursor. At baseScale 40000
            // and zoom 2, dragging up by 80 pixels moves the view 80 / 80000 = 0.001 degrees
            // south.
            panLat -= (y - dragLastY) / (baseScale * zoom);
            panLon -= (x - dragLastX) / (baseScale * zoom * lonFactor);
        }
        // Updated even without a projection, so the first real step of a drag does not jump.
        dragLastX = x, dragLastY = y;
    } else {
        dragging = false;
    }
    return 1;
}

XPLMCursorStatus handleCursor(XPLMWindowID, int, int, void*) {
    int x = 0, y = 0;
    XPLMGetMouseLocationGlobal(&x, &y);
    return insideMap(x, y) ? xplm_CursorArrow : xplm_CursorDefault;
}

// Zooms by one step per event, whatever the number of clicks, and shifts the pan so that the place
// under the cursor stays there.
int handleWheel(XPLMWindowID, int, int, int, int clicks, void*) {
    int x = 0, y = 0;
    XPLMGetMouseLocationGlobal(&x, &y);
    if (clicks == 0 || !insideMap(x, y)) return 1;
    const double old = zoom;
    const double next = clampZoom(clicks > 0 ? old * 1.15 : old * 0.87);
    zoom = next;
    if (projectionValid && next != old) {
        // The place under the cursor lies offset / zoom from the centre, so the pan must take up
        // the difference. Going from 1.0 to 1.15 gives a = 0.130, so a cursor 100 pixels right of
        // the centre moves the view by 13 pixels' worth of longitude at zoom 1.
        const double a = 1.0 / old - 1.0 / next;
        panLat += (y - centreY) / baseScale * a;
        panLon += (x - centreX) / (baseScale * lonFactor) * a;
    }
    return 1;
}

void handleKey(XPLMWindowID, char, XPLMKeyFlags, char, void*, int) {}

// The simulator asks for every callback; a right click does nothing here.
int handleRightClick(XPLMWindowID, int, int, XPLMMouseStatus, void*) { return 1; }

// Needs an existing window, which both callers check first. Only the corner is kept, as
// CrossingDebug_PlaceWindow works out the size anew.
void rememberPosition() {
    int l = 0, t = 0, r = 0, b = 0;
    XPLMGetWindowGeometry(window, &l, &t, &r, &b);
    hasRememberedPosition = true;
    rememberedLeft = l;
    rememberedTop = t;
}

}  // namespace

// ---- the pieces ----------------------------------------------------------------------------

int CrossingDebug_EffectiveIndex(const pilot& flight) {
    // The first crossing from the current one on that still lacks its clearance. With the current
    // index 0 and crossings 0 and 1 cleared, it is 2; when all are cleared the current index comes
    // back. An index outside the list is returned as it is, so callers must check the range.
    const int cur = flight.currentCrossingIndex;
    const int n = static_cast<int>(flight.runwayCrossings.size());
    if (cur < 0 || cur >= n) return cur;
    for (int i = cur; i < n; ++i)
        if (!flight.runwayCrossings[static_cast<std::size_t>(i)].crossingCleared) return i;
    return cur;
}

// The first rule that fits wins. DONE needs all four flags, while CROSSING runs from the clearance
// until the runway is vacated and so beats ACTIVE. colour may be null if only the word is wanted.
const char* CrossingDebug_StatusWord(const pilot::runwayCrossing& c, int index, int effectiveIndex, Rgba* colour) {
    Rgba out = kWhite;
    const char* word = "PENDING";
    if (c.crossingCleared && c.enteredRunway && c.runwayVacated && c.vacatedReported)
        word = "DONE", out = kDarkGrey;
    else if (c.crossingCleared && !c.runwayVacated)
        word = "CROSSING", out = kBrightGreen;
    else if (index == effectiveIndex)
        word = "ACTIVE", out = kYellow;
    if (colour) *colour = out;
    return word;
}

double CrossingDebug_AirportFeatureDistance(const Parser& model, double lat, double lon) {
    // Returned as it is when the model has no features, so an empty airport never looks near.
    double best = 999999.0;
    for (const Parser::runway& r : model.runways) best = std::min(best, flatNm(lat, lon, r.lat, r.lon, lat));
    for (const Parser::holdShortPoint& h : model.holdShortPoints)
        best = std::min(best, flatNm(lat, lon, h.lat, h.lon, lat));
    // Every eighth node is close enough to tell two airports apart and keeps the cost down, as
    // this runs on each draw.
    for (std::size_t i = 0; i < model.puntiTaxi.size(); i += 8)
        best = std::min(best, flatNm(lat, lon, model.puntiTaxi[i].lat, model.puntiTaxi[i].lon, lat));
    return best;
}

// Chooses between the departure and arrival airports: the one with data if only one has any,
// otherwise the one with a feature nearer to the aircraft. A tie or an unset position gives the
// departure, and null means that neither has data.
const Parser* CrossingDebug_PickAirport() {
    const Parser* dep = &pilotObj.departureAirport;
    const Parser* arr = &pilotObj.arrivalAirport;
    const bool depEmpty = modelEmpty(*dep), arrEmpty = modelEmpty(*arr);
    if (depEmpty && arrEmpty) return nullptr;
    if (depEmpty) return arr;
    if (arrEmpty) return dep;
    if (atZero(pilotObj.lat, pilotObj.lon)) return dep;
    return CrossingDebug_AirportFeatureDistance(*dep, pilotObj.lat, pilotObj.lon) >
                   CrossingDebug_AirportFeatureDistance(*arr, pilotObj.lat, pilotObj.lon)
               ? arr
               : dep;
}

// Takes the nearest hold short point, or the nearest runway end if the airport has no hold short
// points at all. Callers must go by the return value: out->found is also set for a target 5 nm
// away or more, for which the result is false.
bool CrossingDebug_NearestAirportTarget(const Parser* model, CDBG_Target* out, double lat, double lon) {
    out->found = false;
    out->runway[0] = '\0';
    if (!model) return false;
    if (!model->holdShortPoints.empty()) {
        std::size_t best = 0;
        double bestD = 0.0;
        for (std::size_t i = 0; i < model->holdShortPoints.size(); ++i) {
            const double d = flatNm(lat, lon, model->holdShortPoints[i].lat, model->holdShortPoints[i].lon, lat);
            if (i == 0 || d < bestD) best = i, bestD = d;
        }
        const Parser::holdShortPoint& h = model->holdShortPoints[best];
        setTarget(out, h.lat, h.lon, "HS", kCyan);
        // Names the runway whose end lies nearest to the chosen hold short point, not to the
        // aircraft.
        double bestR = 0.0;
        for (std::size_t i = 0; i < model->runways.size(); ++i) {
            const double d = flatNm(h.lat, h.lon, model->runways[i].lat, model->runways[i].lon, h.lat);
            if (i == 0 || d < bestR) bestR = d, CopyText(out->runway, model->runways[i].name);
        }
    } else if (!model->runways.empty()) {
        std::size_t best = 0;
        double bestD = 0.0;
        for (std::size_t i = 0; i < model->runways.size(); ++i) {
            const double d = flatNm(lat, lon, model->runways[i].lat, model->runways[i].lon, lat);
            if (i == 0 || d < bestD) best = i, bestD = d;
        }
        setTarget(out, model->runways[best].lat, model->runways[best].lon, "RWY", kGreen);
        CopyText(out->runway, model->runways[best].name);
    }
    return out->found && flatNm(lat, lon, out->lat, out->lon, lat) < 5.0;
}

// Chooses where the own aircraft is heading, from the first crossing at or after the current one
// that is not yet reported vacated. Without such a crossing it falls back to the nearest airport
// target.
bool CrossingDebug_OwnTarget(CDBG_Target* out) {
    out->found = false;
    const pilot& p = pilotObj;
    const auto& list = p.runwayCrossings;
    const int n = static_cast<int>(list.size());
    const auto fallback = [&] {
        return CrossingDebug_NearestAirportTarget(CrossingDebug_PickAirport(), out, p.lat, p.lon);
    };
    if (p.currentCrossingIndex < 0 || p.currentCrossingIndex >= n) return fallback();
    int ci = -1;
    for (int i = p.currentCrossingIndex; i < n; ++i)
        if (!list[static_cast<std::size_t>(i)].vacatedReported) {
            ci = i;
            break;
        }
    if (ci < 0) return fallback();
    const pilot::runwayCrossing& c = list[static_cast<std::size_t>(ci)];
    out->runway[0] = '\0';
    // The hold point of this crossing, or the airport target when the crossing has no hold
    // position.
    const auto hold = [&] {
        if (atZero(c.holdShortLat, c.holdShortLon)) return fallback();
        setTarget(out, c.holdShortLat, c.holdShortLon, "HOLD", kCyan);
        return true;
    };
    if (!c.runwayVacated) {
        const double f = cosDeg(p.lat);
        // While crossing with a clearance, the target is the nearest point of the centreline. The
        // cosine test keeps the division by f below away from zero near the poles.
        if (c.crossingCleared && !atZero(c.centerLat, c.centerLon) && std::fabs(f) >= 0.00001) {
            const double north = (p.lat - c.centerLat) * 60.0;
            const double east = (p.lon - c.centerLon) * 60.0 * f;
            const double h = c.runwayHeading;
            // The aircraft's offset measured along the runway. For heading 90 it is the east part
            // alone, so the target has the latitude of the runway centre and the longitude of the
            // aircraft.
            const double along = east * sinDeg(h) + north * cosDeg(h);
            setTarget(out, c.centerLat + along * cosDeg(h) / 60.0, c.centerLon + along * sinDeg(h) / (60.0 * f),
                      "VAC CL", kOrange);
            std::snprintf(out->runway, sizeof out->runway, "%.7s", c.name.c_str());
            return true;
        }
        return hold();
    }
    // This runway is vacated, so the target moves on: the next crossing with a hold position, then
    // the departure runway, and this crossing's own hold point as the last choice.
    for (int j = ci + 1; j < n; ++j) {
        const pilot::runwayCrossing& next = list[static_cast<std::size_t>(j)];
        if (!next.vacatedReported && !atZero(next.holdShortLat, next.holdShortLon)) {
            setTarget(out, next.holdShortLat, next.holdShortLon, "NEXT HS", kGreen);
            return true;
        }
    }
    if (!atZero(p.RunwayDeparture.lat, p.RunwayDeparture.lon)) {
        setTarget(out, p.RunwayDeparture.lat, p.RunwayDeparture.lon, "NEXT RWY", kGreen);
        return true;
    }
    return hold();
}

// Finds the point of the guide nearest to a position and how far along the guide it lies. The work
// is done on a flat plane in nautical miles, scaled at the latitude of the position.
bool CrossingDebug_ProjectOnGuide(CDBG_GuideProjection* out, double lat, double lon) {
    *out = CDBG_GuideProjection();
    if (taxiGuide.size() < 2) return false;
    const double f = cosDeg(lat);
    const double px = lon * 60.0 * f, py = lat * 60.0;
    double best = 999999.0, along = 0.0;
    for (std::size_t k = 0; k + 1 < taxiGuide.size(); ++k) {
        const auto& a = taxiGuide[k];
        const auto& b = taxiGuide[k + 1];
        const double length = flatNm(a.lat, a.lon, b.lat, b.lon, a.lat);
        const double ax = a.lon * 60.0 * f, ay = a.lat * 60.0;
        const double dx = b.lon * 60.0 * f - ax, dy = b.lat * 60.0 - ay;
        const double dd = dx * dx + dy * dy;
        // Two guide points in the same place make a segment without length; its start is used so
        // that nothing is divided by zero.
        double t = dd <= 1e-12 ? 0.0 : ((px - ax) * dx + (py - ay) * dy) / dd;
        // Keeps the foot inside the segment. Without it a point beyond the end would land on the
        // segment's extension.
        t = std::clamp(t, 0.0, 1.0);
        const double qx = ax + t * dx, qy = ay + t * dy;
        const double distance = std::hypot(px - qx, py - qy);
        // A strict comparison, so where two segments are equally near, as at a shared corner, the
        // earlier one is kept.
        if (distance < best) {
            best = distance;
            out->found = true;
            out->segment = static_cast<int>(k);
            out->fraction = t;
            out->lat = qy / 60.0;
            out->lon = qx / (60.0 * f);
            // The lengths of the segments before this one plus the part of it used: after 2 nm of
            // guide, a quarter of a 1 nm segment gives 2.25.
            out->alongNm = along + t * length;
            out->distanceNm = distance;
        }
        along += length;
    }
    return out->found;
}

void CrossingDebug_AppendMapPoint(std::vector<CDBG_MapPoint>& points, double lat, double lon) {
    // Drops a point within 0.00001 nm, about 2 cm, of the last one, so paths have no empty legs. A
    // caller may therefore end up with fewer points than it added.
    if (!points.empty() && flatNm(points.back().lat, points.back().lon, lat, lon, points.back().lat) <= 0.00001) return;
    points.push_back({lat, lon});
}

std::string CrossingDebug_DashLabel(const char* label, double distanceNm, double speedKt) {
    // The time is given only above 1 kt, as it would be huge or undefined for a standing aircraft.
    // 0.5 nm at 10 kt gives 180s, rounded to the nearest second.
    std::string text = speedKt > 1.0 ? Utils_Format("%s %.4f nm %ds", label, distanceNm,
                                                    static_cast<int>(distanceNm / speedKt * 3600.0 + 0.5))
                                     : Utils_Format("%s %.4f nm", label, distanceNm);
    return cut(text, 79);
}

// Cuts a path into dashes of 8 pixels and gaps of 8, returned as groups of four floats. The
// pattern is measured from the start of the path, not of each segment, so it runs on around
// corners.
std::vector<float> CrossingDebug_DashPieces(const std::vector<CDBG_ScreenPoint>& points) {
    std::vector<float> pieces;
    double c = 0.0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const double dx = points[i].x - points[i - 1].x, dy = points[i].y - points[i - 1].y;
        const double g = std::hypot(dx, dy);
        // Also avoids dividing by zero. The skipped length is not added to c, so the pattern
        // simply goes on at the next segment.
        if (g < 1.0) continue;
        const double ux = dx / g, uy = dy / g;
        double h = 0.0;
        while (h < g) {
            // k numbers the stretches of 8 pixels along the whole path, and the even ones are
            // drawn. With segments of 12 and 10 pixels, the first has a dash from 0 to 8 and a gap
            // to 12; the second starts at 12, finishes the gap after 4 pixels and draws from 4 to
            // 10.
            const long k = static_cast<long>(std::floor((c + h) / 8.0));
            double e = std::min(static_cast<double>(k + 1) * 8.0 - c, g);
            // Rounding can put the end of a stretch at or before h. This forces a step forward,
            // without which the loop would not end.
            if (e <= h) e = std::min(h + 8.0, g);
            if (k % 2 == 0)
                pieces.insert(
                    pieces.end(),
                    {static_cast<float>(points[i - 1].x + ux * h), static_cast<float>(points[i - 1].y + uy * h),
                     static_cast<float>(points[i - 1].x + ux * e), static_cast<float>(points[i - 1].y + uy * e)});
            h = e;
        }
        c += g;
    }
    return pieces;
}

// Returns four numbers for each line: latitude and longitude of one end, then of the other.
// Consecutive entries of the runway list are taken as the two ends of one runway.
std::vector<double> CrossingDebug_RunwayLines(const Parser& model, double factor) {
    std::vector<double> out;
    const auto& ends = model.runways;
    for (std::size_t k = 0; k < ends.size(); k += 2) {
        const Parser::runway& a = ends[k];
        if (k + 1 < ends.size()) {
            out.insert(out.end(), {a.lat, a.lon, ends[k + 1].lat, ends[k + 1].lon});
        } else {
            // An end left without a partner gets a line of 0.018 degrees, about 1.08 nm, along its
            // heading. The factor must not be zero, as it stretches the longitude part.
            const double h = a.heading;
            out.insert(out.end(), {a.lat, a.lon, a.lat + 0.018 * cosDeg(h), a.lon + 0.018 * sinDeg(h) / factor});
        }
    }
    return out;
}

// Works out the window's size and place within the screen bounds l, t, r, b, with y growing
// upwards. A screen of 1920 by 1080 gives 1766 by 950, centred at left 77, top 1015, right 1843,
// bottom 65.
void CrossingDebug_PlaceWindow(int l, int t, int r, int b, bool remembered, int rememberedL, int rememberedT, int* left,
                               int* top, int* right, int* bottom) {
    const int W = r - l, H = t - b;
    int width = std::clamp(static_cast<int>(0.92 * W), 1400, 2600);
    int height = std::clamp(static_cast<int>(0.88 * H), 900, 1600);
    // The smallest preferred size can exceed the screen. On 1280 by 720 the clamps give 1400 by
    // 900, which these two lines cut to 1260 by 670.
    if (width >= W - 19) width = std::max(W - 20, 900);
    if (height >= H - 49) height = std::max(H - 50, 650);
    int x = remembered ? rememberedL : (r + l) / 2 - width / 2;
    int y = remembered ? rememberedT : (t + b) / 2 + height / 2;
    // Pushes the window back inside the bounds, which also brings in a remembered corner from a
    // larger screen. The left and bottom edges are tested last, so they win when the window is too
    // large to fit.
    if (x + width >= r - 9) x = r - 10 - width;
    if (x <= l + 9) x = l + 10;
    if (y >= t - 39) y = t - 40;
    if (y - height <= b + 9) y = b + 10 + height;
    *left = x;
    *top = y;
    *right = x + width;
    *bottom = y - height;
}

// ---- the window ----------------------------------------------------------------------------

void CrossingDebug_Toggle() {
    // Hiding keeps the window, its zoom and its pan, so showing it again needs no new window.
    if (visible && window) {
        rememberPosition();
        visible = false;
        XPLMSetWindowIsVisible(window, 0);
        return;
    }
    if (window) {
        visible = true;
        XPLMSetWindowIsVisible(window, 1);
        return;
    }
    int l = 0, t = 0, r = 0, b = 0;
    MUI_GetUIBounds(&l, &t, &r, &b);
    int left = 0, top = 0, right = 0, bottom = 0;
    CrossingDebug_PlaceWindow(l, t, r, b, hasRememberedPosition, rememberedLeft, rememberedTop, &left, &top, &right,
                              &bottom);
    window = MUI_CreatePlainWindow(
        left, top, right, bottom,
        {VORLANE_GUARDED(drawWindow), VORLANE_GUARDED(handleClick), VORLANE_GUARDED(handleKey),
         VORLANE_GUARDED(handleCursor), VORLANE_GUARDED(handleWheel), VORLANE_GUARDED(handleRightClick)});
    // visible stays false and window null, so the next toggle tries again from the start.
    if (!window) return;
    XPLMSetWindowTitle(window, "Traffic Taxi Map");
    // The same smallest and largest sizes that CrossingDebug_PlaceWindow works with.
    XPLMSetWindowResizingLimits(window, 900, 650, 2600, 1600);
    XPLMSetWindowPositioningMode(window, xplm_WindowPositionFree, -1);
    visible = true;
    XPLMSetWindowIsVisible(window, 1);
}

void CrossingDebug_Destroy() {
    if (!window) return;
    // Must come before the window is destroyed, as it asks the simulator for the geometry. The
    // next window then opens at the same corner.
    rememberPosition();
    XPLMDestroyWindow(window);
    window = nullptr;
    visible = false;
}

// Asks the simulator as well, since the flag here says only what Toggle last did.
bool CrossingDebug_IsVisible() { return window && visible && XPLMGetWindowIsVisible(window); }

double CrossingDebug_Zoom() { return zoom; }
double CrossingDebug_PanLat() { return panLat; }
double CrossingDebug_PanLon() { return panLon; }

// Stores the values unchecked. The next drawMap that reaches its scaling limits the zoom and drops
// a pan out of range; until then the getters return what was set.
void CrossingDebug_SetView(double z, double lat, double lon) {
    zoom = z;
    panLat = lat;
    panLon = lon;
}

// Gives the screen position of a place in the view of the last draw. When it returns false, x and
// y are left untouched.
bool CrossingDebug_Project(double lat, double lon, int* x, int* y) {
    if (!projectionValid) return false;
    const Px a = project(lat, lon);
    *x = a.x;
    *y = a.y;
    return true;
}

// The reference stays valid, but its contents are replaced in the next visible frame.
const std::vector<CDBG_TrafficWay>& CrossingDebug_LastTrafficWays() { return lastWays; }
int CrossingDebug_LastRouteSearches() { return lastRouteSearches; }

// Unlike CrossingDebug_Destroy, it forgets the window position too, and it empties the path cache
// and restarts its sequence, so that one test does not affect the next.
void CrossingDebug_ResetForTests() {
    if (window) XPLMDestroyWindow(window);
    window = nullptr;
    visible = false;
    hasRememberedPosition = false;
    rememberedLeft = rememberedTop = 0;
    zoom = 1.0;
    panLat = panLon = 0.0;
    mapValid = projectionValid = false;
    baseScale = lonFactor = 1.0;
    centreX = centreY = 0.0;
    dragging = false;
    lastPressTime = -10.0f;
    headingRef = nullptr;
    lastWays.clear();
    lastRouteSearches = 0;
    pathCache.clear();
    searchSequence = 0;
}
