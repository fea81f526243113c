// The developer's taxi network visualizer under the simulated host, used through its
// toggle and its drawn buttons: its place on screen; the Bratislava network in the
// departure and the arrival view (one-way edges with their arrows, parkings, hold-short
// points, the route with START and END) as reviewed golden text and images; the runway
// buttons' recomputation of the flight's real route for every Seattle-Tacoma runway; the
// tuner's steps, limits, auto-repeat and Reset; the wheel's zoom; and what it shows
// without taxi data, an arrival it cannot read or a route it cannot find; an oversized
// arrival read off the frame.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "AptDatFixtures.h"
#include "HeldAirportReads.h"
#include "WindowGoldens.h"
#include "airport/AptDatIndex.h"
#include "airport/AptDatRead.h"
#include "airport/RunwaySelection.h"
#include "autofly/TaxiVizDebug.h"
#include "base/BackgroundJobs.h"
#include "base/FixedText.h"
#include "taxi/DepartureTaxi.h"
#include "taxi/TaxiRoute.h"
#include "taxi/TaxiSearch.h"

#include "XPLMDisplay.h"

namespace file_TaxiVizDebugTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

class TaxiVizDebugTest : public AptDatTestBase {
protected:
    void SetUp() override {
        AptDatTestBase::SetUp();
        TaxiVizDebug_ResetForTests();
        savedIcaoMap_ = IcaoMap;
        CROSSING_PENALTY = 38, RWY_EDGE_COST = 50, DETOUR_RATIO_THRESHOLD_X10 = 16;
    }
    void TearDown() override {
        TaxiVizDebug_ResetForTests();
        IcaoMap = savedIcaoMap_;
        CROSSING_PENALTY = 38, RWY_EDGE_COST = 50, DETOUR_RATIO_THRESHOLD_X10 = 16;
        AptDatTestBase::TearDown();
    }

    static xpsim::WindowInfo vizWindow() {
        for (const xpsim::WindowInfo& w : xpsim::listWindows())
            if (w.title == "Taxi Network Visualizer") return w;
        return {};
    }
    void open() {
        TaxiVizDebug_Toggle();
        xpsim::runFrame();
        ASSERT_TRUE(TaxiVizDebug_IsVisible());
    }
    // A click on a drawn label, then a frame.
    void clickOn(const std::string& label) {
        ASSERT_TRUE(click(label)) << label;
        xpsim::runFrame();
    }
    // The tuner's buttons by the sign or word drawn on them in their row (the signs are
    // drawn alike in every row): the row's first "-", its "+", its "Reset".
    enum Button { PenaltyDown, PenaltyUp, EdgeDown, EdgeUp, RatioDown, RatioUp, Reset };
    static void buttonPoint(Button b, int* x, int* y) {
        const xpsim::WindowInfo w = vizWindow();
        static const int rowBelowTop[] = {94, 94, 116, 116, 138, 138, 138};
        const char* const caption = b == Reset ? "Reset" : b % 2 == 0 ? "-" : "+";
        const int baseline = w.top - rowBelowTop[b] + 3;
        *x = *y = 0;
        for (const xpsim::DrawnText& t : xpsim::drawnText())
            if (t.window == w.id && t.y == baseline && t.text == caption) {
                *x = t.x + 2;
                *y = baseline + 6;
                return;
            }
        ADD_FAILURE() << "no \"" << caption << "\" drawn in the tuner's row";
    }
    static void press(Button b) {
        int x = 0, y = 0;
        buttonPoint(b, &x, &y);
        ASSERT_TRUE(xpsim::click(x, y));
        xpsim::runFrame();
    }

    static void expectGoldens(const std::string& name) {
        testsupport::expectGoldenText(name, testsupport::drawnInWindow(vizWindow().id));
        testsupport::expectGoldenScreenshot(name);
    }

    // Bratislava from the fixture as the departure airport, the aircraft at Stand 9.
    void bratislavaDeparture() {
        ASSERT_EQ(read(pilotObj.departureAirport, aptfixture::fixturePath("LZIB.dat"), "LZIB"), 1);
        pilotObj.depICAO = "LZIB";
        for (const auto& p : pilotObj.departureAirport.parkings)
            if (p.name == "Stand 9") pilotObj.lat = p.lat, pilotObj.lon = p.lon, pilotObj.heading = p.heading;
        ASSERT_NE(pilotObj.lat, 0.0);
    }
    // Seattle-Tacoma from the sample scenery as the departure airport, the aircraft at A1.
    void seattleDeparture() {
        ASSERT_EQ(read(pilotObj.departureAirport, aptfixture::samplePath(), "KSEA"), 1);
        pilotObj.depICAO = "KSEA";
        for (const auto& p : pilotObj.departureAirport.parkings)
            if (p.name == "A1") pilotObj.lat = p.lat, pilotObj.lon = p.lon, pilotObj.heading = p.heading;
    }

    std::map<std::string, VK::AptDatIndex::Entry> savedIcaoMap_;
};

// Made 1200 x 800 in the middle of the screen; the toggle hides it where the user left it
// and shows it there again with a fresh zoom and pan.
TEST_F(TaxiVizDebugTest, ToggleShowsCentredThenWhereTheUserLeftIt) {
    open();
    xpsim::WindowInfo w = vizWindow();
    EXPECT_EQ(w.left, 360);
    EXPECT_EQ(w.top, 940);
    EXPECT_EQ(w.right, 1560);
    EXPECT_EQ(w.bottom, 140);
    EXPECT_EQ(w.layer, xplm_WindowLayerFloatingWindows);
    EXPECT_NE(drawn("File a flight plan to enable debug taxi recalculation"), nullptr);
    EXPECT_NE(drawn("No taxi data"), nullptr);

    ASSERT_TRUE(xpsim::wheel(w.left + 600, w.top - 400, 0, 3));
    EXPECT_FLOAT_EQ(TaxiVizDebug_Zoom(), 1.45f);
    XPLMSetWindowGeometry(static_cast<XPLMWindowID>(w.id), 1500, 1075, 2700, 275);
    TaxiVizDebug_Toggle();
    xpsim::runFrame();
    EXPECT_FALSE(vizWindow().visible);
    TaxiVizDebug_Destroy();
    TaxiVizDebug_Toggle();
    xpsim::runFrame();
    w = vizWindow();
    EXPECT_EQ(w.left, 710) << "kept 10 px inside the right edge";
    EXPECT_EQ(w.top, 1040) << "and 40 px below the top";
    EXPECT_FLOAT_EQ(TaxiVizDebug_Zoom(), 1.0f);
}

// The wheel steps the zoom by 0.15 a click within 0.3..20.
TEST_F(TaxiVizDebugTest, WheelZoomsWithinItsLimits) {
    open();
    const xpsim::WindowInfo w = vizWindow();
    const int x = w.left + 600, y = w.top - 400;
    for (int i = 0; i < 4; ++i) xpsim::wheel(x, y, 0, -1);
    EXPECT_NEAR(TaxiVizDebug_Zoom(), 0.4f, 1e-6);
    xpsim::wheel(x, y, 0, -1);
    EXPECT_FLOAT_EQ(TaxiVizDebug_Zoom(), 0.3f);
    xpsim::wheel(x, y, 0, -3);
    EXPECT_FLOAT_EQ(TaxiVizDebug_Zoom(), 0.3f);
    xpsim::wheel(x, y, 0, 200);
    EXPECT_FLOAT_EQ(TaxiVizDebug_Zoom(), 20.0f);
}

// Bratislava's departure view: a click on "RWY 13" recomputes the route from Stand 9; the
// map draws its one-way edges with arrows, the parkings and hold-short points, the route
// with START and END.
TEST_F(TaxiVizDebugTest, BratislavaDepartureViewMatchesTheGoldens) {
    bratislavaDeparture();
    open();
    EXPECT_NE(drawn("Departure (LZIB)"), nullptr);
    EXPECT_NE(drawn("No departure taxi path"), nullptr);
    EXPECT_NE(drawn("click a runway button first, then tune +/- to recalc live"), nullptr);
    clickOn("RWY 13");
    EXPECT_EQ(TaxiVizDebug_LastRunway(), 0);
    EXPECT_EQ(TaxiVizDebug_ResultText().rfind("DEP 13: path=", 0), 0u) << TaxiVizDebug_ResultText();
    ASSERT_GE(taxiGuide.size(), 2u);
    EXPECT_NE(drawn("START"), nullptr);
    EXPECT_NE(drawn("END"), nullptr);
    EXPECT_NE(drawn(TaxiVizDebug_ResultText()), nullptr);
    EXPECT_NE(drawn("click +/- to retune \xE2\x80\x94 path auto-recalcs for last selected runway"), nullptr);
    const TaxiVizEdgeCounts edges = TaxiVizDebug_LastEdges();
    EXPECT_GT(edges.oneWay, 0);
    EXPECT_GT(edges.arrows, 0);
    EXPECT_GT(edges.twoWay, edges.oneWay);
    expectGoldens("taxi_visualizer_lzib_departure");
}

// An arrival airport larger than a frame's share of its file is read off the frame: the
// view turns to it on the frame the read lands, not in the click.
TEST_F(TaxiVizDebugTest, AnOversizedArrivalIsShownWhenItsReadLands) {
    seattleDeparture();
    pilotObj.arrICAO = "LZIB";
    IcaoMap["LZIB"] = {aptfixture::fixturePath("LZIB.dat"),
                       aptfixture::headerOffset(aptfixture::fixturePath("LZIB.dat"), "LZIB")};
    testsupport::HeldAirportReads reads(1024);
    open();
    clickOn("Arrival (LZIB)");
    EXPECT_EQ(TaxiVizDebug_ViewMode(), 0);
    EXPECT_TRUE(pilotObj.arrivalAirport.puntiTaxi.empty()) << "not read in the click";

    reads.let(true);
    ASSERT_TRUE(AptDat_WaitOffFrameReads(60000));
    BackgroundJobs_DrainAll();  // the frame the read lands
    EXPECT_FALSE(pilotObj.arrivalAirport.puntiTaxi.empty());
    EXPECT_EQ(TaxiVizDebug_ViewMode(), 1);
}

// The arrival view reads the arrival airport on demand; a runway button recomputes the
// route from the reciprocal end's threshold to the first gate, and puts the aircraft and
// the empty parking slot back.
TEST_F(TaxiVizDebugTest, BratislavaArrivalViewMatchesTheGoldens) {
    seattleDeparture();
    pilotObj.arrICAO = "LZIB";
    IcaoMap["LZIB"] = {aptfixture::fixturePath("LZIB.dat"),
                       aptfixture::headerOffset(aptfixture::fixturePath("LZIB.dat"), "LZIB")};
    developerDEBUG = true;
    open();
    EXPECT_NE(drawn("Dep:"), nullptr);
    clickOn("Arrival (LZIB)");
    EXPECT_EQ(TaxiVizDebug_ViewMode(), 1);
    EXPECT_TRUE(logHas("Vorlane:TaxiVizDebug: parsed arrival airport LZIB ("));
    ASSERT_NE(drawn("Arr:"), nullptr);
    const double lat = pilotObj.lat, lon = pilotObj.lon;
    clickOn("RWY 31");
    EXPECT_EQ(TaxiVizDebug_ResultText().rfind("ARR 31: path=", 0), 0u) << TaxiVizDebug_ResultText();
    EXPECT_TRUE(logHas("Vorlane:TaxiVizDebug: arrival using reciprocal rwy 13 (idx=0) as exit point"));
    EXPECT_TRUE(logHas("Vorlane:TaxiVizDebug: using fixed parking "));
    EXPECT_EQ(pilotObj.lat, lat);
    EXPECT_EQ(pilotObj.lon, lon);
    EXPECT_EQ(pilotObj.RunwayParking.lat, 0.0f) << "the slot filled for the route is emptied again";
    EXPECT_EQ(pilotObj.preferedArrRwyID, 2);
    ASSERT_GE(taxiGuide.size(), 2u);
    EXPECT_NE(drawn("START"), nullptr);
    expectGoldens("taxi_visualizer_lzib_arrival");
}

// Every Seattle-Tacoma runway button leaves in the flight what the departure route gives
// for that runway: the preferred runway, the runway slot, the route, the guide and the
// crossings.
TEST_F(TaxiVizDebugTest, RecalcForEachSeattleRunwayMatchesTheDepartureRoute) {
    seattleDeparture();
    const double lat = pilotObj.lat, lon = pilotObj.lon;
    const std::size_t ends = pilotObj.departureAirport.runways.size();
    ASSERT_GE(ends, 6u);
    for (std::size_t i = 0; i < ends; ++i) {
        const std::string name = pilotObj.departureAirport.runways[i].name;
        SCOPED_TRACE(name);
        // The route the departure builds for that runway, from a clean flight state.
        pilotObj.taxiPoints.clear();
        taxiGuide.clear();
        pilotObj.runwayCrossings.clear();
        pilotObj.preferedDepRwyID = static_cast<int>(i) + 1;
        SetMatchingRunway(&pilotObj, 1);
        TracciaTaxiPath(&pilotObj);
        if (pilotObj.taxiPoints.size() >= 2) {
            TracciaTaxiGuide(&pilotObj);
            DetectRunwayCrossings(&pilotObj);
        }
        const std::vector<pilot::linePoint> route = pilotObj.taxiPoints;
        const std::size_t guide = taxiGuide.size();
        std::vector<std::string> crossings;
        for (const auto& c : pilotObj.runwayCrossings) crossings.push_back(c.name);

        pilotObj.preferedDepRwyID = 0;
        CopyText(pilotObj.departureRunway, "    ");
        TaxiVizDebug_Recalc(static_cast<int>(i));
        EXPECT_EQ(pilotObj.preferedDepRwyID, static_cast<int>(i) + 1);
        EXPECT_EQ(std::string(pilotObj.departureRunway), name);
        EXPECT_EQ(std::string(pilotObj.RunwayDeparture.name), name);
        ASSERT_EQ(pilotObj.taxiPoints.size(), route.size());
        for (std::size_t k = 0; k < route.size(); ++k) EXPECT_EQ(pilotObj.taxiPoints[k].index, route[k].index) << k;
        EXPECT_EQ(taxiGuide.size(), guide);
        std::vector<std::string> got;
        for (const auto& c : pilotObj.runwayCrossings) got.push_back(c.name);
        EXPECT_EQ(got, crossings);
        char want[128];
        std::snprintf(want, sizeof want, "DEP %s: path=%d guide=%d cross=%d", name.c_str(),
                      static_cast<int>(route.size()), static_cast<int>(guide), static_cast<int>(crossings.size()));
        EXPECT_EQ(TaxiVizDebug_ResultText(), want);
        EXPECT_EQ(pilotObj.lat, lat);
        EXPECT_EQ(pilotObj.lon, lon);
    }
    const std::string before = TaxiVizDebug_ResultText();
    TaxiVizDebug_Recalc(static_cast<int>(ends));
    EXPECT_EQ(TaxiVizDebug_ResultText(), before) << "an index beyond the runways does nothing";
    EXPECT_EQ(TaxiVizDebug_LastRunway(), static_cast<int>(ends) - 1);
}

// Each tuner button steps its value by one up to its limit, logs the values and, once
// runway buttons are drawn, recomputes the last runway (entry 0 before any); Reset puts
// back 38, 50 and 1.6x.
TEST_F(TaxiVizDebugTest, TunerStepsWithinLimitsAndRecomputesOnceRunwaysAreDrawn) {
    developerDEBUG = true;
    open();  // no plan filed: no runway buttons
    press(PenaltyUp);
    EXPECT_EQ(CROSSING_PENALTY, 39);
    EXPECT_EQ(TaxiVizDebug_LastRunway(), -1) << "nothing to recompute";
    EXPECT_TRUE(
        logHas("Vorlane:TaxiViz tuner click CROSSING_PENALTY+ \xE2\x86\x92 CROSSING_PENALTY=39 RWY_EDGE_COST=50 "
               "DETOUR_RATIO=1.6x"));
    EXPECT_NE(drawn("click a runway button first, then tune +/- to recalc live"), nullptr);

    struct Case {
        Button button;
        int* value;
        int from, to;
    };
    const Case cases[] = {
        {PenaltyDown, &CROSSING_PENALTY, 38, 37},
        {PenaltyDown, &CROSSING_PENALTY, 0, 0},
        {PenaltyUp, &CROSSING_PENALTY, 499, 500},
        {PenaltyUp, &CROSSING_PENALTY, 500, 500},
        {EdgeDown, &RWY_EDGE_COST, 2, 1},
        {EdgeDown, &RWY_EDGE_COST, 1, 1},
        {EdgeUp, &RWY_EDGE_COST, 500, 500},
        {EdgeUp, &RWY_EDGE_COST, 50, 51},
        {RatioDown, &DETOUR_RATIO_THRESHOLD_X10, 10, 10},
        {RatioDown, &DETOUR_RATIO_THRESHOLD_X10, 16, 15},
        {RatioUp, &DETOUR_RATIO_THRESHOLD_X10, 100, 100},
        {RatioUp, &DETOUR_RATIO_THRESHOLD_X10, 99, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.button) + " from " + std::to_string(c.from));
        *c.value = c.from;
        press(c.button);
        EXPECT_EQ(*c.value, c.to);
    }
    press(Reset);
    EXPECT_EQ(CROSSING_PENALTY, 38);
    EXPECT_EQ(RWY_EDGE_COST, 50);
    EXPECT_EQ(DETOUR_RATIO_THRESHOLD_X10, 16);
    EXPECT_TRUE(
        logHas("Vorlane:TaxiViz tuner Reset \xE2\x86\x92 CROSSING_PENALTY=38 RWY_EDGE_COST=50 DETOUR_RATIO=1.6x"));

    bratislavaDeparture();
    xpsim::runFrame();  // the runway buttons drawn
    press(EdgeUp);
    EXPECT_EQ(TaxiVizDebug_LastRunway(), 0) << "entry 0 before any runway was chosen";
    EXPECT_EQ(TaxiVizDebug_ResultText().rfind("DEP 13:", 0), 0u);
    clickOn("RWY 22");
    press(PenaltyDown);
    EXPECT_EQ(TaxiVizDebug_LastRunway(), 3);
    EXPECT_TRUE(logHas("Vorlane:TaxiVizDebug: recalc for departure runway 22 (idx=3)"));
}

// A held button repeats only after 0.4 s, at most once a frame and 0.06 s apart; leaving
// the button or letting go stops it.
TEST_F(TaxiVizDebugTest, HeldButtonRepeatsAfterFourTenthsUntilLeftOrReleased) {
    open();
    int x = 0, y = 0;
    buttonPoint(PenaltyUp, &x, &y);
    ASSERT_TRUE(xpsim::mouseDown(x, y));
    EXPECT_EQ(CROSSING_PENALTY, 39);
    xpsim::runFrames(11);  // 0.37 s at 30 frames a second
    EXPECT_EQ(CROSSING_PENALTY, 39);
    xpsim::runFrames(10);  // a repeat every other frame from 0.4 s on
    const int repeated = CROSSING_PENALTY;
    EXPECT_EQ(repeated, 44);
    xpsim::mouseDrag(x, y + 30);  // off the button
    xpsim::runFrames(10);
    EXPECT_EQ(CROSSING_PENALTY, repeated);
    xpsim::mouseUp(x, y + 30);

    ASSERT_TRUE(xpsim::mouseDown(x, y));
    xpsim::runFrames(15);
    EXPECT_GT(CROSSING_PENALTY, repeated + 1);
    xpsim::mouseUp(x, y);
    const int released = CROSSING_PENALTY;
    xpsim::runFrames(10);
    EXPECT_EQ(CROSSING_PENALTY, released);
}

// One-way edges are drawn whichever end lists them, with an arrow when longer than 5 px; a
// two-way pair once; a neighbour index outside the network is skipped. A route that cannot
// be found reads so, and the result gives its counts.
TEST_F(TaxiVizDebugTest, EdgesAreDrawnOnceWithArrowsOnOneWayEdges) {
    Parser& a = pilotObj.departureAirport;
    const auto node = [&](double lat, double lon, std::vector<int> neighbours) {
        Parser::linePoint p;
        p.index = static_cast<int>(a.puntiTaxi.size());
        p.lat = lat, p.lon = lon;
        p.neighbours = std::move(neighbours);
        a.puntiTaxi.push_back(p);
    };
    node(47.000, -122.000, {1});             // 0 <-> 1
    node(47.002, -122.000, {0, 7});          // 7 is no node
    node(47.002, -122.003, {1});             // 2 -> 1, a one-way edge to a lower index
    node(47.000, -122.003, {});              // 3, reached from 0 only
    a.puntiTaxi[0].neighbours.push_back(3);  // 0 -> 3
    pilotObj.depICAO = "TEST";
    open();
    const TaxiVizEdgeCounts edges = TaxiVizDebug_LastEdges();
    EXPECT_EQ(edges.twoWay, 1);
    EXPECT_EQ(edges.oneWay, 2);
    EXPECT_EQ(edges.arrows, 2);
    EXPECT_NE(drawn("No departure taxi path"), nullptr);
    EXPECT_EQ(TaxiVizDebug_RunwayButtonCount(), 0) << "no runway ends";

    // A runway 30 nm away that no route reaches: the result still gives the counts.
    Parser::runway r09, r27;
    CopyText(r09.name, "09");
    r09.lat = 47.5f, r09.lon = -122.0f, r09.heading = 90.0f;
    CopyText(r27.name, "27");
    r27.lat = 47.5f, r27.lon = -121.98f, r27.heading = 270.0f;
    a.runways = {r09, r27};
    pilotObj.lat = 47.0, pilotObj.lon = -122.0;
    xpsim::runFrame();
    clickOn("RWY 09");
    EXPECT_EQ(TaxiVizDebug_ResultText(), "DEP 09: path=0 guide=0 cross=0");
    EXPECT_NE(drawn("DEP 09: path=0 guide=0 cross=0"), nullptr);
    EXPECT_NE(drawn("No departure taxi path"), nullptr);
}

// Without taxi nodes the map says so and both view buttons are disabled; an arrival the
// index does not know changes nothing; thirteen runway ends give twelve buttons.
TEST_F(TaxiVizDebugTest, WithoutTaxiDataOrAnUnknownArrivalNothingChanges) {
    pilotObj.depICAO = "LZIB";
    pilotObj.arrICAO = "ZZZZ";
    IcaoMap.erase("ZZZZ");
    open();
    EXPECT_NE(drawn("No taxi data"), nullptr);
    const xpsim::DrawnText* dep = drawn("Departure (LZIB)");
    ASSERT_NE(dep, nullptr);
    EXPECT_FLOAT_EQ(dep->rgb[0], 0.3f) << "dim: disabled";
    clickOn("Arrival (ZZZZ)");
    EXPECT_EQ(TaxiVizDebug_ViewMode(), 0);
    EXPECT_EQ(TaxiVizDebug_RunwayButtonCount(), 0);

    bratislavaDeparture();
    Parser::runway extra = pilotObj.departureAirport.runways.front();
    for (int i = 0; i < 9; ++i) {
        std::snprintf(extra.name, sizeof extra.name, "X%d", i);
        pilotObj.departureAirport.runways.push_back(extra);
    }
    xpsim::runFrame();
    EXPECT_EQ(TaxiVizDebug_RunwayButtonCount(), 12);
    EXPECT_NE(drawn("RWY X7"), nullptr);
    EXPECT_EQ(drawn("RWY X8"), nullptr);
}

// An arrival recomputation for the last end of an odd-sized list starts at its own threshold.
TEST_F(TaxiVizDebugTest, ArrivalForAnUnpairedLastEndStartsAtItsOwnThreshold) {
    developerDEBUG = true;
    ASSERT_EQ(read(pilotObj.arrivalAirport, aptfixture::fixturePath("LZIB.dat"), "LZIB"), 1);
    Parser::runway lone = pilotObj.arrivalAirport.runways[1];  // 31
    CopyText(lone.name, "31X");
    pilotObj.arrivalAirport.runways.push_back(lone);
    pilotObj.depICAO = "KSEA";
    pilotObj.arrICAO = "LZIB";
    open();
    clickOn("Arrival (LZIB)");
    ASSERT_EQ(TaxiVizDebug_ViewMode(), 1);
    TaxiVizDebug_Recalc(4);
    EXPECT_FALSE(logHas("reciprocal rwy"));
    EXPECT_EQ(TaxiVizDebug_ResultText().rfind("ARR ", 0), 0u);
}

}  // namespace

}  // namespace file_TaxiVizDebugTest
