// The developer's traffic taxi map under the simulated host, opened by its toggle: the
// window's size and place on screens large and small, hide and show at the remembered
// place; the state panel's rows and words for the crossings of a Seattle-Tacoma taxi from
// gate A1 to 16R, with and without live traffic (TCAS targets on the ground and in the
// air), as reviewed golden text and images; the wheel's zoom about the point under the
// mouse, the double click and the drag pan; the aircraft's own target in each crossing
// state; the traffic's predicted paths, and the straight line where a path runs 8 nm or
// more; the dashes' phase along a path and the distance labels.
#include <cmath>
#include <string>
#include <vector>

#include "AptDatFixtures.h"
#include "RealTaxiAirports.h"
#include "WindowGoldens.h"
#include "autofly/CrossingDebug.h"
#include "base/CheckedNumbers.h"
#include "base/FixedText.h"
#include "taxi/DepartureTaxi.h"
#include "taxi/TaxiRoute.h"
#include "traffic/LiveTraffic.h"

#include "XPLMDisplay.h"

namespace file_CrossingDebugTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

void setValues(const char* name, const std::vector<double>& values) {
    std::string error;
    ASSERT_TRUE(xpsim::setDatarefValues(name, values, &error)) << error;
}

// One TCAS target as the simulator publishes it.
struct Tcas {
    int slot;
    std::string id;
    double lat, lon;
    double eleM;  // the terrain is flat at 120 m: at it the target is on the ground
    double psi;
    double speedMs;
};

void publish(const std::vector<Tcas>& targets) {
    std::vector<double> ids(64, 0), bytes(512, 0), lat(64, 0), lon(64, 0), ele(64, 0), psi(64, 0), vs(64, 0), v(64, 0);
    for (const Tcas& t : targets) {
        const auto k = static_cast<std::size_t>(t.slot);
        ids[k] = 0xA00000 + t.slot;
        for (std::size_t i = 0; i < t.id.size() && i < 8; ++i) bytes[k * 8 + i] = static_cast<unsigned char>(t.id[i]);
        lat[k] = t.lat, lon[k] = t.lon, ele[k] = t.eleM, psi[k] = t.psi, v[k] = t.speedMs;
    }
    setValues("sim/cockpit2/tcas/targets/modeS_id", ids);
    setValues("sim/cockpit2/tcas/targets/flight_id", bytes);
    setValues("sim/cockpit2/tcas/targets/position/lat", lat);
    setValues("sim/cockpit2/tcas/targets/position/lon", lon);
    setValues("sim/cockpit2/tcas/targets/position/ele", ele);
    setValues("sim/cockpit2/tcas/targets/position/psi", psi);
    setValues("sim/cockpit2/tcas/targets/position/vertical_speed", vs);
    setValues("sim/cockpit2/tcas/targets/position/V_msc", v);
}

class CrossingDebugTest : public AptDatTestBase {
protected:
    void SetUp() override {
        AptDatTestBase::SetUp();
        CrossingDebug_ResetForTests();
    }
    void TearDown() override {
        CrossingDebug_ResetForTests();
        AptDatTestBase::TearDown();
    }

    static xpsim::WindowInfo mapWindow() {
        for (const xpsim::WindowInfo& w : xpsim::listWindows())
            if (w.title == "Traffic Taxi Map") return w;
        return {};
    }
    void open() {
        CrossingDebug_Toggle();
        xpsim::runFrame();
        ASSERT_TRUE(CrossingDebug_IsVisible());
    }
    static std::string drawnInWindow() { return testsupport::drawnInWindow(mapWindow().id); }

    const Parser::runway& end(const char* name) {
        for (const auto& r : pilotObj.departureAirport.runways)
            if (std::string(r.name) == name) return r;
        ADD_FAILURE() << name;
        return pilotObj.departureAirport.runways.front();
    }
    // The Seattle-Tacoma taxi from gate A1 to 16R with its guide and its two crossings
    // (16L, then 16C); the aircraft at the gate.
    void seattleTaxi() {
        ASSERT_EQ(read(pilotObj.departureAirport, aptfixture::samplePath(), "KSEA"), 1);
        realtaxi::departOn(end("16R"), &pilotObj);
        for (const auto& p : pilotObj.departureAirport.parkings)
            if (p.name == "A1") pilotObj.lat = p.lat, pilotObj.lon = p.lon, pilotObj.heading = p.heading;
        TracciaTaxiPath(&pilotObj);
        TracciaTaxiGuide(&pilotObj);
        DetectRunwayCrossings(&pilotObj);
        ASSERT_EQ(pilotObj.runwayCrossings.size(), 2u);
        ASSERT_EQ(pilotObj.runwayCrossings[0].name, "16L");
        ASSERT_EQ(pilotObj.runwayCrossings[1].name, "16C");
    }
    // The aircraft on the guide, `nm` before the point nearest to (lat, lon).
    void onGuideBefore(double lat, double lon, int pointsBack) {
        std::size_t best = 0;
        double bestD = 1e9;
        for (std::size_t i = 0; i < taxiGuide.size(); ++i) {
            const double d = std::hypot(taxiGuide[i].lat - lat, taxiGuide[i].lon - lon);
            if (d < bestD) bestD = d, best = i;
        }
        const std::size_t at = best >= static_cast<std::size_t>(pointsBack) ? best - pointsBack : 0;
        pilotObj.lat = taxiGuide[at].lat;
        pilotObj.lon = taxiGuide[at].lon;
        xpsim::placeAircraft(pilotObj.lat, pilotObj.lon, 160.0, 120.0, true);
    }
};

// ---- the window -------------------------------------------------------------------------

// Size and place from the UI bounds: 92 % by 88 % of the screen within 1400..2600 by
// 900..1600, shrunk to fit a small screen down to 900 x 650, centred or at the remembered
// place, kept 10 px inside the sides and bottom and 40 px below the top.
TEST_F(CrossingDebugTest, WindowSizeAndPlaceFollowTheScreen) {
    struct Case {
        const char* what;
        int l, t, r, b;
        bool remembered;
        int rl, rt;
        int left, top, right, bottom;
    };
    const Case cases[] = {
        {"1920 x 1080 centred", 0, 1080, 1920, 0, false, 0, 0, 77, 1015, 1843, 65},
        {"a 4K screen", 0, 2160, 3840, 0, false, 0, 0, 620, 1880, 3220, 280},
        {"1280 x 720 shrinks to fit", 0, 720, 1280, 0, false, 0, 0, 10, 680, 1270, 10},
        {"800 x 600 keeps the least size", 0, 600, 800, 0, false, 0, 0, 10, 660, 910, 10},
        {"remembered past the right and top", 0, 1080, 1920, 0, true, 900, 1200, 144, 1040, 1910, 90},
        {"remembered past the left and bottom", 0, 1080, 1920, 0, true, -300, 500, 10, 960, 1776, 10},
        {"a second monitor's bounds", 1920, 1200, 3840, 0, false, 0, 0, 1997, 1128, 3763, 72},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int left = 0, top = 0, right = 0, bottom = 0;
        CrossingDebug_PlaceWindow(c.l, c.t, c.r, c.b, c.remembered, c.rl, c.rt, &left, &top, &right, &bottom);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(top, c.top);
        EXPECT_EQ(right, c.right);
        EXPECT_EQ(bottom, c.bottom);
    }
}

// The toggle shows the window titled "Traffic Taxi Map" with nothing to show yet; the next
// toggle hides it and remembers where the user moved it; destroying it keeps that place for
// the window the next toggle makes.
TEST_F(CrossingDebugTest, ToggleShowsHidesAndReopensWhereTheUserLeftIt) {
    pilotObj.currentCrossingIndex = -1;
    open();
    xpsim::WindowInfo w = mapWindow();
    EXPECT_TRUE(w.visible);
    EXPECT_EQ(w.left, 77);
    EXPECT_EQ(w.top, 1015);
    EXPECT_EQ(w.layer, xplm_WindowLayerFloatingWindows);
    EXPECT_EQ(w.decoration, xplm_WindowDecorationRoundRectangle);
    EXPECT_NE(drawn("currentCrossingIndex: -1"), nullptr);
    EXPECT_NE(drawn("No pending crossings"), nullptr);
    EXPECT_NE(drawn("No data"), nullptr) << "no crossing, guide, airport or traffic";

    XPLMSetWindowGeometry(static_cast<XPLMWindowID>(w.id), 40, 1000, 1806, 50);
    CrossingDebug_Toggle();
    xpsim::runFrame();
    EXPECT_FALSE(CrossingDebug_IsVisible());
    EXPECT_FALSE(mapWindow().visible);
    EXPECT_EQ(drawn("No pending crossings"), nullptr);

    CrossingDebug_Toggle();
    xpsim::runFrame();
    EXPECT_TRUE(mapWindow().visible);
    EXPECT_EQ(mapWindow().left, 40);

    CrossingDebug_Destroy();
    EXPECT_EQ(mapWindow().title, "") << "released";
    CrossingDebug_Toggle();
    xpsim::runFrame();
    w = mapWindow();
    EXPECT_EQ(w.left, 40);
    EXPECT_EQ(w.top, 1000);
    EXPECT_EQ(w.right - w.left, 1766) << "a newly computed size";
}

// A guide without an aircraft position says so; the panel still lists the crossings.
TEST_F(CrossingDebugTest, NoAircraftPositionIsSaidInTheMap) {
    pilot::runwayCrossing c;
    c.name = "16L";
    pilotObj.runwayCrossings = {c};
    pilotObj.currentCrossingIndex = 0;
    open();
    EXPECT_NE(drawn("No AC pos"), nullptr);
    EXPECT_NE(drawn("[0] 16L  ACTIVE <<< CUR"), nullptr);
    EXPECT_EQ(drawn("No data"), nullptr);
}

// ---- the panel's words ------------------------------------------------------------------

// The effective crossing is the first uncleared one from the current index on; with every
// one cleared, or the index outside the list, it is the index itself.
TEST_F(CrossingDebugTest, EffectiveIndexSkipsClearedCrossings) {
    struct Case {
        std::vector<bool> cleared;
        int current;
        int effective;
    };
    const Case cases[] = {
        {{false, false, false}, 0, 0}, {{true, false, false}, 0, 1}, {{true, true, false}, 0, 2},
        {{true, true, true}, 0, 0},    {{true, true, true}, 1, 1},   {{false, true, false}, 1, 2},
        {{false, false}, -1, -1},      {{false, false}, 2, 2},       {{}, 0, 0},
    };
    for (const Case& k : cases) {
        pilot p;
        for (bool cleared : k.cleared) {
            pilot::runwayCrossing c;
            c.crossingCleared = cleared;
            p.runwayCrossings.push_back(c);
        }
        p.currentCrossingIndex = k.current;
        EXPECT_EQ(CrossingDebug_EffectiveIndex(p), k.effective) << k.current;
    }
}

// DONE needs all four steps, entering the runway among them; a cleared crossing not yet
// vacated is CROSSING; otherwise the effective row is ACTIVE and the rest PENDING.
TEST_F(CrossingDebugTest, StatusWordsFollowTheCrossingsFlags) {
    struct Case {
        bool cleared, entered, vacated, reported;
        int index, effective;
        const char* word;
        float red, green, blue;
    };
    const Case cases[] = {
        {true, true, true, true, 0, 1, "DONE", 0.25f, 0.25f, 0.25f},
        {true, false, true, true, 1, 1, "ACTIVE", 1.0f, 0.9f, 0.2f},  // never entered: not done
        {true, false, true, true, 0, 1, "PENDING", 1.0f, 1.0f, 1.0f},
        {true, true, false, false, 0, 0, "CROSSING", 0.3f, 1.0f, 0.3f},
        {true, false, false, false, 2, 0, "CROSSING", 0.3f, 1.0f, 0.3f},
        {false, false, false, false, 0, 0, "ACTIVE", 1.0f, 0.9f, 0.2f},
        {false, false, false, false, 1, 0, "PENDING", 1.0f, 1.0f, 1.0f},
        {true, true, true, false, 0, 0, "ACTIVE", 1.0f, 0.9f, 0.2f},  // vacated, not yet reported
    };
    for (const Case& k : cases) {
        pilot::runwayCrossing c;
        c.crossingCleared = k.cleared, c.enteredRunway = k.entered, c.runwayVacated = k.vacated;
        c.vacatedReported = k.reported;
        devmap::Rgba colour;
        EXPECT_STREQ(CrossingDebug_StatusWord(c, k.index, k.effective, &colour), k.word);
        EXPECT_FLOAT_EQ(colour.r, k.red);
        EXPECT_FLOAT_EQ(colour.g, k.green);
        EXPECT_FLOAT_EQ(colour.b, k.blue);
    }
}

// ---- Seattle-Tacoma, A1 to 16R ------------------------------------------------------------

// 16L cleared and entered, the aircraft on it: the panel (rows, flags, distances), the map
// (runways, bars, intersections, the way to the centre line's vacate point) as reviewed.
TEST_F(CrossingDebugTest, SeattleTaxiWithOneCrossingClearedMatchesTheGoldens) {
    seattleTaxi();
    pilot::runwayCrossing& first = pilotObj.runwayCrossings[0];
    first.approachConf = first.holdShortReached = first.dialogShown = true;
    first.crossingCleared = first.enteredRunway = true;
    first.entrySign = 1;
    pilotObj.currentCrossingIndex = 0;
    onGuideBefore(first.isectLat, first.isectLon, 2);
    pilotObj.speed = 10.0f;
    open();
    EXPECT_NE(drawn("[0] 16L  CROSSING <<< CUR"), nullptr);
    EXPECT_NE(drawn("[1] 16C  ACTIVE"), nullptr);
    EXPECT_NE(drawn("effectiveIdx: 1"), nullptr);
    EXPECT_NE(drawn("AC (19kt)"), nullptr) << "10 m/s in knots";
    EXPECT_NE(drawn("LIMIT"), nullptr) << "at the 16C bar";
    CDBG_Target own;
    ASSERT_TRUE(CrossingDebug_OwnTarget(&own));
    EXPECT_STREQ(own.kind, "VAC CL");
    testsupport::expectGoldenText("traffic_taxi_map_ksea", drawnInWindow());
    testsupport::expectGoldenScreenshot("traffic_taxi_map_ksea");
}

// Three aircraft on the ground and two in the air in the host's TCAS arrays: the ground
// ones shown with their nearest hold-short point and a predicted path (searched two a
// frame), the airborne one within 8 nm shown and the one beyond not.
TEST_F(CrossingDebugTest, SeattleTrafficFromTheTcasArraysMatchesTheGoldens) {
    gEnableTrafficProviderSupport = true;
    xpsim::setTerrainFlat(120.0);
    seattleTaxi();
    pilot::runwayCrossing& first = pilotObj.runwayCrossings[0];
    first.crossingCleared = first.enteredRunway = true;
    pilotObj.currentCrossingIndex = 0;
    onGuideBefore(first.holdShortLat, first.holdShortLon, 3);
    const auto& parkings = pilotObj.departureAirport.parkings;
    const auto parking = [&](const char* name) {
        for (const auto& p : parkings)
            if (p.name == name) return p;
        ADD_FAILURE() << name;
        return parkings.front();
    };
    const auto a5 = parking("A5"), b3 = parking("B3"), n1 = parking("N1");
    publish({
        {1, "ASA101", a5.lat, a5.lon, 120.0, 90.0, 5.0},
        {2, "DAL22", b3.lat, b3.lon, 120.0, 180.0, 0.0},
        {3, "UAL3", n1.lat, n1.lon, 120.0, 270.0, 8.0},
        {4, "SWA44", pilotObj.lat + 0.05, pilotObj.lon, 900.0, 340.0, 80.0},   // 3 nm north
        {5, "AAL55", pilotObj.lat + 0.3, pilotObj.lon, 3000.0, 160.0, 120.0},  // 18 nm north
    });
    open();
    // Two route searches a frame: the third aircraft on the ground waits a frame for its path,
    // then the oldest path is searched again.
    EXPECT_EQ(CrossingDebug_LastRouteSearches(), 2);
    ASSERT_EQ(CrossingDebug_LastTrafficWays().size(), 3u);
    EXPECT_TRUE(CrossingDebug_LastTrafficWays()[0].predicted);
    EXPECT_TRUE(CrossingDebug_LastTrafficWays()[1].predicted);
    EXPECT_FALSE(CrossingDebug_LastTrafficWays()[2].predicted) << "a straight line until its turn";
    xpsim::runFrame();
    EXPECT_EQ(CrossingDebug_LastRouteSearches(), 2);
    EXPECT_NE(drawn("shown traffic: 4 / TCAS: 5"), nullptr);
    EXPECT_EQ(drawn("SWA44 AIR 156kt"), nullptr) << "3 nm north: counted, but off the map and the screen";
    EXPECT_EQ(drawn("AAL55 AIR 233kt"), nullptr) << "airborne beyond 8 nm";
    const std::vector<CDBG_TrafficWay>& ways = CrossingDebug_LastTrafficWays();
    ASSERT_EQ(ways.size(), 3u) << "one for each aircraft on the ground";
    for (const CDBG_TrafficWay& w : ways) {
        SCOPED_TRACE(w.callsign);
        EXPECT_STREQ(w.target.kind, "HS");
        EXPECT_TRUE(w.predicted) << "a path the route builder gave";
        EXPECT_GT(w.distanceNm, 0.0);
        EXPECT_LT(w.distanceNm, 8.0);
    }
    EXPECT_EQ(ways[1].label.find("s"), std::string::npos) << "standing still: no seconds";
    testsupport::expectGoldenText("traffic_taxi_map_ksea_traffic", drawnInWindow());
    testsupport::expectGoldenScreenshot("traffic_taxi_map_ksea_traffic");
}

// ---- the aircraft's own target -----------------------------------------------------------

// A small airport: runway 09/27 along 47N, hold-short points north of it; crossings of
// it in each state.
class OwnTargetTest : public CrossingDebugTest {
protected:
    void SetUp() override {
        CrossingDebugTest::SetUp();
        Parser& a = pilotObj.departureAirport;
        Parser::runway r09, r27;
        CopyText(r09.name, "09");
        r09.lat = 47.0f, r09.lon = -122.05f, r09.heading = 90.0f;
        CopyText(r27.name, "27");
        r27.lat = 47.0f, r27.lon = -122.0f, r27.heading = 270.0f;
        a.runways = {r09, r27};
        a.holdShortPoints = {{47.002, -122.03}, {47.002, -122.01}};
        pilotObj.lat = 47.003;
        pilotObj.lon = -122.029;
    }
    static pilot::runwayCrossing crossing(double barLon) {
        pilot::runwayCrossing c;
        c.name = "09";
        c.centerLat = 47.0f, c.centerLon = -122.05f, c.runwayHeading = 90.0f;
        c.holdShortLat = 47.002, c.holdShortLon = barLon;
        return c;
    }
};

TEST_F(OwnTargetTest, EachCrossingStateGivesItsTarget) {
    struct Case {
        const char* what;
        bool cleared, vacated, reported, secondBar;
        int current;
        const char* kind;
        double lat, lon;
        bool result;
    };
    const double hs1 = -122.03, hs2 = -122.01;
    const Case cases[] = {
        {"uncleared: hold at its bar", false, false, false, true, 0, "HOLD", 47.002, hs1, true},
        {"cleared: the centre line abeam", true, false, false, true, 0, "VAC CL", 47.0, -122.029, true},
        {"vacated: the next bar", true, true, false, true, 0, "NEXT HS", 47.002, hs2, true},
        {"vacated, no next bar: the departure runway", true, true, false, false, 0, "NEXT RWY", 47.0, -122.05, true},
        {"every crossing reported: nearest hold-short", true, true, true, false, 0, "HS", 47.002, hs1, true},
        {"index outside the list", false, false, false, true, -1, "HS", 47.002, hs1, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        pilot::runwayCrossing c = crossing(hs1);
        c.crossingCleared = k.cleared, c.runwayVacated = k.vacated, c.vacatedReported = k.reported;
        pilot::runwayCrossing next = crossing(k.secondBar ? hs2 : 0.0);
        if (!k.secondBar) next.holdShortLat = 0.0;
        next.vacatedReported = k.reported;
        pilotObj.runwayCrossings = {c, next};
        pilotObj.currentCrossingIndex = k.current;
        pilotObj.RunwayDeparture.lat = 47.0f;
        pilotObj.RunwayDeparture.lon = -122.05f;
        CDBG_Target t;
        EXPECT_EQ(CrossingDebug_OwnTarget(&t), k.result);
        EXPECT_STREQ(t.kind, k.kind);
        EXPECT_NEAR(t.lat, k.lat, 1e-5);
        EXPECT_NEAR(t.lon, k.lon, 1e-5);
    }
}

// Without crossings: the nearest hold-short point counts within 5 nm only; an airport
// without hold-short points gives its nearest runway end.
TEST_F(OwnTargetTest, WithoutCrossingsTheNearestPointCountsWithinFiveMiles) {
    pilotObj.runwayCrossings.clear();
    pilotObj.currentCrossingIndex = -1;
    CDBG_Target t;
    ASSERT_TRUE(CrossingDebug_OwnTarget(&t));
    EXPECT_STREQ(t.kind, "HS");
    EXPECT_STREQ(t.runway, "09") << "the runway end nearest the bar";

    pilotObj.lat = 47.002 + 5.1 / 60.0;  // 5.1 nm north of the bars
    pilotObj.lon = -122.03;
    EXPECT_FALSE(CrossingDebug_OwnTarget(&t));
    EXPECT_TRUE(t.found) << "filled in, but too far";

    pilotObj.departureAirport.holdShortPoints.clear();
    pilotObj.lat = 47.001, pilotObj.lon = -122.001;
    ASSERT_TRUE(CrossingDebug_OwnTarget(&t));
    EXPECT_STREQ(t.kind, "RWY");
    EXPECT_STREQ(t.runway, "27");
}

// ---- input ------------------------------------------------------------------------------

class CrossingDebugInputTest : public CrossingDebugTest {
protected:
    void SetUp() override {
        CrossingDebugTest::SetUp();
        seattleTaxi();
        pilotObj.currentCrossingIndex = 0;
        open();
        const xpsim::WindowInfo w = mapWindow();
        x_ = (w.left + 342 + w.right - 12) / 2 + 100;
        y_ = (w.bottom + w.top) / 2 - 80;
        xpsim::moveMouse(x_, y_);
    }
    int x_ = 0, y_ = 0;
};

// One notch up multiplies the zoom by 1.15, one down by 0.87, whatever the count; the
// zoom stays within 0.75..80; the map point under the mouse stays under it; outside the
// map the wheel does nothing.
TEST_F(CrossingDebugInputTest, WheelZoomsByNotchesWithinLimitsAboutThePointer) {
    struct Case {
        double from;
        int clicks;
        double to;
    };
    const Case cases[] = {
        {1.0, 1, 1.15},  {1.0, 5, 1.15},  {1.0, -1, 0.87},  {1.0, -4, 0.87}, {0.8, -1, 0.75},
        {75.0, 1, 80.0}, {80.0, 1, 80.0}, {0.75, -1, 0.75}, {2.0, 0, 2.0},
    };
    for (const Case& c : cases) {
        CrossingDebug_SetView(c.from, 0.0, 0.0);
        xpsim::runFrame();
        xpsim::wheel(x_, y_, 0, c.clicks);
        EXPECT_NEAR(CrossingDebug_Zoom(), c.to, 1e-12) << c.from << " by " << c.clicks;
    }

    CrossingDebug_SetView(1.0, 0.0, 0.0);
    xpsim::runFrame();
    int gx = 0, gy = 0;
    ASSERT_TRUE(CrossingDebug_Project(pilotObj.lat, pilotObj.lon, &gx, &gy));
    // The map point under the mouse, from two projections either side of it.
    const double lat = pilotObj.lat, lon = pilotObj.lon;
    int ax = 0, ay = 0, bx = 0, by = 0;
    CrossingDebug_Project(lat + 0.01, lon + 0.01, &bx, &by);
    CrossingDebug_Project(lat, lon, &ax, &ay);
    const double pointerLat = lat + 0.01 * (y_ - ay) / (by - ay);
    const double pointerLon = lon + 0.01 * (x_ - ax) / (bx - ax);
    for (int clicks : {1, 1, 1, -1, 1, 1}) {
        ASSERT_TRUE(xpsim::wheel(x_, y_, 0, clicks));
        xpsim::runFrame();
        int px = 0, py = 0;
        CrossingDebug_Project(pointerLat, pointerLon, &px, &py);
        EXPECT_NEAR(px, x_, 2);
        EXPECT_NEAR(py, y_, 2);
    }

    const double before = CrossingDebug_Zoom();
    const xpsim::WindowInfo w = mapWindow();
    xpsim::moveMouse(w.left + 100, w.top - 200);  // over the panel
    ASSERT_TRUE(xpsim::wheel(w.left + 100, w.top - 200, 0, 1)) << "consumed";
    EXPECT_EQ(CrossingDebug_Zoom(), before);
}

// At the highest zoom a point far away projects far beyond int's range: it is held at the
// farthest screen coordinate on its own side (so a line towards it points the right way),
// and a point that is no number lands in the far corner, never in the middle of the map.
TEST_F(CrossingDebugInputTest, AFarPointAtTheHighestZoomProjectsToItsOwnSide) {
    CrossingDebug_SetView(80.0, 0.0, 0.0);
    xpsim::runFrame();
    const double lat = pilotObj.lat, lon = pilotObj.lon;
    const struct {
        double dLat, dLon;
        int x, y;  // 0: between the limits
    } cases[] = {
        {0.0, 150.0, kFarthestScreenCoordinate, 0},
        {0.0, -150.0, -kFarthestScreenCoordinate, 0},
        {80.0, 0.0, 0, kFarthestScreenCoordinate},
        {-80.0, 0.0, 0, -kFarthestScreenCoordinate},
        {0.0, 1e9, kFarthestScreenCoordinate, 0},  // a hostile coordinate: far past int's range
        {-1e9, 0.0, 0, -kFarthestScreenCoordinate},
        {std::nan(""), std::nan(""), -kFarthestScreenCoordinate, -kFarthestScreenCoordinate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.dLat) + " " + std::to_string(c.dLon));
        int x = 0, y = 0;
        ASSERT_TRUE(CrossingDebug_Project(lat + c.dLat, lon + c.dLon, &x, &y));
        if (c.x != 0) {
            EXPECT_EQ(x, c.x);
        }
        if (c.y != 0) {
            EXPECT_EQ(y, c.y);
        }
    }
}

// A second press within 0.35 s and 7 px either way resets zoom and pan and starts no
// drag; later, farther or outside the map it is a press of its own.
TEST_F(CrossingDebugInputTest, DoubleClickResetsTheViewWithinItsTolerances) {
    struct Case {
        int frames;  // between the presses, at 30 frames a second
        int dx, dy;
        bool resets;
    };
    const Case cases[] = {
        {3, 0, 0, true}, {10, 7, -7, true}, {11, 0, 0, false}, {3, 8, 0, false}, {3, 0, -8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frames) + " frames, " + std::to_string(c.dx) + "," + std::to_string(c.dy));
        CrossingDebug_SetView(3.0, 0.001, 0.001);
        xpsim::runFrames(12);  // any earlier press long past
        ASSERT_TRUE(xpsim::click(x_, y_));
        xpsim::runFrames(c.frames);
        ASSERT_TRUE(xpsim::mouseDown(x_ + c.dx, y_ + c.dy));
        xpsim::mouseDrag(x_ + c.dx + 20, y_ + c.dy);
        xpsim::mouseUp(x_ + c.dx + 20, y_ + c.dy);
        if (c.resets) {
            EXPECT_EQ(CrossingDebug_Zoom(), 1.0);
            EXPECT_EQ(CrossingDebug_PanLat(), 0.0);
            EXPECT_EQ(CrossingDebug_PanLon(), 0.0) << "no drag after the double click";
        } else {
            EXPECT_EQ(CrossingDebug_Zoom(), 3.0);
            EXPECT_NE(CrossingDebug_PanLon(), 0.001) << "the second press starts a drag";
        }
    }
}

// A drag pans the map with the mouse; a pan beyond half a degree is put back to the centre
// on the next frame.
TEST_F(CrossingDebugInputTest, DragPansWithTheMouseAndAFarPanIsReset) {
    CrossingDebug_SetView(1.0, 0.0, 0.0);
    xpsim::runFrame();
    int ax = 0, ay = 0;
    ASSERT_TRUE(CrossingDebug_Project(pilotObj.lat, pilotObj.lon, &ax, &ay));
    ASSERT_TRUE(xpsim::mouseDown(x_, y_));
    xpsim::mouseDrag(x_ + 60, y_ - 40);
    xpsim::mouseUp(x_ + 60, y_ - 40);
    xpsim::runFrame();
    int bx = 0, by = 0;
    CrossingDebug_Project(pilotObj.lat, pilotObj.lon, &bx, &by);
    EXPECT_NEAR(bx - ax, 60, 1);
    EXPECT_NEAR(by - ay, -40, 1);

    for (const auto& pan : {std::pair<double, double>{0.51, 0.0}, {0.0, -0.6}}) {
        CrossingDebug_SetView(1.0, pan.first, pan.second);
        xpsim::runFrame();
        EXPECT_EQ(CrossingDebug_PanLat(), 0.0);
        EXPECT_EQ(CrossingDebug_PanLon(), 0.0);
    }
    CrossingDebug_SetView(1.0, 0.5, -0.5);
    xpsim::runFrame();
    EXPECT_EQ(CrossingDebug_PanLat(), 0.5) << "half a degree itself is kept";
}

// ---- paths and labels --------------------------------------------------------------------

// One dash phase runs along the whole path: 8 px on, 8 off, carried from one segment into
// the next; a segment under a pixel neither draws nor moves the phase.
TEST_F(CrossingDebugTest, DashPhaseRunsAlongThePath) {
    const std::vector<CDBG_ScreenPoint> path = {{0, 0}, {5, 0}, {5, 10}, {5, 10}, {25, 10}};
    const std::vector<float> want = {0, 0, 5, 0, 5, 0, 5, 3, 6, 10, 14, 10, 22, 10, 25, 10};
    EXPECT_EQ(CrossingDebug_DashPieces(path), want);
    const std::vector<float> straight = {0, 0, 8, 0, 16, 0, 20, 0};
    EXPECT_EQ(CrossingDebug_DashPieces({{0, 0}, {20, 0}}), straight);
    EXPECT_TRUE(CrossingDebug_DashPieces({{3, 3}}).empty());
}

// The heading arrow points along the true heading, north up and clockwise: its tip 14 px
// out, the other corners 9.8 px out 2.4 radians either side.
TEST_F(CrossingDebugTest, HeadingArrowPointsAlongTheTrueHeading) {
    struct Case {
        float heading;
        float tipX, tipY;
    };
    const Case cases[] = {
        {0.0f, 100.0f, 214.0f}, {90.0f, 114.0f, 200.0f}, {180.0f, 100.0f, 186.0f}, {270.0f, 86.0f, 200.0f}};
    for (const Case& c : cases) {
        float corners[6];
        devmap::HeadingArrowCorners(100.0f, 200.0f, 14.0f, c.heading, corners);
        EXPECT_NEAR(corners[0], c.tipX, 1e-4) << c.heading;
        EXPECT_NEAR(corners[1], c.tipY, 1e-4) << c.heading;
        for (int k = 2; k < 6; k += 2) EXPECT_NEAR(std::hypot(corners[k] - 100.0f, corners[k + 1] - 200.0f), 9.8, 1e-4);
        // The back corners lie behind the centre, mirrored about the heading.
        const double a = c.heading * M_PI / 180.0;
        const double along1 = (corners[2] - 100.0) * std::sin(a) + (corners[3] - 200.0) * std::cos(a);
        const double along2 = (corners[4] - 100.0) * std::sin(a) + (corners[5] - 200.0) * std::cos(a);
        EXPECT_NEAR(along1, 9.8 * std::cos(2.4), 1e-4);
        EXPECT_NEAR(along2, along1, 1e-4);
    }
}

TEST_F(CrossingDebugTest, DistanceLabelsGiveSecondsAboveOneKnot) {
    struct Case {
        const char* label;
        double nm, kt;
        const char* text;
    };
    const Case cases[] = {
        {"HS", 0.5, 30.0, "HS 0.5000 nm 60s"},           {"HS", 0.5, 1.0, "HS 0.5000 nm"},
        {"RWY", 0.12346, 0.0, "RWY 0.1235 nm"},          {"HOLD", 0.01, 1.01, "HOLD 0.0100 nm 36s"},
        {"VAC CL", 0.0104, 15.0, "VAC CL 0.0104 nm 2s"},
    };
    for (const Case& c : cases) EXPECT_EQ(CrossingDebug_DashLabel(c.label, c.nm, c.kt), c.text);
    const std::string longLabel(100, 'X');
    EXPECT_EQ(CrossingDebug_DashLabel(longLabel.c_str(), 1.0, 10.0).size(), 79u);
}

// Runway ends in pairs; an odd last end is drawn 0.018 degrees along its heading.
TEST_F(CrossingDebugTest, AnOddRunwayEndIsDrawnAsAStub) {
    Parser a;
    const auto add = [&](const char* name, float lat, float lon, float heading) {
        Parser::runway r;
        CopyText(r.name, name);
        r.lat = lat, r.lon = lon, r.heading = heading;
        a.runways.push_back(r);
    };
    add("09", 47.0f, -122.05f, 90.0f);
    add("27", 47.0f, -122.0f, 270.0f);
    const double f = std::cos(47.0 * M_PI / 180.0);
    ASSERT_EQ(CrossingDebug_RunwayLines(a, f).size(), 4u);
    add("04", 47.02f, -122.03f, 45.0f);
    const std::vector<double> lines = CrossingDebug_RunwayLines(a, f);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_DOUBLE_EQ(lines[2], static_cast<double>(47.0f)) << "09/27: both real ends";
    EXPECT_DOUBLE_EQ(lines[3], static_cast<double>(-122.0f));
    EXPECT_DOUBLE_EQ(lines[4], static_cast<double>(47.02f));
    const double s45 = std::sin(45.0 * M_PI / 180.0);
    EXPECT_NEAR(lines[6], static_cast<double>(47.02f) + 0.018 * s45, 1e-9);
    EXPECT_NEAR(lines[7], static_cast<double>(-122.03f) + 0.018 * s45 / f, 1e-9);
}

// A traffic aircraft whose only taxi route to its nearest hold-short point loops some 10 nm
// gets a straight dashed line with the straight distance; with a short cut in the network
// the predicted path is drawn along it.
TEST_F(CrossingDebugTest, APredictedPathOfEightMilesOrMoreIsDrawnStraight) {
    gEnableTrafficProviderSupport = true;
    xpsim::setTerrainFlat(120.0);
    Parser& a = pilotObj.departureAirport;
    int group = 0;  // each taxiway a group of its own: the network follows a group's nodes in turn
    const auto node = [&](double lat, double lon) {
        Parser::linePoint p;
        p.index = static_cast<int>(a.puntiTaxi.size());
        p.group = group;
        p.name = "A";
        p.lat = lat, p.lon = lon;
        a.puntiTaxi.push_back(p);
        return p.index;
    };
    const auto link = [&](int i, int j) {
        a.puntiTaxi[static_cast<std::size_t>(i)].neighbours.push_back(j);
        a.puntiTaxi[static_cast<std::size_t>(j)].neighbours.push_back(i);
    };
    // A taxiway of 60 nodes north from 47N 122W where the aircraft stands facing north, one
    // of 30 nodes 1 nm east with the hold-short point, joined only by a loop 4.5 nm north.
    const auto chain = [&](double lon, int count) {
        ++group;
        const int first = node(47.0, lon);
        for (int i = 1; i < count; ++i) link(node(47.0 + i * 0.00005, lon), first + i - 1);
        return first + count - 1;
    };
    const int westTop = chain(-122.0, 60), eastTop = chain(-121.975, 30);
    ++group;
    const int north1 = node(47.075, -122.0);
    ++group;
    const int north2 = node(47.075, -121.975);
    link(westTop, north1);
    link(north1, north2);
    link(north2, eastTop);
    a.holdShortPoints = {{47.0 + 15 * 0.00005, -121.9752}};
    const double lat = 47.0, lon = -122.0;
    pilotObj.lat = 47.0, pilotObj.lon = -122.001;
    xpsim::placeAircraft(pilotObj.lat, pilotObj.lon, 0.0, 120.0, true);
    publish({{1, "LOOP1", lat, lon, 120.0, 0.0, 4.0}});
    open();
    ASSERT_EQ(CrossingDebug_LastTrafficWays().size(), 1u);
    CDBG_TrafficWay way = CrossingDebug_LastTrafficWays()[0];
    EXPECT_FALSE(way.predicted) << way.label;
    const double north = (a.holdShortPoints[0].lat - lat) * 60.0;
    const double eastNm = (a.holdShortPoints[0].lon - lon) * 60.0 * std::cos(lat * M_PI / 180.0);
    EXPECT_NEAR(way.distanceNm, std::hypot(north, eastNm), 1e-9) << "the straight distance";
    EXPECT_GE(CrossingDebug_LastRouteSearches(), 1) << "the route was searched";

    link(0, 60);  // a short cut between the two taxiways' south ends
    xpsim::runFrame();
    ASSERT_EQ(CrossingDebug_LastTrafficWays().size(), 1u);
    way = CrossingDebug_LastTrafficWays()[0];
    EXPECT_TRUE(way.predicted);
    EXPECT_GT(way.distanceNm, 1.0);
    EXPECT_LT(way.distanceNm, 1.5);
}

}  // namespace

}  // namespace file_CrossingDebugTest
