// The nav display: the map's fit, projection and clipping; the window's placement, its tab
// chosen from the flight phase, zoom and pan per tab, the wheel, the tabs and "direct to"
// on a list row; the banners' store; the waypoint list as drawn (tab spans, rows, scroll
// following the active fix, shortened names, the level column, the passed-fix tick, the
// empty-plan texts) and the map's labels as drawn, under the simulated host.
#include "FreshFlight.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "XPLMDisplay.h"
#include "XPLMGraphics.h"
#include "XPLMProcessing.h"
#include "PngFile.h"
#include "base/DeveloperMode.h"
#include "base/FixedText.h"
#include "base/Pilot.h"
#include "display/NavDisplay.h"
#include "display/NavDisplayMap.h"
#include "display/NavDisplayState.h"
#include "enroute/NavDisplayNotices.h"
#include "taxi/TaxiRoute.h"
#include "ui/Theme.h"

namespace file_NavDisplayTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

pilot::flightPlanLoc entry(const std::string& name, float lat, float lon, int order, int fl = 0) {
    pilot::flightPlanLoc e;
    e.name = name;
    e.lat = lat;
    e.lon = lon;
    e.order = order;
    e.fl = fl;
    return e;
}

// A plan of n entries north-east of Seattle with the given leg orders (enroute when the
// list is shorter), each named FIXnn.
void makePlan(pilot& f, int n, const std::vector<int>& orders = {}) {
    f.FlightPlan.clear();
    for (int i = 0; i < n; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "FIX%02d", i);
        const int order = i < static_cast<int>(orders.size()) ? orders[static_cast<size_t>(i)] : 2;
        f.FlightPlan.push_back(
            entry(name, 47.5f + 0.05f * static_cast<float>(i), -122.3f + 0.04f * static_cast<float>(i), order));
    }
}

NavDisplayMapView frameOf1440x1030() { return NavDisplay_MapFrame(0, 1030, 1440, 0); }

// ---- the map's fit, projection and clipping ---------------------------------------------

TEST(NavDisplayMapTest, TwoEntriesProjectAsInTheWorkedExample) {
    pilot f;
    f.FlightPlan = {entry("A", 50.0f, 8.0f, 2), entry("B", 51.0f, 10.0f, 2)};
    NavDisplayMapView v = frameOf1440x1030();
    EXPECT_EQ(v.right - v.left, 926);
    EXPECT_EQ(v.top - v.bottom, 978);
    float base = 0.0f;
    ASSERT_EQ(NavDisplay_FitView(f, kNavModeRoute, 1.0f, 0.0f, 0.0f, &v, &base), NavMapExtent::Placed);
    EXPECT_NEAR(v.cosLat, 0.6361f, 0.0005f);
    EXPECT_NEAR(base, 606.6f, 0.2f);
    EXPECT_NEAR(v.centerLat, 50.5f, 1e-4f);
    EXPECT_NEAR(v.centerLon, 9.0f, 1e-4f);
    EXPECT_EQ(NavDisplay_ProjectX(v, 10.0f), 1350);
    EXPECT_EQ(NavDisplay_ProjectY(v, 51.0f), 804);
    // A fix without coordinates, or one far beyond the map at the largest zoom, lands off
    // the map rather than at an undefined pixel.
    const int nanX = NavDisplay_ProjectX(v, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE(NavDisplay_OnMap(v, nanX, 500));
    NavDisplayMapView zoomed = v;
    zoomed.scale = v.scale * 80.0f;
    EXPECT_GT(NavDisplay_ProjectX(zoomed, 179.0f), v.right);
    EXPECT_LT(NavDisplay_ProjectY(zoomed, -89.0f), v.bottom);
    // Zoom scales about the centre; pan moves the point drawn there.
    ASSERT_EQ(NavDisplay_FitView(f, kNavModeRoute, 2.0f, 0.25f, -0.5f, &v, &base), NavMapExtent::Placed);
    EXPECT_NEAR(v.scale, 2.0f * base, 1e-3f);
    EXPECT_NEAR(v.centerLat, 50.75f, 1e-4f);
    EXPECT_NEAR(v.centerLon, 8.5f, 1e-4f);
}

TEST(NavDisplayMapTest, BoxPaddingAndTheAircraftBox) {
    struct Case {
        const char* what;
        int mode;
        bool plan;
        float wantLatSpan;  // padded
        float wantCentreLat, wantCentreLon;
    };
    const Case cases[] = {
        // One point pads 0.001 on each side and sits at the centre.
        {"single fix", kNavModeRoute, true, 0.002f, 47.6f, -122.2f},
        // The Departure tab without a plan: the aircraft +- 0.15, padded 10 %, whatever
        // departure point exists.
        {"departure tab, no plan", kNavModeDeparture, false, 0.36f, 47.45f, -122.31f},
    };
    for (const Case& c : cases) {
        pilot f;
        if (c.plan) f.FlightPlan = {entry("ONLY", 47.6f, -122.2f, 2)};
        f.lat = 47.45;
        f.lon = -122.31;
        f.actualFlightPlanIndex = 5;  // outside the plan: the aircraft is not added in Route
        f.RunwayDeparture.lat = 47.0f;
        f.RunwayDeparture.lon = -122.0f;
        if (c.plan) f.RunwayDeparture.lat = 0.0f;
        NavDisplayMapView v = frameOf1440x1030();
        float base = 0.0f;
        if (c.plan) f.lat = 0.0;
        ASSERT_EQ(NavDisplay_FitView(f, c.mode, 1.0f, 0.0f, 0.0f, &v, &base), NavMapExtent::Placed) << c.what;
        EXPECT_NEAR(v.centerLat, c.wantCentreLat, 1e-4f) << c.what;
        EXPECT_NEAR(v.centerLon, c.wantCentreLon, 1e-4f) << c.what;
        EXPECT_NEAR(base, std::min(926.0f / (c.wantLatSpan * v.cosLat), 978.0f / c.wantLatSpan), base * 1e-3f)
            << c.what;
        EXPECT_EQ(NavDisplay_ProjectX(v, c.wantCentreLon), static_cast<int>(v.centerX)) << c.what;
    }
}

// A box with nothing usable in it never reaches the projection: the map shows the
// aircraft's surroundings, or "No route data" when the aircraft's position is not known.
TEST(NavDisplayMapTest, ABoxWithoutAUsableSpanFallsBackToTheAircraftOrNoRouteData) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<pilot::flightPlanLoc> plan;
        int mode;
        double aircraftLat;
        NavMapExtent want;
    };
    const Case cases[] = {
        {"departure tab, plan without a SID, aircraft known",
         {entry("E", 47.8f, -122.0f, 2)},
         kNavModeDeparture,
         47.45,
         NavMapExtent::Placed},
        {"departure tab, plan without a SID, aircraft unknown",
         {entry("E", 47.8f, -122.0f, 2)},
         kNavModeDeparture,
         0.0,
         NavMapExtent::NoRouteData},
        {"only a SID fix without coordinates, aircraft known",
         {entry("N", nan, nan, 1)},
         kNavModeDeparture,
         47.45,
         NavMapExtent::Placed},
        {"only fixes without coordinates, aircraft unknown",
         {entry("N", nan, -122.0f, 2)},
         kNavModeRoute,
         0.0,
         NavMapExtent::NoRouteData},
        {"nothing at all", {}, kNavModeRoute, 0.0, NavMapExtent::NoRouteData},
    };
    for (const Case& c : cases) {
        pilot f;
        f.FlightPlan = c.plan;
        f.lat = c.aircraftLat;
        f.lon = c.aircraftLat != 0.0 ? -122.31 : 0.0;
        f.actualFlightPlanIndex = 3;  // outside the plan: the aircraft is not among the points
        NavDisplayMapView v = frameOf1440x1030();
        float base = -1.0f;
        ASSERT_EQ(NavDisplay_FitView(f, c.mode, 1.0f, 0.0f, 0.0f, &v, &base), c.want) << c.what;
        if (c.want != NavMapExtent::Placed) continue;
        EXPECT_TRUE(std::isfinite(base) && base > 0.0f) << c.what;
        EXPECT_NEAR(v.centerLat, 47.45f, 1e-4f) << c.what;
        EXPECT_NEAR(v.centerLon, -122.31f, 1e-4f) << c.what;
        EXPECT_NEAR(base, 978.0f / 0.36f, 1.0f) << c.what;  // the aircraft's box, padded
    }

    // A fix without coordinates among good ones is left out of the fit.
    pilot f;
    f.FlightPlan = {entry("A", 50.0f, 8.0f, 2), entry("N", nan, nan, 2), entry("B", 51.0f, 10.0f, 2)};
    NavDisplayMapView v = frameOf1440x1030();
    float base = 0.0f;
    ASSERT_EQ(NavDisplay_FitView(f, kNavModeRoute, 1.0f, 0.0f, 0.0f, &v, &base), NavMapExtent::Placed);
    EXPECT_NEAR(base, 606.6f, 0.2f);
}

TEST(NavDisplayMapTest, SegmentsAreClippedToTheMap) {
    NavDisplayMapView v;
    v.left = 100;
    v.right = 300;
    v.bottom = 50;
    v.top = 250;
    struct Case {
        const char* what;
        int x0, y0, x1, y1;
        bool kept;
        int wx0, wy0, wx1, wy1;
    };
    const Case cases[] = {
        {"inside", 120, 60, 280, 240, true, 120, 60, 280, 240},
        {"from far left of the window", -400, 150, 200, 150, true, 100, 150, 200, 150},
        {"across a corner: top, then right", 200, 200, 400, 400, true, 200, 200, 250, 250},
        {"through two edges", 0, 150, 400, 150, true, 100, 150, 300, 150},
        {"along the top edge, outside it", 120, 260, 280, 260, false, 0, 0, 0, 0},
        {"past a corner, touching no edge", 250, 320, 380, 190, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        int x0 = c.x0, y0 = c.y0, x1 = c.x1, y1 = c.y1;
        ASSERT_EQ(NavDisplay_ClipSegment(v, x0, y0, x1, y1), c.kept) << c.what;
        if (!c.kept) continue;
        EXPECT_EQ(x0, c.wx0) << c.what;
        EXPECT_EQ(y0, c.wy0) << c.what;
        EXPECT_EQ(x1, c.wx1) << c.what;
        EXPECT_EQ(y1, c.wy1) << c.what;
    }
}

// ---- the window under the simulated host ------------------------------------------------

class NavDisplayWindowTest : public FreshFlightTest {
protected:
    void SetUp() override {
        FreshFlightTest::SetUp();
        NavDisplay_ResetState();
    }
    void TearDown() override {
        NavDisplay_Destroy();
        NavDisplay_ResetState();
        FreshFlightTest::TearDown();
    }

    struct Geometry {
        int l = 0, t = 0, r = 0, b = 0;
    };
    static Geometry geometry() {
        Geometry g;
        XPLMGetWindowGeometry(navDisplayWindow, &g.l, &g.t, &g.r, &g.b);
        return g;
    }
    // Shown and drawn once.
    static void open() {
        NavDisplay_Show();
        ASSERT_NE(navDisplayWindow, nullptr);
        xpsim::runFrame();
    }
    // The strings the nav display drew in the last frame.
    static std::vector<xpsim::DrawnText> texts() {
        std::vector<xpsim::DrawnText> out;
        for (const xpsim::DrawnText& t : xpsim::drawnText())
            if (t.window == navDisplayWindow) out.push_back(t);
        return out;
    }
    static const xpsim::DrawnText* text(const std::string& s) {
        static xpsim::DrawnText found;
        for (const xpsim::DrawnText& t : texts())
            if (t.text == s) {
                found = t;
                return &found;
            }
        return nullptr;
    }
    // The texts drawn in the list column at the row's baseline, left to right.
    static std::vector<std::string> listRowNames() {
        std::vector<std::string> names;
        const Geometry g = geometry();
        for (const xpsim::DrawnText& t : texts())
            if (t.x == g.l + 64 && t.y < g.t - 84) names.push_back(t.text);
        return names;
    }
    static int wheel(int x, int y, int clicks) {
        return NavDisplay_WheelCB(navDisplayWindow, x, y, 0, clicks, nullptr);
    }
};

TEST_F(NavDisplayWindowTest, PlacedOnTheMonitorAndRemembered) {
    open();
    Geometry g = geometry();
    EXPECT_EQ(g.l, 240);
    EXPECT_EQ(g.r, 1680);
    // Between the top margin and the radio box (10 above the monitor, then its height):
    // on a 1080 px monitor the window gives up 100 px of its 1030.
    EXPECT_EQ(g.t, 1020);
    EXPECT_EQ(g.b, 90);
    EXPECT_TRUE(navDisplayVisible);
    bool titled = false;
    for (const xpsim::WindowInfo& w : xpsim::listWindows())
        if (w.id == navDisplayWindow) titled = w.title == "Nav Display" && w.visible;
    EXPECT_TRUE(titled);

    // Moved by the user, then hidden: the position is kept and used again.
    XPLMSetWindowGeometry(navDisplayWindow, 300, 900, 1740, -130);
    NavDisplay_Toggle();
    EXPECT_FALSE(navDisplayVisible);
    int left = 0, top = 0;
    bool saved = false;
    NavDisplay_GetSavedPosition(left, top, saved);
    EXPECT_TRUE(saved);
    EXPECT_EQ(left, 300);
    EXPECT_EQ(top, 900);
    NavDisplay_Destroy();
    open();
    g = geometry();
    EXPECT_EQ(g.l, 300);
    EXPECT_EQ(g.t, 1020);  // the bottom still kept above the radio box

    // A remembered left of 0 is ignored: the window is centred.
    NavDisplay_Destroy();
    NavDisplay_LoadPosition("navDisplayPosLeft", "0");
    NavDisplay_LoadPosition("navDisplayPosTop", "500");
    open();
    EXPECT_EQ(geometry().l, 240);

    // A value that is no number changes nothing and says so.
    NavDisplay_LoadPosition("navDisplayPosLeft", "350");
    NavDisplay_LoadPosition("navDisplayPosLeft", "abc");
    NavDisplay_GetSavedPosition(left, top, saved);
    EXPECT_EQ(left, 350);
    EXPECT_TRUE(logHas("navDisplayPosLeft=abc is not a whole number"));
}

TEST_F(NavDisplayWindowTest, TheFlightPhaseChoosesTheTab) {
    struct Case {
        FlightPhase phase;
        int planSize;
        int index;
        int indexOrder;
        int wantMode;
    };
    const Case cases[] = {
        {FlightPhase::Departure, 5, 0, 2, kNavModeDeparture}, {FlightPhase::Landing, 5, 0, 2, kNavModeArrival},
        {FlightPhase::Arrival, 0, 0, 2, kNavModeArrival},     {FlightPhase::Enroute, 5, 4, 3, kNavModeArrival},
        {FlightPhase::Enroute, 5, 5, 3, kNavModeRoute},       {FlightPhase::Enroute, 0, 0, 3, kNavModeRoute},
        {FlightPhase::Airborne, 5, 1, 1, kNavModeDeparture},  {FlightPhase::Approach, 5, 2, 2, kNavModeRoute},
        {FlightPhase::Airborne, 5, 2, 0, kNavModeDeparture},
    };
    for (const Case& c : cases) {
        makePlan(pilotObj, c.planSize);
        if (c.index < c.planSize) pilotObj.FlightPlan[static_cast<size_t>(c.index)].order = c.indexOrder;
        pilotObj.actualFlightPlanIndex = c.index;
        pilotObj.flightPhase = c.phase;
        navDisplayScrollOff = 7;
        NavDisplay_Show();
        EXPECT_EQ(navDisplayMode, c.wantMode) << "phase " << static_cast<int>(c.phase) << " index " << c.index;
        EXPECT_EQ(navDisplayScrollOff, 0);
        // A first view: the active fix, when the tab lists it, is on the map.
        if (c.index < c.planSize && NavDisplay_PassesFilter(c.wantMode, c.indexOrder)) {
            const Geometry g = geometry();
            NavDisplayMapView v = NavDisplay_MapFrame(g.l, g.t, g.r, g.b);
            float base = 0.0f;
            ASSERT_EQ(NavDisplay_FitView(pilotObj, navDisplayMode, navDisplayZoom, navDisplayPanLat, navDisplayPanLon,
                                         &v, &base),
                      NavMapExtent::Placed);
            const pilot::flightPlanLoc& e = pilotObj.FlightPlan[static_cast<size_t>(c.index)];
            EXPECT_TRUE(NavDisplay_OnMap(v, NavDisplay_ProjectX(v, e.lon), NavDisplay_ProjectY(v, e.lat)));
        }
        NavDisplay_Hide();
        navDisplayModeSaved[c.wantMode] = false;
    }
}

TEST_F(NavDisplayWindowTest, WheelZoomsPerTabWithinItsLimitsAboutThePointer) {
    makePlan(pilotObj, 6);
    pilotObj.flightPhase = FlightPhase::Enroute;
    open();
    ASSERT_EQ(navDisplayMode, kNavModeRoute);
    const Geometry g = geometry();
    const int mx = g.l + 900, my = g.t - 300;
    // The point under the pointer, before and after a step.
    auto underPointer = [&] {
        const float lat = (static_cast<float>(my) - navDisplayMapCenterY) / (navDisplayBaseScale * navDisplayZoom);
        const float lon =
            (static_cast<float>(mx) - navDisplayMapCenterX) / (navDisplayBaseScale * navDisplayCosLat * navDisplayZoom);
        return std::make_pair(lat + navDisplayPanLat, lon + navDisplayPanLon);
    };
    const auto before = underPointer();
    const float opened = navDisplayZoom;
    EXPECT_EQ(wheel(mx, my, 1), 1);
    EXPECT_FLOAT_EQ(navDisplayZoom, opened * 1.15f);
    const auto after = underPointer();
    EXPECT_NEAR(after.first, before.first, 1e-4);
    EXPECT_NEAR(after.second, before.second, 1e-4);

    // Hidden and shown again in the same tab: the view comes back.
    NavDisplay_Toggle();
    NavDisplay_Toggle();
    EXPECT_EQ(navDisplayMode, kNavModeRoute);
    EXPECT_FLOAT_EQ(navDisplayZoom, opened * 1.15f);

    // The limits: 0.035 (0.5 in Route debug) to 80.
    navDisplayZoom = 0.04f;
    wheel(mx, my, -1);
    EXPECT_FLOAT_EQ(navDisplayZoom, 0.035f);
    for (int i = 0; i < 80; ++i) wheel(mx, my, 1);
    EXPECT_FLOAT_EQ(navDisplayZoom, 80.0f);
    navDisplayMode = kNavModeRouteDebug;
    navDisplayZoom = 0.52f;
    wheel(mx, my, -1);
    EXPECT_FLOAT_EQ(navDisplayZoom, 0.5f);

    // Between the list and the map nothing happens.
    navDisplayMode = kNavModeRoute;
    navDisplayZoom = 1.0f;
    wheel(g.l + 495, my, 1);
    EXPECT_FLOAT_EQ(navDisplayZoom, 1.0f);
}

TEST_F(NavDisplayWindowTest, TabsAreClickedAndTheMapDragged) {
    makePlan(pilotObj, 6, {1, 1, 2, 3, 4, 6});
    open();
    ASSERT_EQ(navDisplayMode, kNavModeDeparture);
    // Three tabs whatever the width; the last one a pixel wider.
    const Geometry g = geometry();
    EXPECT_EQ(navDisplayTabLeft[0] - g.l, 12);
    EXPECT_EQ(navDisplayTabRight[0] - g.l, 167);
    EXPECT_EQ(navDisplayTabRight[1] - g.l, 322);
    EXPECT_EQ(navDisplayTabRight[2] - g.l, 478);

    ASSERT_NE(text("Arrival"), nullptr);
    ASSERT_TRUE(click("Arrival"));
    EXPECT_EQ(navDisplayMode, kNavModeArrival);
    EXPECT_GT(navDisplayZoom, 0.16f) << "a first view framed round the arrival fixes ahead";
    const float panLat0 = navDisplayPanLat, panLon0 = navDisplayPanLon;
    xpsim::runFrame();
    EXPECT_NE(text("Waypoints \xE2\x80\x94 Arrival"), nullptr);
    EXPECT_EQ(NavDisplay_CursorCB(navDisplayWindow, navDisplayTabLeft[1] + 5, navDisplayTabTop - 2, nullptr),
              xplm_CursorArrow);
    EXPECT_EQ(NavDisplay_CursorCB(navDisplayWindow, g.l + 300, g.t - 100, nullptr), xplm_CursorDefault);
    EXPECT_EQ(NavDisplay_CursorCB(navDisplayWindow, g.l + 460, g.t - 100, nullptr), xplm_CursorArrow);

    // Dragging the map moves it with the pointer, and the tab keeps that view.
    const float scale = navDisplayZoom * navDisplayBaseScale;
    ASSERT_TRUE(xpsim::mouseDown(g.l + 900, g.t - 400));
    xpsim::mouseDrag(g.l + 940, g.t - 380);
    xpsim::mouseUp(g.l + 940, g.t - 380);
    EXPECT_NEAR(navDisplayPanLat, panLat0 - 20.0f / scale, 1e-5f);
    EXPECT_NEAR(navDisplayPanLon, panLon0 - 40.0f / (scale * navDisplayCosLat), 1e-5f);
    EXPECT_FALSE(navDisplayDragging);
    ASSERT_TRUE(click("Route"));
    EXPECT_NE(navDisplayPanLat, panLat0 - 20.0f / scale);
    ASSERT_TRUE(click("Arrival"));
    EXPECT_NEAR(navDisplayPanLat, panLat0 - 20.0f / scale, 1e-5f);

    // A press on the list does not drag.
    ASSERT_TRUE(xpsim::mouseDown(g.l + 300, g.t - 400));
    xpsim::mouseDrag(g.l + 340, g.t - 300);
    xpsim::mouseUp(g.l + 340, g.t - 300);
    EXPECT_NEAR(navDisplayPanLat, panLat0 - 20.0f / scale, 1e-5f);
}

TEST_F(NavDisplayWindowTest, AClickInARowsSetZoneGoesDirectToItsFix) {
    makePlan(pilotObj, 30);
    pilotObj.actualFlightPlanIndex = 3;
    pilotObj.flightPhase = FlightPhase::Enroute;
    pilotObj.lastDistanceToActWP = 7.0f;
    pilotObj.switchToNextPoint = 1;
    pilotObj.prossimoFixTrigged = true;
    pilotObj.distanzaMinimaWaypoint = 3.0f;
    pilotObj.FlightPlan[1].forced = true;
    open();
    Geometry g = geometry();
    XPLMSetWindowGeometry(navDisplayWindow, g.l, g.t, g.r, g.t - 102 - 320);  // 20 rows
    g = geometry();
    xpsim::runFrame();
    ASSERT_EQ(navDisplayListRows, 20);
    wheel(g.l + 100, g.t - 200, -2);  // down two rows
    xpsim::runFrame();
    ASSERT_EQ(navDisplayScrollOff, 2);
    const int thirdRowY = g.t - 82 - 2 * 16 - 8;

    // Left of the zone nothing is selected.
    ASSERT_TRUE(xpsim::click(g.l + 400, thirdRowY));
    EXPECT_EQ(pilotObj.actualFlightPlanIndex, 3);

    xpsim::runSeconds(1.0);
    ASSERT_TRUE(xpsim::click(g.l + 455, thirdRowY));
    EXPECT_EQ(pilotObj.actualFlightPlanIndex, 4);  // the fifth listed entry
    EXPECT_TRUE(pilotObj.FlightPlan[4].forced);
    EXPECT_FALSE(pilotObj.FlightPlan[1].forced);
    EXPECT_EQ(pilotObj.switchToNextPoint, 0);
    EXPECT_FALSE(pilotObj.prossimoFixTrigged);
    EXPECT_FLOAT_EQ(pilotObj.distanzaMinimaWaypoint, 0.0f);
    EXPECT_FLOAT_EQ(pilotObj.lastDistanceToActWP, 100.0f);
    EXPECT_FLOAT_EQ(pilotObj.lastFixSwitchTime, XPLMGetElapsedTime());

    // Past the list's last entry nothing happens.
    makePlan(pilotObj, 3);
    pilotObj.actualFlightPlanIndex = 0;
    xpsim::runFrame();
    ASSERT_TRUE(xpsim::click(g.l + 455, g.t - 82 - 10 * 16 - 8));
    EXPECT_EQ(pilotObj.actualFlightPlanIndex, 0);
}

// A row is drawn 8 pixels either side of its centre line; wherever in that band the
// pointer is, the "SET" that lights up and the fix a click goes direct to are that row's,
// near its top edge too (a passed fix above it is not picked).
TEST_F(NavDisplayWindowTest, TheSetALitRowShowsIsTheFixItsClickPicks) {
    const struct {
        int fromCentre;  // pixels above the row's centre line
        const char* what;
    } cases[] = {
        {8, "top edge"}, {7, "a pixel under the top edge"}, {3, "upper half"}, {0, "centre"}, {-7, "bottom edge"}};
    for (const auto& c : cases) {
        makePlan(pilotObj, 10);
        pilotObj.actualFlightPlanIndex = 3;
        pilotObj.flightPhase = FlightPhase::Enroute;
        open();
        const Geometry g = geometry();
        // The shown rows list FIX00.. from the top; FIX05 is the sixth.
        const int centre = g.t - 84 - 5 * 16;
        const int y = centre + c.fromCentre;
        xpsim::moveMouse(g.l + 460, y);
        xpsim::runFrame();
        int lit = 0, litY = 0;
        for (const xpsim::DrawnText& t : texts())
            if (t.text == "SET" && t.rgb[0] == themeAccent[0] && t.rgb[1] == themeAccent[1] &&
                t.rgb[2] == themeAccent[2]) {
                ++lit;
                litY = t.y;
            }
        EXPECT_EQ(lit, 1) << c.what;
        EXPECT_EQ(litY, centre - 6) << c.what << ": the lit SET is FIX05's";
        ASSERT_TRUE(xpsim::click(g.l + 460, y)) << c.what;
        EXPECT_EQ(pilotObj.actualFlightPlanIndex, 5) << c.what;
        NavDisplay_Destroy();
        NavDisplay_ResetState();
    }
}

// Opened in cruise on a long route, the map frames the fixes ahead (not the whole route
// at a fixed zoom, where the labels pile up) and follows the flight along the route until
// the user zooms or drags it; a zoom the user chose is kept.
TEST_F(NavDisplayWindowTest, ItOpensFramedRoundTheFixesAhead) {
    // Twenty fixes 0.5 degree apart (about 600 nm); the aircraft between FIX09 and FIX10.
    pilotObj.FlightPlan.clear();
    for (int i = 0; i < 20; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "FIX%02d", i);
        pilotObj.FlightPlan.push_back(entry(name, 40.0f + 0.5f * static_cast<float>(i), -120.0f, 2));
    }
    pilotObj.actualFlightPlanIndex = 10;
    pilotObj.flightPhase = FlightPhase::Enroute;
    pilotObj.lat = 44.8;
    pilotObj.lon = -120.0;
    open();
    ASSERT_EQ(navDisplayMode, kNavModeRoute);
    const Geometry g = geometry();
    const NavDisplayMapView frame = NavDisplay_MapFrame(g.l, g.t, g.r, g.b);
    NavDisplayMapView v = frame;
    float base = 0.0f;
    ASSERT_EQ(
        NavDisplay_FitView(pilotObj, navDisplayMode, navDisplayZoom, navDisplayPanLat, navDisplayPanLon, &v, &base),
        NavMapExtent::Placed);
    // The aircraft and the three fixes ahead on the map, and filling most of its height.
    const int top = NavDisplay_ProjectY(v, 46.0f), bottom = NavDisplay_ProjectY(v, 44.8f);
    for (float lat : {44.8f, 45.0f, 45.5f, 46.0f})
        EXPECT_TRUE(NavDisplay_OnMap(v, NavDisplay_ProjectX(v, -120.0f), NavDisplay_ProjectY(v, lat))) << lat;
    EXPECT_GT(top - bottom, (frame.top - frame.bottom) / 2);
    // The route's far ends are off the map: it is not the whole route.
    EXPECT_FALSE(NavDisplay_OnMap(v, NavDisplay_ProjectX(v, -120.0f), NavDisplay_ProjectY(v, 40.0f)));
    EXPECT_FALSE(NavDisplay_OnMap(v, NavDisplay_ProjectX(v, -120.0f), NavDisplay_ProjectY(v, 49.5f)));

    // Further on, the map has followed (the user has not moved it).
    pilotObj.actualFlightPlanIndex = 16;
    pilotObj.lat = 47.8;
    xpsim::runFrame();
    v = frame;
    ASSERT_EQ(
        NavDisplay_FitView(pilotObj, navDisplayMode, navDisplayZoom, navDisplayPanLat, navDisplayPanLon, &v, &base),
        NavMapExtent::Placed);
    for (float lat : {48.0f, 48.5f, 49.0f})
        EXPECT_TRUE(NavDisplay_OnMap(v, NavDisplay_ProjectX(v, -120.0f), NavDisplay_ProjectY(v, lat))) << lat;
    EXPECT_FALSE(NavDisplay_OnMap(v, NavDisplay_ProjectX(v, -120.0f), NavDisplay_ProjectY(v, 45.0f)));

    // The user's zoom stays, and comes back on the next show.
    wheel(g.l + 900, g.t - 300, -3);
    const float chosen = navDisplayZoom;
    xpsim::runFrame();
    EXPECT_FLOAT_EQ(navDisplayZoom, chosen);
    NavDisplay_Toggle();
    NavDisplay_Toggle();
    xpsim::runFrame();
    EXPECT_FLOAT_EQ(navDisplayZoom, chosen);
}

TEST_F(NavDisplayWindowTest, TheListWheelStaysWithinTheList) {
    makePlan(pilotObj, 8, {1, 1, 1, 2, 2, 2, 3, 6});
    open();
    ASSERT_EQ(navDisplayMode, kNavModeDeparture);
    ASSERT_EQ(navDisplayListRows, 51);
    const Geometry g = geometry();
    wheel(g.l + 100, g.t - 200, -5);
    EXPECT_EQ(navDisplayScrollOff, 0) << "three SID entries in 51 rows cannot scroll";
    wheel(g.l + 100, g.t - 200, 3);
    EXPECT_EQ(navDisplayScrollOff, 0);

    makePlan(pilotObj, 80);
    pilotObj.actualFlightPlanIndex = 79;
    navDisplayMode = kNavModeRoute;
    wheel(g.l + 100, g.t - 200, -40);
    EXPECT_EQ(navDisplayScrollOff, 29);  // 80 listed, 51 rows
}

TEST_F(NavDisplayWindowTest, NoticesCountdownAndPassedFixAreKeptCut) {
    for (const char* t : {"one", "two", "three", "four", "five"}) NavDisplay_PostStatus(t, 0);
    NavDisplay_PostStatus(std::string(200, 'x').c_str(), 1);
    ASSERT_EQ(navDisplayStatusCount, 4);
    EXPECT_STREQ(navDisplayStatus[0].text, "three");
    EXPECT_STREQ(navDisplayStatus[1].text, "four");
    EXPECT_STREQ(navDisplayStatus[2].text, "five");
    EXPECT_EQ(std::string(navDisplayStatus[3].text), std::string(127, 'x'));
    EXPECT_TRUE(navDisplayStatus[3].styleFlag);
    EXPECT_FALSE(navDisplayStatus[2].styleFlag);

    xpsim::runSeconds(2.0);
    NavDisplay_SetCountdown("Top of descent", 300);
    EXPECT_STREQ(navDisplayCountdownLabel, "Top of descent");
    EXPECT_FLOAT_EQ(navDisplayCountdownEnd, XPLMGetElapsedTime() + 300.0f);
    NavDisplay_ClearCountdown();
    EXPECT_STREQ(navDisplayCountdownLabel, "");
    EXPECT_FLOAT_EQ(navDisplayCountdownEnd, 0.0f);

    NavDisplay_NotifyFixPassed("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    EXPECT_STREQ(navDisplayFixPassedName, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");
    EXPECT_FLOAT_EQ(navDisplayFixPassedTime, XPLMGetElapsedTime());
}

TEST_F(NavDisplayWindowTest, TheSimulatorsCloseBoxIsFollowed) {
    open();
    XPLMSetWindowIsVisible(navDisplayWindow, 0);  // the user's close box
    xpsim::runFrame();
    EXPECT_EQ(NavDisplay_WheelCB(navDisplayWindow, 0, 0, 0, 1, nullptr), 0);
    EXPECT_FALSE(navDisplayVisible);
    NavDisplay_Toggle();
    EXPECT_TRUE(navDisplayVisible);
    EXPECT_TRUE(XPLMGetWindowIsVisible(navDisplayWindow));
}

// ---- the waypoint list as drawn ---------------------------------------------------------

TEST_F(NavDisplayWindowTest, TheListShowsRowsByItsHeightAndFollowsTheActiveFix) {
    makePlan(pilotObj, 40);
    pilotObj.actualFlightPlanIndex = 30;
    pilotObj.flightPhase = FlightPhase::Enroute;
    open();
    const Geometry g = geometry();
    struct Size {
        int listHeight, rows;
    };
    for (const Size s : {Size{79, 5}, Size{80, 5}, Size{400, 25}, Size{320, 20}}) {
        XPLMSetWindowGeometry(navDisplayWindow, g.l, g.t, g.r, g.t - 102 - s.listHeight);
        xpsim::runFrame();
        EXPECT_EQ(navDisplayListRows, s.rows) << s.listHeight;
    }
    // 20 rows from the top of the list: positions 11 to 30, the active row last.
    navDisplayScrollOff = 0;
    xpsim::runFrame();
    std::vector<std::string> names = listRowNames();
    ASSERT_EQ(names.size(), 20u);
    EXPECT_EQ(names.front(), "FIX11");
    EXPECT_EQ(names.back(), "FIX30");
    EXPECT_EQ(navDisplayScrollOff, 11);
    EXPECT_NE(text("\xE2\x96\xB2"), nullptr);
    EXPECT_NE(text("\xE2\x96\xBC"), nullptr);
    // Scrolling up is undone while the active row would leave the list.
    wheel(g.l + 100, g.t - 200, 3);
    EXPECT_EQ(navDisplayScrollOff, 8);
    xpsim::runFrame();
    EXPECT_EQ(navDisplayScrollOff, 11);
    EXPECT_EQ(listRowNames().front(), "FIX11");
}

TEST_F(NavDisplayWindowTest, EmptyPlanAndEmptyTabTexts) {
    struct Case {
        int planSize;
        std::vector<int> orders;
        FlightPhase phase;
        const char* want;
    };
    const Case cases[] = {
        {0, {}, FlightPhase::Enroute, "No flight plan filed"},
        {3, {2, 2, 2}, FlightPhase::Departure, "No departure fixes yet"},
        {3, {1, 2, 2}, FlightPhase::Landing, "No arrival fixes yet"},
    };
    for (const Case& c : cases) {
        makePlan(pilotObj, c.planSize, c.orders);
        pilotObj.flightPhase = c.phase;
        pilotObj.lat = 47.45;
        pilotObj.lon = -122.31;
        open();
        const xpsim::DrawnText* t = text(c.want);
        ASSERT_NE(t, nullptr) << c.want;
        EXPECT_EQ(t->x, geometry().l + 12);
        EXPECT_EQ(t->y, geometry().t - 68);
        EXPECT_EQ(text("No route data"), nullptr) << "the map is drawn all the same";
        NavDisplay_Hide();
    }
    // Nothing known at all: the map says so.
    makePlan(pilotObj, 0);
    pilotObj.lat = pilotObj.lon = 0.0;
    open();
    EXPECT_NE(text("No route data"), nullptr);
    EXPECT_NE(text("No flight plan filed"), nullptr);
}

TEST_F(NavDisplayWindowTest, LongNamesAreShortenedToTheColumn) {
    // A name wider than 84 pixels: cut to its longest prefix of at most 78, then "..".
    std::string longName = "MMMMMMMMMMMMMMMMMMMM";
    ASSERT_GT(XPLMMeasureString(xplmFont_Proportional, longName.c_str(), static_cast<int>(longName.size())), 84.0f);
    std::string prefix = longName;
    while (XPLMMeasureString(xplmFont_Proportional, prefix.c_str(), static_cast<int>(prefix.size())) > 78.0f)
        prefix.pop_back();
    pilotObj.FlightPlan = {entry(longName, 47.5f, -122.3f, 2), entry("SHORT", 47.6f, -122.2f, 2)};
    pilotObj.flightPhase = FlightPhase::Enroute;
    open();
    const std::vector<std::string> names = listRowNames();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], prefix + "..");
    EXPECT_EQ(names[1], "SHORT");
}

TEST_F(NavDisplayWindowTest, TheLevelColumnHoldsTheCeilingAndTheClearedLevel) {
    struct Row {
        int fl;
        char restT;
        const char* want;  // nullptr: nothing drawn
        bool raised;
    };
    struct Case {
        const char* what;
        int clearedFL, active, todReached;
        std::vector<Row> rows;
    };
    const Case cases[] = {
        {"ceiling mode", 120, -1, 0, {{80, 0, "FL120", true}, {150, 0, "FL150", false}, {100, '-', "FL100", false}}},
        {"after the top of descent", 120, -1, 1, {{80, 0, "FL80", false}, {150, 0, "FL150", false}}},
        {"active row without a level", 240, 1, 1, {{0, 0, nullptr, false}, {0, 0, "FL240", true}}},
    };
    for (const Case& c : cases) {
        pilotObj.FlightPlan.clear();
        for (size_t i = 0; i < c.rows.size(); ++i) {
            pilotObj.FlightPlan.push_back(
                entry("R" + std::to_string(i), 47.5f + 0.1f * static_cast<float>(i), -122.3f, 2, c.rows[i].fl));
            pilotObj.FlightPlan.back().restT = c.rows[i].restT;
        }
        pilotObj.clearedFL = c.clearedFL;
        pilotObj.actualFlightPlanIndex = c.active;
        pilotObj.todReached = c.todReached;
        pilotObj.flightPhase = FlightPhase::Enroute;
        open();
        const Geometry g = geometry();
        for (size_t i = 0; i < c.rows.size(); ++i) {
            const int baseline = g.t - 84 - 16 * static_cast<int>(i) - 6;
            const xpsim::DrawnText* found = nullptr;
            static xpsim::DrawnText keep;
            for (const xpsim::DrawnText& t : texts())
                if (t.x == g.l + 147 && t.y == baseline) {
                    keep = t;
                    found = &keep;
                }
            if (!c.rows[i].want) {
                EXPECT_EQ(found, nullptr) << c.what << " row " << i;
                continue;
            }
            ASSERT_NE(found, nullptr) << c.what << " row " << i;
            EXPECT_EQ(found->text, c.rows[i].want) << c.what << " row " << i;
            const bool passed = static_cast<int>(i) < c.active;
            const float k = passed ? 0.4f : 1.0f, p6 = passed ? 0.12f : 0.3f;
            const float want[3] = {c.rows[i].raised ? p6 : themeAccent[0] * k,
                                   c.rows[i].raised ? 0.85f * k : themeAccent[1] * k,
                                   c.rows[i].raised ? k : themeAccent[2] * k};
            for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(found->rgb[ch], want[ch], 1e-4f) << c.what << " row " << i;
        }
        NavDisplay_Hide();
    }
}

TEST_F(NavDisplayWindowTest, APassedFixIsTickedForSixSeconds) {
    makePlan(pilotObj, 4);
    pilotObj.actualFlightPlanIndex = 2;
    pilotObj.flightPhase = FlightPhase::Enroute;
    open();
    const Geometry g = geometry();
    auto drawnAtSet = [&](const char* what) {
        int n = 0;
        for (const xpsim::DrawnText& t : texts())
            if (t.text == what && t.x == g.l + 455) ++n;
        return n;
    };
    EXPECT_EQ(drawnAtSet("SET"), 3) << "passed and ahead rows, not the active one";
    NavDisplay_NotifyFixPassed("FIX01");
    const float passedAt = XPLMGetElapsedTime();
    xpsim::runFrame();
    EXPECT_EQ(drawnAtSet("\xE2\x9C\x93"), 1);
    // The frame at 5.9 s after, then the one at 6 s and later.
    while (XPLMGetElapsedTime() + 1.0f / 30.0f - passedAt < 5.9f) xpsim::runFrame();
    xpsim::runFrame();
    ASSERT_LT(XPLMGetElapsedTime() - passedAt, 6.0f);
    EXPECT_EQ(drawnAtSet("\xE2\x9C\x93"), 1);
    EXPECT_EQ(drawnAtSet("SET"), 3);
    while (XPLMGetElapsedTime() - passedAt < 6.0f) xpsim::runFrame();
    EXPECT_EQ(drawnAtSet("\xE2\x9C\x93"), 0);
    EXPECT_EQ(drawnAtSet("SET"), 3);
}

TEST_F(NavDisplayWindowTest, TheRouteDebugTabShowsTheLevelsReasons) {
    developerDEBUG = true;
    makePlan(pilotObj, 3, {1, 2, 3});
    pilotObj.FlightPlan[0].flSrc = 4;
    pilotObj.FlightPlan[1].flSrc = 13;
    pilotObj.FlightPlan[2].fl = 90;
    pilotObj.FlightPlan[2].flSrc = 12;
    pilotObj.flightPhase = FlightPhase::Enroute;
    open();
    ASSERT_TRUE(click("Route debug"));
    EXPECT_FLOAT_EQ(navDisplayZoom, 1.0f);
    xpsim::runFrame();
    const Geometry g = geometry();
    ASSERT_NE(text("raised for terrain safety"), nullptr);
    EXPECT_EQ(text("raised for terrain safety")->x, g.l + 172);
    EXPECT_NE(text("(unset)"), nullptr);
    EXPECT_NE(text("derived from ILS approach profile"), nullptr);
    ASSERT_NE(text("FIX00"), nullptr);
    EXPECT_EQ(text("FIX00")->x, g.l + 28);
    ASSERT_NE(text("FL90"), nullptr);
    EXPECT_EQ(text("FL90")->x, g.l + 112);
    EXPECT_EQ(text("SET"), nullptr);
    EXPECT_EQ(text("SID"), nullptr);
    EXPECT_EQ(text("TYPE"), nullptr);
    EXPECT_NE(text("REASON"), nullptr);
}

// ---- the map's labels as drawn ----------------------------------------------------------

TEST_F(NavDisplayWindowTest, FixLabelsAreThinnedOnLongPlansAndTheArrivalNamesItsIls) {
    auto mapLabels = [&] {
        std::vector<std::string> out;
        const Geometry g = geometry();
        for (const xpsim::DrawnText& t : texts())
            if (t.x > g.l + 502) out.push_back(t.text);
        return out;
    };
    auto has = [](const std::vector<std::string>& v, const std::string& s) {
        return std::find(v.begin(), v.end(), s) != v.end();
    };
    std::vector<int> orders(20, 2);
    orders[19] = 6;
    makePlan(pilotObj, 20, orders);
    pilotObj.actualFlightPlanIndex = 1;
    pilotObj.flightPhase = FlightPhase::Enroute;
    pilotObj.arrICAO = "KPDX";
    CopyText(pilotObj.RunwayArrival.name, sizeof pilotObj.RunwayArrival.name, "10R");
    pilotObj.RunwayArrival.lat = 48.5f;
    pilotObj.RunwayArrival.lon = -121.5f;
    pilotObj.RunwayArrival.ilsFrequency = 11030;
    pilotObj.RunwayArrival.ilsCourse = 74.6f;
    open();
    // The whole plan across the map, as the user zoomed it.
    navDisplayZoom = 1.0f;
    navDisplayPanLat = navDisplayPanLon = 0.0f;
    navDisplayModeSaved[navDisplayMode] = true;
    xpsim::runFrame();
    std::vector<std::string> labels = mapLabels();
    EXPECT_FALSE(has(labels, "FIX07"));
    EXPECT_TRUE(has(labels, "FIX09"));
    EXPECT_TRUE(has(labels, "FIX01")) << "the active fix";
    EXPECT_FALSE(has(labels, "FIX19")) << "the arrival runway has none";
    EXPECT_TRUE(has(labels, "KPDX Runway 10R (ILS 110.30 - 075\xC2\xB0)"));

    makePlan(pilotObj, 14);
    pilotObj.RunwayArrival.ilsFrequency = 0;
    xpsim::runFrame();
    labels = mapLabels();
    for (int i = 0; i < 14; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "FIX%02d", i);
        EXPECT_TRUE(has(labels, name)) << name;
    }
    EXPECT_TRUE(has(labels, "KPDX Runway 10R"));

    // Without an arrival runway the destination stands alone.
    pilotObj.RunwayArrival.lat = pilotObj.RunwayArrival.lon = 0.0f;
    pilotObj.LatDestino = 48.6f;
    pilotObj.LonDestino = -121.4f;
    xpsim::runFrame();
    EXPECT_TRUE(has(mapLabels(), "KPDX"));
}

// The taxi guide shows only on the ground, in the Departure tab while departing and in the
// Arrival tab after landing: counted as the guide's yellow on the map.
TEST_F(NavDisplayWindowTest, TheTaxiGuideShowsOnTheGroundInItsTabsOnly) {
    auto yellowOnMap = [&] {
        const std::string shot = xpsim::simRoot() + "nav.png";
        std::string error;
        EXPECT_TRUE(xpsim::saveScreenshot(shot, &error)) << error;
        testsupport::RgbImage img;
        EXPECT_TRUE(testsupport::readPng(shot, &img));
        const Geometry g = geometry();
        int n = 0;
        for (int y = 1080 - (g.t - 40); y < 1080 - (g.b + 12); ++y)
            for (int x = g.l + 502; x < g.r - 12; ++x) {
                const unsigned char* p = &img.rgb[(static_cast<size_t>(y) * img.width + x) * 3];
                if (p[0] > 200 && p[1] > 160 && p[1] < 235 && p[2] < 60) ++n;
            }
        return n;
    };
    makePlan(pilotObj, 3, {1, 3, 6});
    pilotObj.lat = 47.5;
    pilotObj.lon = -122.3;
    taxiGuide.clear();
    for (int i = 0; i < 40; ++i) {
        pilot::linePoint p;
        p.lat = 47.5 + 0.0025 * i;  // from the SID fix toward the STAR's, on the map in both tabs
        p.lon = -122.3 + 0.002 * i;
        taxiGuide.push_back(p);
    }
    struct Case {
        int tab;
        FlightPhase phase;
        int onGround;
        bool shown;
    };
    const Case cases[] = {
        {kNavModeDeparture, FlightPhase::Departure, 1, true},  {kNavModeDeparture, FlightPhase::Airborne, 1, true},
        {kNavModeDeparture, FlightPhase::Departure, 0, false}, {kNavModeRoute, FlightPhase::Departure, 1, false},
        {kNavModeArrival, FlightPhase::Arrival, 1, true},      {kNavModeArrival, FlightPhase::Departure, 1, false},
        {kNavModeDeparture, FlightPhase::Landing, 1, false},
    };
    open();
    for (const Case& c : cases) {
        pilotObj.flightPhase = c.phase;
        pilotObj.onGround = c.onGround;
        navDisplayMode = c.tab;
        navDisplayZoom = 1.0f;
        navDisplayPanLat = navDisplayPanLon = 0.0f;
        navDisplayModeSaved[c.tab] = true;
        xpsim::runFrame();
        EXPECT_EQ(yellowOnMap() > 50, c.shown)
            << "tab " << c.tab << " phase " << static_cast<int>(c.phase) << " on ground " << c.onGround;
    }
}

}  // namespace

}  // namespace file_NavDisplayTest
