/*
 * Shows an airport's taxi network as a zoomable map in a simulator window, with buttons that
 * recompute the taxi route to or from a chosen runway and tune the route search's costs. The draw
 * callback lays out the buttons and the map projection from the window's current size and stores
 * them; the mouse callbacks test clicks against those stored rectangles, so input refers to the
 * last drawn frame. A runway or tuner click leads to TaxiVizDebug_Recalc, which overwrites the
 * flight's own route data in pilotObj and taxiGuide, and the next frame draws the result. The
 * state is plain file-level variables without locks, so callbacks and public functions must run on
 * the simulator's main thread.
 */
#include "autofly/TaxiVizDebug.h"
#include "ui/MuiWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "XPLMDataAccess.h"
#include "XPLMDisplay.h"
#include "XPLMGraphics.h"
#include "XPLMProcessing.h"
#include "airport/AptDatIndex.h"
#include "airport/AptDatRead.h"
#include "airport/RunwaySelection.h"
#include "autofly/DevMapDraw.h"
#include "base/CheckedNumbers.h"
#include "base/DeveloperMode.h"
#include "base/EntryGuard.h"
#include "base/FixedText.h"
#include "base/Log.h"
#include "base/OpenGL.h"
#include "base/Pilot.h"
#include "base/TextUtils.h"
#include "taxi/DepartureTaxi.h"
#include "taxi/TaxiArrows.h"
#include "taxi/TaxiRoute.h"
#include "taxi/TaxiSearch.h"
#include "ui/Monitors.h"
#include "ui/Theme.h"

using devmap::Rgba;

namespace {

constexpr double kPi = 3.14159265358979323846;
// The largest size the window opens at; create() shrinks it to the screen, down to 600 by 400.
constexpr int kWidth = 1200, kHeight = 800;
// Must not exceed the 16 entries of runwayButtons, which drawRunwayRow fills without a further
// check.
constexpr int kMaxRunwayButtons = 12;
constexpr const char* kEmDash = "\xE2\x80\x94";
constexpr const char* kArrow = "\xE2\x86\x92";

constexpr Rgba kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Rgba kGrey{0.5f, 0.5f, 0.5f, 1.0f};
constexpr Rgba kDim{0.3f, 0.3f, 0.32f, 1.0f};
constexpr Rgba kYellow{1.0f, 0.9f, 0.2f, 1.0f};
constexpr Rgba kButtonFill{0.15f, 0.18f, 0.22f, 0.9f};
constexpr Rgba kTwoWay{0.35f, 0.35f, 0.40f, 0.5f};
constexpr Rgba kOneWay{1.0f, 0.6f, 0.1f, 0.5f};
constexpr Rgba kNode{0.4f, 0.5f, 0.6f, 0.7f};
constexpr Rgba kRunwayNode{0.8f, 0.2f, 0.2f, 0.7f};
constexpr Rgba kParking{0.3f, 0.7f, 1.0f, 0.8f};
constexpr Rgba kRoute{1.0f, 0.9f, 0.2f, 0.95f};
// Colours the START marker, the aircraft arrow and the legend's "aircraft" entry, so a change here
// shows in all three.
constexpr Rgba kStart{0.3f, 1.0f, 0.3f, 1.0f};
constexpr Rgba kEnd{1.0f, 0.3f, 0.8f, 1.0f};
constexpr Rgba kHoldShort{1.0f, 0.9f, 0.2f, 0.5f};
constexpr Rgba kBar{1.0f, 0.2f, 0.2f, 1.0f};

struct Rect {
    int left = 0, bottom = 0, right = 0, top = 0;
    // The edges count as inside, so a Rect with left 10 and right 20 accepts x from 10 to 20.
    bool contains(int x, int y) const { return x >= left && x <= right && y >= bottom && y <= top; }
};

// The tuner's buttons by their held value: 1..6 the "-" and "+" of the three rows.
enum Held { kNone = 0, kPenaltyDown, kPenaltyUp, kEdgeDown, kEdgeUp, kRatioDown, kRatioUp };

XPLMWindowID window = nullptr;
// Gates drawWindow: while false, the callback returns before it paints or steps a held tuner
// button.
bool drawing = false;
// The position outlives the window: it is stored on hiding and destroying, and create() starts
// from it.
bool hasRememberedPosition = false;
int rememberedLeft = 0, rememberedTop = 0;
// 0 shows the departure airport, 1 the arrival airport; shownModel() and TaxiVizDebug_Recalc both
// branch on it.
int viewMode = 0;
// A factor on the scale that fits the whole airport, kept within 0.3 to 20 by handleWheel.
float zoom = 1.0f;
// Degrees added to the airport's centre, so the pan keeps its meaning when the window is resized
// or zoomed.
double panLat = 0.0, panLon = 0.0;
// An index into the shown airport's runways, -1 before the first recalculation. It survives a
// change of view, so it can point past the other airport's list; TaxiVizDebug_Recalc refuses such
// an index.
int lastRunway = -1;
char resultText[128] = {};
Rect runwayButtons[16];
int runwayButtonCount = 0;
Rect departureButton, arrivalButton, resetButton;
Rect tunerButtons[7];  // by held value; 0 unused
// The tuner button being held down, a Held value that also indexes tunerButtons.
int held = kNone;
float pressTime = 0.0f, lastRepeatTime = 0.0f;
bool panDrag = false;
int dragStartX = 0, dragStartY = 0;
// The pan at the moment of the press; mouseDrag works from it and not from the previous drag
// event, so rounding does not add up.
double dragStartPanLat = 0.0, dragStartPanLon = 0.0;
XPLMDataRef headingRef = nullptr;

// The last frame's projection.
bool projectionValid = false;
// projScale is in pixels per degree of latitude; longitude is multiplied by projCos as well, since
// a degree of longitude is shorter away from the equator. projMidX and projMidY are the window
// position of the projection's centre.
double projCentreLat = 0.0, projCentreLon = 0.0, projCos = 1.0, projScale = 1.0, projMidX = 0.0, projMidY = 0.0;
TaxiVizEdgeCounts lastEdges;

// The limit n counts bytes, not characters.
std::string cut(const std::string& s, std::size_t n) { return s.size() > n ? s.substr(0, n) : s; }

// Returns the live model inside pilotObj, not a copy, so callers see a new airport read at once.
Parser& shownModel() { return viewMode == 0 ? pilotObj.departureAirport : pilotObj.arrivalAirport; }

// Asks with count(), which does not add an entry for an unknown code. mouseDown relies on this
// check before it indexes IcaoMap with the same code.
bool arrivalKnown() { return !pilotObj.arrICAO.empty() && IcaoMap.count(pilotObj.arrICAO) != 0; }

struct Px {
    int x, y;
};

// Uses the projection drawMap set last, so it has to run after drawMap's setup in a frame to match
// what that frame shows.
Px project(double lat, double lon) {
    return {CheckedScreenCoordinate((lon - projCentreLon) * projCos * projScale + projMidX),
            CheckedScreenCoordinate((lat - projCentreLat) * projScale + projMidY)};
}

// ---- the tuner -----------------------------------------------------------------------------

const char* logName(int button) {
    switch (button) {
        case kPenaltyDown:
            return "CROSSING_PENALTY-";
        case kPenaltyUp:
            return "CROSSING_PENALTY+";
        case kEdgeDown:
            return "RWY_EDGE_COST-";
        case kEdgeUp:
            return "RWY_EDGE_COST+";
        case kRatioDown:
            return "DETOUR_RATIO-";
        case kRatioUp:
            return "DETOUR_RATIO+";
        default:
            return "";
    }
}

// Changes the program-wide search settings by one unit, within 0 to 500 for the penalty, 1 to 500
// for the edge cost and 10 to 100 for the ratio. The ratio is held in tenths: 16 means 1.6x, one
// step up gives 1.7x, and the range is 1.0x to 10.0x.
void step(int button) {
    switch (button) {
        case kPenaltyDown:
            CROSSING_PENALTY = std::max(CROSSING_PENALTY - 1, 0);
            break;
        case kPenaltyUp:
            CROSSING_PENALTY = std::min(CROSSING_PENALTY + 1, 500);
            break;
        case kEdgeDown:
            RWY_EDGE_COST = std::max(RWY_EDGE_COST - 1, 1);
            break;
        case kEdgeUp:
            RWY_EDGE_COST = std::min(RWY_EDGE_COST + 1, 500);
            break;
        case kRatioDown:
            DETOUR_RATIO_THRESHOLD_X10 = std::max(DETOUR_RATIO_THRESHOLD_X10 - 1, 10);
            break;
        case kRatioUp:
            DETOUR_RATIO_THRESHOLD_X10 = std::min(DETOUR_RATIO_THRESHOLD_X10 + 1, 100);
            break;
        default:
            break;
    }
}

// Recomputes the last runway (entry 0 before any) once the last frame drew runway buttons.
void recalcAfterTuning() {
    // The count is 0 when the last frame drew no runway row, for example without a departure code
    // or taxi nodes, and then a tuner change just alters the setting.
    if (runwayButtonCount > 0) TaxiVizDebug_Recalc(lastRunway >= 0 ? lastRunway : 0);
}

// The first step happens on the press itself. Setting both times to now makes autoRepeat wait its
// full delay before the second one.
void tunerClick(int button) {
    step(button);
    if (developerDEBUG)
        LogRaw("Vorlane:TaxiViz tuner click %s %s CROSSING_PENALTY=%d RWY_EDGE_COST=%d DETOUR_RATIO=%.1fx\n",
               logName(button), kArrow, CROSSING_PENALTY, RWY_EDGE_COST, DETOUR_RATIO_THRESHOLD_X10 / 10.0);
    recalcAfterTuning();
    held = button;
    pressTime = lastRepeatTime = XPLMGetElapsedTime();
}

void resetClick() {
    // The log line below has these three values written into its text, 16 appearing as 1.6x, so
    // they must be changed together.
    CROSSING_PENALTY = 38;
    RWY_EDGE_COST = 50;
    DETOUR_RATIO_THRESHOLD_X10 = 16;
    if (developerDEBUG)
        LogRaw("Vorlane:TaxiViz tuner Reset %s CROSSING_PENALTY=38 RWY_EDGE_COST=50 DETOUR_RATIO=1.6x\n", kArrow);
    recalcAfterTuning();
}

// Called once per drawn frame, so the frame rate also limits the repeats. Steps begin more than
// 0.4 s after the press and are more than 0.06 s apart: with frames 0.05 s long, 0.05 is too soon
// and 0.10 steps, which gives one step every second frame.
void autoRepeat() {
    if (held == kNone) return;
    const float now = XPLMGetElapsedTime();
    if (now - pressTime <= 0.4f || now - lastRepeatTime <= 0.06f) return;
    step(held);
    if (developerDEBUG)
        LogRaw("Vorlane:TaxiViz tuner [held]: CROSSING_PENALTY=%d RWY_EDGE_COST=%d DETOUR_RATIO=%.1fx\n",
               CROSSING_PENALTY, RWY_EDGE_COST, DETOUR_RATIO_THRESHOLD_X10 / 10.0);
    // Each repeat runs a full route search within the draw callback, so a slow search lowers the
    // frame rate while a button is held.
    recalcAfterTuning();
    lastRepeatTime = now;
}

// ---- drawing -------------------------------------------------------------------------------

Rgba buttonOutline() { return Rgba{themeAccent[0] * 0.6f, themeAccent[1] * 0.6f, themeAccent[2] * 0.6f, 0.8f}; }

void drawRect(const Rect& r, const Rgba& fill, const Rgba& outline) {
    devmap::LineWidth(1.0f);
    devmap::Box(static_cast<float>(r.left), static_cast<float>(r.bottom), static_cast<float>(r.right),
                static_cast<float>(r.top), fill, outline);
}

// The width of a text as the window draws it.
int textWidth(const std::string& text) {
    // Measures in the simulator's basic font and drops the fraction of a pixel. The button and
    // legend layouts add their own gaps to this.
    return text.empty()
               ? 0
               : static_cast<int>(XPLMMeasureString(xplmFont_Basic, text.c_str(), static_cast<int>(text.size())));
}

enum class ButtonState { Disabled, Normal, Selected };

void viewButton(const Rect& r, ButtonState state, bool modelHasNodes, const std::string& label, int textX, int textY) {
    const Rgba fill = state == ButtonState::Disabled   ? Rgba{0.08f, 0.08f, 0.10f, 1.0f}
                      : state == ButtonState::Selected ? Rgba{0.25f, 0.25f, 0.30f, 1.0f}
                                                       : Rgba{0.12f, 0.12f, 0.15f, 1.0f};
    devmap::Quad(static_cast<float>(r.left), static_cast<float>(r.bottom), static_cast<float>(r.right),
                 static_cast<float>(r.top), fill);
    // The accent strip along the button's foot marks the selected view once that airport has taxi
    // nodes; a selected arrival airport that is known but not yet read goes without it.
    if (state == ButtonState::Selected && modelHasNodes)
        devmap::Quad(static_cast<float>(r.left), static_cast<float>(r.bottom), static_cast<float>(r.right),
                     static_cast<float>(r.bottom + 2), Rgba{themeAccent[0], themeAccent[1], themeAccent[2], 0.9f});
    const Rgba text = state == ButtonState::Disabled ? kDim : state == ButtonState::Selected ? kWhite : kGrey;
    devmap::Text(textX, textY, cut(label, 31), text);
}

void drawHeader(int L, int T, int R) {
    devmap::Text(L + 12, T - 18, "Taxi Network Visualizer", kWhite);
    devmap::Text(R - 90, T - 18, Utils_Format("Zoom: %.1fx", static_cast<double>(zoom)), kGrey);
    const pilot& p = pilotObj;
    // Each view button as wide as its label needs (120 at least), the arrival one after
    // the departure one, the counts after both.
    const std::string depLabel = cut("Departure (" + p.depICAO + ")", 31);
    const std::string arrLabel = cut("Arrival (" + p.arrICAO + ")", 31);
    // Example: with L = 100 and a label 130 pixels wide the button is 142 wide and ends at 254; a
    // label of 80 gets the minimum of 120 and ends at 232. The arrival button starts 8 pixels
    // further on.
    const int depRight = L + 12 + std::max(120, textWidth(depLabel) + 12);
    const int arrRight = depRight + 8 + std::max(120, textWidth(arrLabel) + 12);
    // Stored for mouseDown, which tests the rectangles as they were last drawn.
    departureButton = {L + 12, T - 42, depRight, T - 20};
    arrivalButton = {depRight + 8, T - 42, arrRight, T - 20};
    const bool depNodes = !p.departureAirport.puntiTaxi.empty();
    const bool arrNodes = !p.arrivalAirport.puntiTaxi.empty();
    const ButtonState dep = !depNodes       ? ButtonState::Disabled
                            : viewMode == 0 ? ButtonState::Selected
                                            : ButtonState::Normal;
    // The arrival button stays enabled without nodes if the airport is in the index, because a
    // click on it then starts the read. The departure button has no such path and needs its nodes.
    const ButtonState arr = !arrNodes && !arrivalKnown() ? ButtonState::Disabled
                            : viewMode == 1              ? ButtonState::Selected
                                                         : ButtonState::Normal;
    viewButton(departureButton, dep, depNodes, depLabel, L + 18, T - 37);
    viewButton(arrivalButton, arr, arrNodes, arrLabel, depRight + 14, T - 37);
    const Parser& m = shownModel();
    if (!m.puntiTaxi.empty())
        devmap::Text(std::max(L + 290, arrRight + 30), T - 37,
                     Utils_Format("Nodes: %d  Edges: (graph)  Runways: %d  Parkings: %d  TaxiGuide: %d pts",
                                  static_cast<int>(m.puntiTaxi.size()), static_cast<int>(m.runways.size()),
                                  static_cast<int>(m.parkings.size()), static_cast<int>(taxiGuide.size())),
                     kGrey);
}

void drawRunwayRow(int L, int T) {
    // Cleared before the early returns, so that buttons not drawn in this frame cannot be clicked
    // and recalcAfterTuning has nothing to recompute.
    runwayButtonCount = 0;
    if (pilotObj.depICAO.empty()) {
        devmap::Text(L + 12, T - 65, "File a flight plan to enable debug taxi recalculation", kDim);
        return;
    }
    const Parser& m = shownModel();
    if (m.puntiTaxi.empty()) return;
    const char* const side = viewMode == 0 ? "Dep:" : "Arr:";
    devmap::Text(L + 12, T - 65, side, kGrey);
    // The runway buttons after the side's name.
    const int first = std::max(L + 42, L + 12 + textWidth(side) + 8);
    const int n = std::min(static_cast<int>(m.runways.size()), kMaxRunwayButtons);
    for (int i = 0; i < n; ++i) {
        // Buttons are 70 wide with a gap of 4, hence the step of 74: if the first starts at 144,
        // the second starts at 218 and the third at 292.
        const Rect r{first + 74 * i, T - 68, first + 70 + 74 * i, T - 50};
        runwayButtons[i] = r;
        drawRect(r, kButtonFill, buttonOutline());
        devmap::Text(r.left + 4, T - 65, std::string("RWY ") + m.runways[static_cast<std::size_t>(i)].name, kWhite);
    }
    // Set after the loop has filled the rectangles, because mouseDown reads just the entries below
    // this count.
    runwayButtonCount = n;
    if (resultText[0]) devmap::Text(first + 8 + 74 * n, T - 65, resultText, kYellow);
}

void tunerButton(int button, int left, int bottom, int width) {
    const Rect r{left, bottom, left + width, bottom + 18};
    tunerButtons[button] = r;
    drawRect(r, kButtonFill, buttonOutline());
    // Depends on the order of Held, where the "+" values are even and the "-" values odd; a new
    // row must keep that pairing.
    const bool plus = button % 2 == 0;
    devmap::Text(left + (plus ? 7 : 8), bottom + 3, plus ? "+" : "-", kWhite);
}

void drawTuner(int L, int T) {
    // The three rows' buttons in one column after the widest name, so that no name runs
    // under its row's "-".
    const char* const names[3] = {"Cross penalty:", "RWY edge cost:", "Detour/cross ratio:"};
    int widest = 0;
    for (const char* name : names) widest = std::max(widest, textWidth(name));
    // At least 104 pixels in, further if the widest name needs it: a name 120 wide puts the
    // buttons at L + 140, 8 pixels after its end.
    const int x = std::max(L + 104, L + 12 + widest + 8);

    // The rows lie 22 pixels apart at T - 94, T - 116 and T - 138. The map area starts at T - 144,
    // so another row would need drawMap's and mouseDrag's margins moved too.
    int bottom = T - 94;
    devmap::Text(L + 12, bottom + 3, names[0], kGrey);
    tunerButton(kPenaltyDown, x, bottom, 22);
    devmap::Text(x + 30, bottom + 3, Utils_Format("%d", CROSSING_PENALTY), kYellow);
    tunerButton(kPenaltyUp, x + 64, bottom, 22);
    devmap::Text(x + 98, bottom + 3,
                 lastRunway < 0
                     ? "click a runway button first, then tune +/- to recalc live"
                     : Utils_Format("click +/- to retune %s path auto-recalcs for last selected runway", kEmDash),
                 kDim);

    bottom = T - 116;
    devmap::Text(L + 12, bottom + 3, names[1], kWhite);
    tunerButton(kEdgeDown, x, bottom, 22);
    devmap::Text(x + 30, bottom + 3, Utils_Format("%d", RWY_EDGE_COST), kYellow);
    tunerButton(kEdgeUp, x + 64, bottom, 22);
    devmap::Text(x + 98, bottom + 3,
                 "lower = crossings cheaper (may taxi on rwy centerline); higher = avoid rwy surface", kDim);

    bottom = T - 138;
    devmap::Text(L + 12, bottom + 3, names[2], kWhite);
    tunerButton(kRatioDown, x, bottom, 22);
    devmap::Text(x + 30, bottom + 3, Utils_Format("%.1fx", DETOUR_RATIO_THRESHOLD_X10 / 10.0), kYellow);
    tunerButton(kRatioUp, x + 70, bottom, 22);
    resetButton = {x + 104, bottom, x + 154, bottom + 18};
    drawRect(resetButton, Rgba{0.18f, 0.10f, 0.10f, 0.9f}, Rgba{0.85f, 0.4f, 0.3f, 0.9f});
    devmap::Text(x + 110, bottom + 3, "Reset", kWhite);
    devmap::Text(x + 166, bottom + 3, "2-pass: prefer crossing if detour > Nx crossing length. 2.0x = sensible default",
                 kDim);
}

// Sorts the edges into vertex lists and draws them in three calls, which keeps a large airport
// cheaper than a call per edge. An edge is two-way if each node lists the other as a neighbour.
void drawEdges(const Parser& m) {
    const auto& nodes = m.puntiTaxi;
    const int n = static_cast<int>(nodes.size());
    lastEdges = TaxiVizEdgeCounts();
    std::vector<float> twoWay, oneWay, arrows;
    for (int u = 0; u < n; ++u) {
        const auto& nu = nodes[static_cast<std::size_t>(u)];
        for (int v : nu.neighbours) {
            // A neighbour index outside the node list is skipped, since it would read past the
            // vector's end.
            if (v < 0 || v >= n) continue;
            const auto& nv = nodes[static_cast<std::size_t>(v)];
            const bool back = std::find(nv.neighbours.begin(), nv.neighbours.end(), u) != nv.neighbours.end();
            const Px a = project(nu.lat, nu.lon), b = project(nv.lat, nv.lon);
            if (back) {
                // Both ends list a two-way edge, so the loop meets it twice; drawing it from the
                // lower index keeps one line and one count. An edge from a node to itself is
                // dropped here as well.
                if (u < v) {
                    twoWay.insert(twoWay.end(), {static_cast<float>(a.x), static_cast<float>(a.y),
                                                 static_cast<float>(b.x), static_cast<float>(b.y)});
                    ++lastEdges.twoWay;
                }
                continue;
            }
            oneWay.insert(oneWay.end(), {static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(b.x),
                                         static_cast<float>(b.y)});
            ++lastEdges.oneWay;
            const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
            // Too short on screen to carry an arrowhead; this also prevents the division by a
            // length of zero below.
            if (len <= 5.0) continue;
            const double ux = dx / len, uy = dy / len;
            const double mx = (a.x + b.x) / 2.0, my = (a.y + b.y) / 2.0;
            // A triangle centred near the edge's middle, with its tip 5 pixels ahead and its base
            // 2.5 behind and 2.5 to either side. For an edge from (0,0) to (20,0) the middle is
            // (10,0), the tip (15,0) and the base corners (7.5,2.5) and (7.5,-2.5).
            arrows.insert(arrows.end(),
                          {static_cast<float>(mx + 5.0 * ux), static_cast<float>(my + 5.0 * uy),
                           static_cast<float>(mx - 2.5 * ux - 2.5 * uy), static_cast<float>(my - 2.5 * uy + 2.5 * ux),
                           static_cast<float>(mx - 2.5 * ux + 2.5 * uy), static_cast<float>(my - 2.5 * uy - 2.5 * ux)});
            ++lastEdges.arrows;
        }
    }
    devmap::LineWidth(1.0f);
    devmap::DrawVertices(GL_LINES, twoWay, kTwoWay);
    devmap::LineWidth(1.5f);
    devmap::DrawVertices(GL_LINES, oneWay, kOneWay);
    devmap::LineWidth(1.0f);
    devmap::DrawVertices(GL_TRIANGLES, arrows, kOneWay);
}

void drawMap(int L, int T, int R, int B) {
    // Leaves 144 pixels at the top for the header and button rows and 32 at the foot for the
    // legend. mouseDrag repeats these sums as 176 in height and its smallest width of 74, so they
    // have to change together.
    const Rect area{L + 12, B + 32, R - 12, T - 144};
    const int width = area.right - area.left, height = area.top - area.bottom;
    // A window this small gets neither map nor legend, and the previous projection stays in force.
    if (width < 50 || height < 50) return;
    const double midX = (area.left + area.right) / 2.0, midY = (area.bottom + area.top) / 2.0;
    const Parser& m = shownModel();
    if (m.puntiTaxi.empty()) {
        devmap::Text(static_cast<int>(midX) - 30, static_cast<int>(midY), "No taxi data", kGrey);
        return;
    }
    // The limits start reversed, so the first point added sets all four.
    double minLat = 90.0, maxLat = -90.0, minLon = 180.0, maxLon = -180.0;
    const auto add = [&](double lat, double lon) {
        minLat = std::min(minLat, lat), maxLat = std::max(maxLat, lat);
        minLon = std::min(minLon, lon), maxLon = std::max(maxLon, lon);
    };
    for (const auto& n : m.puntiTaxi) add(n.lat, n.lon);
    for (const auto& r : m.runways) add(r.lat, r.lon);
    // A margin of 8 percent a side, at least 0.001 degrees, which also keeps the spans above zero
    // for an airport with one point. A latitude span of 0.02 gets 0.0016 on each side and becomes
    // 0.0232.
    const double latMargin = std::max(0.08 * (maxLat - minLat), 0.001);
    const double lonMargin = std::max(0.08 * (maxLon - minLon), 0.001);
    minLat -= latMargin, maxLat += latMargin, minLon -= lonMargin, maxLon += lonMargin;
    const double latSpan = std::max(maxLat - minLat, 0.001), lonSpan = std::max(maxLon - minLon, 0.001);
    projCentreLat = (minLat + maxLat) / 2.0;
    projCentreLon = (minLon + maxLon) / 2.0;
    // Taken before the pan is added, so that panning north or south does not change the map's
    // scale.
    projCos = std::cos(projCentreLat * kPi / 180.0);
    projCentreLat += panLat;
    projCentreLon += panLon;
    // The smaller of the two fits shows the whole airport at zoom 1. With a height of 624 pixels
    // and a span of 0.0232 degrees the height's fit is about 26,900 pixels per degree; the width's
    // fit replaces it if that is lower.
    projScale = std::min(width / (lonSpan * projCos), height / latSpan) * zoom;
    projMidX = midX;
    projMidY = midY;
    projectionValid = true;

    devmap::Smoothing(true);
    // Runways.
    for (std::size_t k = 0; k < m.runways.size(); k += 2) {
        const Parser::runway& a = m.runways[k];
        double lat2 = 0.0, lon2 = 0.0;
        if (k + 1 < m.runways.size()) {
            lat2 = m.runways[k + 1].lat, lon2 = m.runways[k + 1].lon;
        } else {
            const double h = a.heading * kPi / 180.0;
            lat2 = a.lat + 0.02 * std::cos(h);
            lon2 = a.lon + 0.02 * std::sin(h) / projCos;
        }
        const Px p0 = project(a.lat, a.lon), p1 = project(lat2, lon2);
        devmap::LineWidth(8.0f);
        devmap::Line(static_cast<float>(p0.x), static_cast<float>(p0.y), static_cast<float>(p1.x),
                     static_cast<float>(p1.y), Rgba{0.5f, 0.5f, 0.5f, 0.5f});
        devmap::LineWidth(1.5f);
        devmap::Line(static_cast<float>(p0.x), static_cast<float>(p0.y), static_cast<float>(p1.x),
                     static_cast<float>(p1.y), Rgba{0.9f, 0.2f, 0.2f, 0.8f});
    }
    for (const Parser::runway& r : m.runways) {
        const Px p0 = project(r.lat, r.lon);
        devmap::Text(p0.x + 10, p0.y + 4, cut(r.name, 7), Rgba{1.0f, 0.3f, 0.3f, 1.0f});
    }
    devmap::LineWidth(1.0f);

    drawEdges(m);

    // Two batches because a batch is drawn in one colour; the runway nodes go second and so lie on
    // top.
    devmap::SquareBatch nodes, runwayNodes;
    for (const auto& n : m.puntiTaxi) {
        const Px p0 = project(n.lat, n.lon);
        if (n.isRunway)
            runwayNodes.Add(static_cast<float>(p0.x), static_cast<float>(p0.y), 3.0f);
        else
            nodes.Add(static_cast<float>(p0.x), static_cast<float>(p0.y), 2.0f);
    }
    nodes.Draw(kNode);
    runwayNodes.Draw(kRunwayNode);
    // Names appear from zoom 2 and for every tenth node, if it has a name, to keep the map
    // readable.
    if (zoom >= 2.0f)
        for (std::size_t i = 0; i < m.puntiTaxi.size(); i += 10) {
            const auto& n = m.puntiTaxi[i];
            if (n.name.empty()) continue;
            const Px p0 = project(n.lat, n.lon);
            devmap::Text(p0.x + 4, p0.y + 2, n.name, kDim);
        }

    devmap::SquareBatch parkings;
    for (const Parser::parking& pk : m.parkings) {
        const Px p0 = project(pk.lat, pk.lon);
        parkings.Add(static_cast<float>(p0.x), static_cast<float>(p0.y), 3.5f);
    }
    parkings.Draw(kParking);
    if (zoom >= 3.0f)
        for (const Parser::parking& pk : m.parkings) {
            const Px p0 = project(pk.lat, pk.lon);
            devmap::Text(p0.x + 6, p0.y - 2, pk.name, kParking);
        }

    // A guide of exactly one point gets neither this message nor a line, as a line needs two
    // points.
    if (taxiGuide.empty()) {
        devmap::Text(static_cast<int>(midX) - 60, B + 62,
                     viewMode == 0 ? "No departure taxi path" : "No arrival taxi path", kGrey);
    } else if (taxiGuide.size() >= 2) {
        devmap::LineWidth(3.5f);
        devmap::Colour(kRoute);
        // OpenGL accepts little besides vertex calls between glBegin and glEnd, so no width change
        // or text may be put in this loop.
        glBegin(GL_LINE_STRIP);
        for (const auto& g : taxiGuide) {
            const Px p0 = project(g.lat, g.lon);
            glVertex2i(p0.x, p0.y);
        }
        glEnd();
        devmap::LineWidth(1.0f);
        const Px s = project(taxiGuide.front().lat, taxiGuide.front().lon);
        devmap::Square(static_cast<float>(s.x), static_cast<float>(s.y), 5.0f, kStart);
        devmap::Text(s.x + 8, s.y + 4, "START", kStart);
        const Px e = project(taxiGuide.back().lat, taxiGuide.back().lon);
        devmap::Square(static_cast<float>(e.x), static_cast<float>(e.y), 5.0f, kEnd);
        devmap::Text(e.x + 8, e.y + 4, "END", kEnd);
    }

    for (const Parser::holdShortPoint& h : m.holdShortPoints) {
        const Px p0 = project(h.lat, h.lon);
        if (area.contains(p0.x, p0.y))
            devmap::Square(static_cast<float>(p0.x), static_cast<float>(p0.y), 2.0f, kHoldShort);
    }

    if (!taxiGuide.empty()) {
        const int n = static_cast<int>(taxiGuide.size());
        for (const pilot::runwayCrossing& c : pilotObj.runwayCrossings) {
            double lat = c.holdShortLat, lon = c.holdShortLon;
            // Zero in both coordinates means unset: the hold-short point is preferred, then the
            // intersection, and a crossing with neither is skipped.
            if (lat == 0.0 && lon == 0.0) lat = c.isectLat, lon = c.isectLon;
            if (lat == 0.0 && lon == 0.0) continue;
            const Px at = project(lat, lon);
            if (!area.contains(at.x, at.y)) continue;
            const int i = c.routeIndex;
            double dLat = 0.0, dLon = 0.0, l = 0.0;
            if (i >= 0 && i < n) {
                // The route's direction is taken from three points before to three after the
                // crossing, which evens out short bends, and is cut off at the guide's ends. With
                // 10 points, index 1 uses points 0 and 4, and index 8 uses 5 and 9.
                const auto& a = taxiGuide[static_cast<std::size_t>(std::max(i, 3) - 3)];
                const auto& b = taxiGuide[static_cast<std::size_t>(std::min(i + 3, n - 1))];
                dLat = b.lat - a.lat, dLon = b.lon - a.lon;
                l = std::hypot(dLat, dLon);
            }
            // The fallback is a north-south bar, for a crossing whose index is outside the guide
            // or whose neighbouring points coincide.
            double lat0 = lat + 0.0004, lon0 = lon, lat1 = lat - 0.0004, lon1 = lon;
            if (i >= 0 && i < n && l >= 1e-7) {
                // Turns the direction by a right angle, so the bar lies across the route with
                // 0.0004 degrees on each side. A route heading due north gives offsets in
                // longitude alone.
                lon0 = lon - 0.0004 * dLat / l, lat0 = lat + 0.0004 * dLon / l;
                lon1 = lon + 0.0004 * dLat / l, lat1 = lat - 0.0004 * dLon / l;
            }
            const Px p0 = project(lat0, lon0), p1 = project(lat1, lon1);
            devmap::LineWidth(2.5f);
            devmap::Line(static_cast<float>(p0.x), static_cast<float>(p0.y), static_cast<float>(p1.x),
                         static_cast<float>(p1.y), kBar);
            devmap::LineWidth(1.0f);
            devmap::Text(at.x + 10, at.y + 2, cut("HS " + c.name, 31), kBar);
        }
    }

    // A position of exactly 0, 0 is taken as no aircraft position.
    if (pilotObj.lat != 0.0 || pilotObj.lon != 0.0) {
        const Px at = project(pilotObj.lat, pilotObj.lon);
        if (area.contains(at.x, at.y)) {
            // The lookup is kept after it succeeds. If the dataref is not found, the arrow points
            // north and the next frame tries again.
            if (!headingRef) headingRef = XPLMFindDataRef("sim/flightmodel/position/true_psi");
            const float heading = headingRef ? XPLMGetDataf(headingRef) : 0.0f;
            devmap::Disc(static_cast<float>(at.x), static_cast<float>(at.y), 16.0f, 16, Rgba{0.2f, 0.8f, 0.2f, 0.12f});
            devmap::HeadingArrow(static_cast<float>(at.x), static_cast<float>(at.y), 12.0f, heading, kStart);
        }
    }
    devmap::Smoothing(false);

    // The legend along the map's foot, each entry after the one before with a gap.
    const std::pair<Rgba, const char*> legend[] = {
        {kTwoWay, "2-way edge"}, {Rgba{1.0f, 0.6f, 0.1f, 1.0f}, "1-way edge"},
        {kNode, "node"},         {kRunwayNode, "rwy node"},
        {kParking, "parking"},   {kRoute, "Dijkstra path"},
        {kStart, "aircraft"},
    };
    int x = L + 16;
    for (const auto& [colour, label] : legend) {
        devmap::Square(static_cast<float>(x), static_cast<float>(B + 16), 3.0f, colour);
        devmap::Text(x + 8, B + 12, label, kGrey);
        // 8 pixels to the label and 16 after it: a label 60 wide moves the next entry on by 84.
        x += 8 + textWidth(label) + 16;
    }
    devmap::Text(x + 4, B + 12, "Scroll=zoom  Drag=pan", kGrey);
}

void drawWindow(XPLMWindowID w, void*) {
    MUI_RaiseIfAsked(w);
    if (!drawing) return;
    // Runs before the drawing, so the numbers and the route in this frame already include the
    // step.
    autoRepeat();
    int L = 0, T = 0, R = 0, B = 0;
    XPLMGetWindowGeometry(w, &L, &T, &R, &B);
    devmap::BlendOnly();
    devmap::Quad(static_cast<float>(L), static_cast<float>(B), static_cast<float>(R), static_cast<float>(T),
                 Rgba{0.08f, 0.08f, 0.10f, 0.95f});
    devmap::Quad(static_cast<float>(L), static_cast<float>(T - 2), static_cast<float>(R), static_cast<float>(T),
                 Rgba{themeAccent[0], themeAccent[1], themeAccent[2], 0.8f});
    // The order matters for what lies on top: the background comes first and the map last, over
    // the rows drawn before it.
    drawHeader(L, T, R);
    drawRunwayRow(L, T);
    drawTuner(L, T);
    drawMap(L, T, R, B);
}

void resetView() {
    zoom = 1.0f;
    panLat = panLon = 0.0;
}

// The arrival airport just read: the view turns to it when it has taxi routes.
void showArrivalRead() {
    const pilot& p = pilotObj;
    if (developerDEBUG)
        LogRaw("Vorlane:TaxiVizDebug: parsed arrival airport %s (%d nodes)\n", p.arrICAO.c_str(),
               static_cast<int>(p.arrivalAirport.puntiTaxi.size()));
    if (!p.arrivalAirport.puntiTaxi.empty()) viewMode = 1, resetView();
}

// The buttons are tested first and a press that hits none of them starts a pan. The two view
// buttons return even when they have nothing to show, so a press on a disabled one does not drag
// the map.
void mouseDown(int x, int y) {
    pilot& p = pilotObj;
    if (departureButton.contains(x, y)) {
        if (!p.departureAirport.puntiTaxi.empty()) viewMode = 0, resetView();
        return;
    }
    if (arrivalButton.contains(x, y)) {
        if (!p.arrivalAirport.puntiTaxi.empty()) {
            viewMode = 1, resetView();
        } else if (arrivalKnown()) {
            const VK::AptDatIndex::Entry& entry = IcaoMap[p.arrICAO];
            // An airport larger than a frame's share of its file is read off the frame: the
            // view turns to it on the frame the read lands.
            if (AptDat_ReadOrWait(p.arrivalAirport, p.arrICAO, entry.path, entry.offset, p.magneticVariation,
                                  "taxi view arrival", [] { showArrivalRead(); }))
                showArrivalRead();
        }
        return;
    }
    for (int i = 0; i < runwayButtonCount; ++i)
        if (runwayButtons[i].contains(x, y)) {
            TaxiVizDebug_Recalc(i);
            return;
        }
    for (int b = kPenaltyDown; b <= kRatioUp; ++b)
        if (tunerButtons[b].contains(x, y)) {
            tunerClick(b);
            return;
        }
    if (resetButton.contains(x, y)) {
        resetClick();
        return;
    }
    panDrag = true;
    dragStartX = x, dragStartY = y;
    dragStartPanLat = panLat, dragStartPanLon = panLon;
}

void mouseDrag(XPLMWindowID w, int x, int y) {
    // Leaving the button ends the repeat for good; coming back to it needs a new press.
    if (held != kNone && !tunerButtons[held].contains(x, y)) held = kNone;
    if (!panDrag) return;
    int L = 0, T = 0, R = 0, B = 0;
    XPLMGetWindowGeometry(w, &L, &T, &R, &B);
    const int areaHeight = (T - B) - 176;
    const Parser& m = shownModel();
    // The same limits as in drawMap, where no map is drawn below them; it also avoids a scale from
    // an empty node list.
    if (R - L < 74 || areaHeight < 50 || m.puntiTaxi.empty()) return;
    double minLat = 90.0, maxLat = -90.0;
    for (const auto& n : m.puntiTaxi) minLat = std::min(minLat, n.lat), maxLat = std::max(maxLat, n.lat);
    // Pixels per degree of latitude, from the nodes' span plus 0.002 degrees of margin. An area
    // 624 high and a span of 0.022 give 26,000 at zoom 1, so dragging 260 pixels up lowers panLat
    // by 0.01.
    const double k = areaHeight / (maxLat - minLat + 0.002) * zoom;
    // Subtracted because the pan moves the map's centre: a centre further south makes the map
    // follow the pointer upwards.
    panLat = dragStartPanLat - (y - dragStartY) / k;
    panLon = dragStartPanLon - (x - dragStartX) / (k * std::cos((maxLat + minLat) / 2.0 * kPi / 180.0));
}

int handleClick(XPLMWindowID w, int x, int y, XPLMMouseStatus status, void*) {
    if (status == xplm_MouseDown)
        mouseDown(x, y);
    else if (status == xplm_MouseDrag)
        mouseDrag(w, x, y);
    else
        held = kNone, panDrag = false;
    // Reports the click as used, so that it does not pass on to the simulator beneath the window.
    return 1;
}

int handleWheel(XPLMWindowID, int, int, int, int clicks, void*) {
    // Adds a fixed 0.15 per wheel click instead of multiplying, so 2 clicks from 1.0 give 1.3 and
    // negative clicks zoom out. The limits keep the scale positive, as mouseDrag divides by it.
    zoom = std::clamp(zoom + 0.15f * static_cast<float>(clicks), 0.3f, 20.0f);
    return 1;
}

XPLMCursorStatus handleCursor(XPLMWindowID, int, int, void*) { return xplm_CursorDefault; }

void handleKey(XPLMWindowID, char, XPLMKeyFlags, char, void*, int) {}

// The simulator asks for every callback; a right click does nothing here.
int handleRightClick(XPLMWindowID, int, int, XPLMMouseStatus, void*) { return 1; }

// Needs an existing window; both callers check that first.
void rememberPosition() {
    int l = 0, t = 0, r = 0, b = 0;
    XPLMGetWindowGeometry(window, &l, &t, &r, &b);
    hasRememberedPosition = true;
    rememberedLeft = l;
    rememberedTop = t;
}

bool create() {
    int l = 0, t = 0, r = 0, b = 0;
    MUI_GetUIBounds(&l, &t, &r, &b);
    // As large as the screen holds, up to its full size, below the top margin (the
    // title bar) and inside the edges; the map takes what room is left.
    const int width = std::max(600, std::min(kWidth, r - l - 20));
    const int height = std::max(400, std::min(kHeight, t - b - 50));
    int left = (l + r) / 2 - width / 2, top = (t + b) / 2 + height / 2;
    // A remembered position goes through the same limits as a fresh one, because the screen may
    // have become smaller since.
    if (hasRememberedPosition) left = rememberedLeft, top = rememberedTop;
    // The left limit is applied last, so a window wider than the screen overlaps on the right.
    left = std::max(std::min(left, r - 10 - width), l + 10);
    top = std::min(top, t - 40);
    // Raises a window that would hang below the bottom margin, but no further than the top margin
    // allows, which keeps the title bar reachable.
    if (top - height < b + 10) top = std::min(t - 40, b + 10 + height);
    window = MUI_CreatePlainWindow(
        left, top, left + width, top - height,
        {VORLANE_GUARDED(drawWindow), VORLANE_GUARDED(handleClick), VORLANE_GUARDED(handleKey),
         VORLANE_GUARDED(handleCursor), VORLANE_GUARDED(handleWheel), VORLANE_GUARDED(handleRightClick)});
    if (!window) return false;
    XPLMSetWindowTitle(window, "Taxi Network Visualizer");
    XPLMSetWindowResizingLimits(window, 600, 400, 2400, 1600);
    XPLMSetWindowPositioningMode(window, xplm_WindowPositionFree, -1);
    return true;
}

}  // namespace

void TaxiVizDebug_Toggle() {
    // Asks the simulator and not `drawing`, so a window hidden by other means is opened again by
    // this call instead of being hidden twice.
    if (window && XPLMGetWindowIsVisible(window)) {
        rememberPosition();
        drawing = false;
        // Hiding keeps the window, so its position and the callbacks stay with it;
        // TaxiVizDebug_Destroy is what releases it.
        XPLMSetWindowIsVisible(window, 0);
        return;
    }
    // Opening starts at the whole airport again, while the chosen view, the last runway and the
    // result text are kept.
    resetView();
    if (!window && !create()) return;
    drawing = true;
    XPLMSetWindowIsVisible(window, 1);
}

void TaxiVizDebug_Destroy() {
    if (!window) return;
    // Has to come before the destruction, as it asks the live window for its geometry.
    rememberPosition();
    XPLMDestroyWindow(window);
    window = nullptr;
    drawing = false;
}

bool TaxiVizDebug_IsVisible() { return window && drawing && XPLMGetWindowIsVisible(window); }

// Works on the flight itself and not on a copy: the preferred runway, the taxi points, the guide
// and the crossings keep the new values afterwards. An index outside the shown airport's runways
// changes nothing.
void TaxiVizDebug_Recalc(int i) {
    pilot& p = pilotObj;
    Parser& m = shownModel();
    if (i < 0 || i >= static_cast<int>(m.runways.size())) return;
    lastRunway = i;
    const Parser::runway& entry = m.runways[static_cast<std::size_t>(i)];
    if (developerDEBUG)
        LogRaw("Vorlane:TaxiVizDebug: recalc for %s runway %s (idx=%d)\n", viewMode == 0 ? "departure" : "arrival",
               entry.name, i);
    // The old results go first, so a search that finds no path is not shown with the previous
    // route or its arrows.
    p.taxiPoints.clear();
    taxiGuide.clear();
    TaxiArrows_Cleanup();
    p.runwayCrossings.clear();
    std::string summary;
    if (viewMode == 0) {
        // The runway preference counts from 1, so list entry 0 is stored as 1.
        p.preferedDepRwyID = i + 1;
        SetMatchingRunway(&p, 1);
        TracciaTaxiPath(&p);
        // A path needs two points before a guide and crossings are derived from it; otherwise the
        // summary reports the counts as they stand.
        if (p.taxiPoints.size() >= 2) {
            TracciaTaxiGuide(&p);
            DetectRunwayCrossings(&p);
        }
        summary =
            Utils_Format("DEP %s: path=%d guide=%d cross=%d", p.departureRunway, static_cast<int>(p.taxiPoints.size()),
                         static_cast<int>(taxiGuide.size()), static_cast<int>(p.runwayCrossings.size()));
    } else {
        p.preferedArrRwyID = i + 1;
        SetMatchingRunway(&p, 0);
        // Copied before the parking below is filled in, so the flight's own value can be put back.
        const pilot::runwayInfo savedParking = p.RunwayParking;
        bool parkingFilled = false;
        // Without a parking assigned, both coordinates being zero, the first gate in the list
        // stands in, or the first parking if none is a gate. The choice does not depend on the
        // runway, which keeps the results comparable between runways.
        if (p.RunwayParking.lat == 0.0f && p.RunwayParking.lon == 0.0f && !m.parkings.empty()) {
            const Parser::parking* chosen = &m.parkings.front();
            for (const Parser::parking& pk : m.parkings)
                if (pk.isGate) {
                    chosen = &pk;
                    break;
                }
            p.RunwayParking.lat = chosen->lat;
            p.RunwayParking.lon = chosen->lon;
            p.RunwayParking.heading = chosen->heading;
            // Copies at most four characters of the name and ends the text within the array.
            std::snprintf(p.RunwayParking.name, sizeof p.RunwayParking.name, "%.4s", chosen->name.c_str());
            parkingFilled = true;
            if (developerDEBUG)
                LogRaw("Vorlane:TaxiVizDebug: using fixed parking %s (%.6f, %.6f) for all runways\n",
                       chosen->name.c_str(), static_cast<double>(chosen->lat), static_cast<double>(chosen->lon));
        }
        // The aircraft's position is replaced during the search so that the route starts at the
        // runway's exit. It must be put back below, and an early return added in between would
        // leave the aircraft displaced.
        const double savedLat = p.lat, savedLon = p.lon;
        int exit = i;
        // The opposite end sits next in the list, odd entries after even ones: 3 uses 2, and 4
        // uses 5. The last entry of an odd count has no partner and uses itself.
        if (i % 2 == 1)
            exit = i - 1;
        else if (i + 1 < static_cast<int>(m.runways.size()))
            exit = i + 1;
        if (exit != i && developerDEBUG)
            LogRaw("Vorlane:TaxiVizDebug: arrival using reciprocal rwy %s (idx=%d) as exit point\n",
                   m.runways[static_cast<std::size_t>(exit)].name, exit);
        p.lat = m.runways[static_cast<std::size_t>(exit)].lat;
        p.lon = m.runways[static_cast<std::size_t>(exit)].lon;
        TracciaTaxiPathToParking(&p);
        if (p.taxiPoints.size() >= 2) {
            TracciaTaxiGuide(&p);
            DetectRunwayCrossings(&p);
        }
        p.lat = savedLat;
        p.lon = savedLon;
        // Undone just when it was filled in above, so a parking the flight already had is left
        // alone.
        if (parkingFilled) p.RunwayParking = savedParking;
        summary = Utils_Format("ARR %s: path=%d guide=%d cross=%d", p.RunwayArrival.name,
                               static_cast<int>(p.taxiPoints.size()), static_cast<int>(taxiGuide.size()),
                               static_cast<int>(p.runwayCrossings.size()));
    }
    // Longer text is cut to 127 characters. The summary is passed as an argument to "%s" because a
    // percent sign in it would otherwise be read as a format.
    std::snprintf(resultText, sizeof resultText, "%s", summary.c_str());
    if (developerDEBUG) LogRaw("Vorlane:TaxiVizDebug: result %s %s\n", kEmDash, resultText);
}

int TaxiVizDebug_ViewMode() { return viewMode; }
float TaxiVizDebug_Zoom() { return zoom; }
double TaxiVizDebug_PanLat() { return panLat; }
double TaxiVizDebug_PanLon() { return panLon; }
int TaxiVizDebug_LastRunway() { return lastRunway; }
std::string TaxiVizDebug_ResultText() { return resultText; }
int TaxiVizDebug_RunwayButtonCount() { return runwayButtonCount; }
// The counts of the last frame that reached drawEdges, not of the current model.
TaxiVizEdgeCounts TaxiVizDebug_LastEdges() { return lastEdges; }

// Returns false and leaves x and y untouched until a map has been drawn once; after that it
// answers with the last drawn projection, even while the window is hidden. Both pointers must be
// valid.
bool TaxiVizDebug_Project(double lat, double lon, int* x, int* y) {
    if (!projectionValid) return false;
    const Px a = project(lat, lon);
    *x = a.x;
    *y = a.y;
    return true;
}

// Unlike TaxiVizDebug_Destroy it forgets the remembered position as well. The runway rectangles
// may stay, as a count of 0 makes them unreachable; the flight's data and the three tuned settings
// are not reset.
void TaxiVizDebug_ResetForTests() {
    if (window) XPLMDestroyWindow(window);
    window = nullptr;
    drawing = false;
    hasRememberedPosition = false;
    viewMode = 0;
    resetView();
    lastRunway = -1;
    resultText[0] = '\0';
    runwayButtonCount = 0;
    departureButton = arrivalButton = resetButton = Rect();
    for (Rect& r : tunerButtons) r = Rect();
    held = kNone;
    panDrag = false;
    headingRef = nullptr;
    projectionValid = false;
    lastEdges = TaxiVizEdgeCounts();
}
