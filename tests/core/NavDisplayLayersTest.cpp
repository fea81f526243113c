// The nav display's layers over the route, as drawn under the simulated host: the nearby
// airports of the navigation database (the flight's own left out, the budget and spacing by
// zoom, the nearest first, the margin), the runway-in-use arrows and their wind colours,
// the runway layouts and flow badges per tab with the scratch airport standing in, the own
// aircraft's labels and hover block, the label line, the text block's placement, the scale
// bar, and the status notices expiring and moving down under a countdown.
#include "FreshFlight.h"
#include "IdleWindowCallbacks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "XPLMDisplay.h"
#include "XPLMGraphics.h"
#include "XPLMProcessing.h"
#include "base/AirportModel.h"
#include "base/FixedText.h"
#include "base/Pilot.h"
#include "base/TickState.h"
#include "display/NavDisplay.h"
#include "display/NavDisplayMap.h"
#include "display/NavDisplayState.h"
#include "enroute/NavDisplayNotices.h"
#include "ui/Theme.h"
#include "windows/RunwayDialogs.h"

namespace file_NavDisplayLayersTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

struct AirportRow {
    std::string ident;
    double lat, lon;
};

pilot::flightPlanLoc entry(const std::string& name, float lat, float lon, int order) {
    pilot::flightPlanLoc e;
    e.name = name;
    e.lat = lat;
    e.lon = lon;
    e.order = order;
    return e;
}

bool colourIs(const xpsim::DrawnText& t, float r, float g, float b) {
    return std::fabs(t.rgb[0] - r) < 1e-3f && std::fabs(t.rgb[1] - g) < 1e-3f && std::fabs(t.rgb[2] - b) < 1e-3f;
}

Parser::runway rwyEnd(const char* name, float lat, float lon, float heading) {
    Parser::runway r;
    CopyText(r.name, sizeof r.name, name);
    r.lat = lat;
    r.lon = lon;
    r.heading = heading;
    return r;
}

// What a draw callback drew, one frame of a window of the test's own: the strings, in order.
std::function<void()> drawing;
void drawingCallback(XPLMWindowID, void*) { drawing(); }
std::vector<xpsim::DrawnText> drawnInFrame(std::function<void()> draw) {
    drawing = std::move(draw);
    XPLMCreateWindow_t params{};
    params.structSize = sizeof params;
    params.left = 0;
    params.top = 1080;
    params.right = 1920;
    params.bottom = 0;
    params.visible = 1;
    params.drawWindowFunc = drawingCallback;
    params.layer = xplm_WindowLayerFloatingWindows;
    testsupport::setIdleWindowCallbacks(params);
    XPLMWindowID window = XPLMCreateWindowEx(&params);
    xpsim::runFrame();
    XPLMDestroyWindow(window);
    std::vector<xpsim::DrawnText> out;
    for (const xpsim::DrawnText& t : xpsim::drawnText())
        if (t.window == window) out.push_back(t);
    return out;
}

class NavDisplayLayersTest : public FreshFlightTest {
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

    // A simulator whose navigation database holds these airports (and nothing else).
    void startWithAirports(const std::vector<AirportRow>& airports) {
        const std::string root = testsupport::makeTempDir("navairports");
        const std::string folder = root + "/Global Scenery/Global Airports/Earth nav data";
        ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
        std::ofstream out(folder + "/apt.dat");
        out << "I\n1000 Version - test airports\n\n";
        for (const AirportRow& a : airports) {
            char rows[256];
            std::snprintf(rows, sizeof rows, "1 100 0 0 %s Test %s\n1302 datum_lat %.6f\n1302 datum_lon %.6f\n",
                          a.ident.c_str(), a.ident.c_str(), a.lat, a.lon);
            out << rows;
        }
        out << "99\n";
        out.close();
        startHost(root);
        NavDisplay_ResetState();
    }

    static void open(int tab, float zoom) {
        NavDisplay_Show();
        ASSERT_NE(navDisplayWindow, nullptr);
        navDisplayMode = tab;
        navDisplayZoom = zoom;
        navDisplayPanLat = navDisplayPanLon = 0.0f;
        // A view the user chose: the map stays where it is put.
        for (bool& saved : navDisplayModeSaved) saved = true;
        xpsim::runFrame();
    }
    static NavDisplayMapView view() {
        int l = 0, t = 0, r = 0, b = 0;
        XPLMGetWindowGeometry(navDisplayWindow, &l, &t, &r, &b);
        NavDisplayMapView v = NavDisplay_MapFrame(l, t, r, b);
        float base = 0.0f;
        EXPECT_EQ(
            NavDisplay_FitView(pilotObj, navDisplayMode, navDisplayZoom, navDisplayPanLat, navDisplayPanLon, &v, &base),
            NavMapExtent::Placed);
        return v;
    }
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
    static int count(const std::string& s) {
        int n = 0;
        for (const xpsim::DrawnText& t : texts()) n += t.text == s;
        return n;
    }
    // The nearby-airport symbols drawn: the ident labels, each 7 right and 4 below its symbol.
    struct Symbol {
        std::string ident;
        int x, y;
    };
    static std::vector<Symbol> symbols() {
        std::vector<Symbol> out;
        for (const xpsim::DrawnText& t : texts())
            if (colourIs(t, 0.58f, 0.82f, 1.0f)) out.push_back({t.text, t.x - 7, t.y + 4});
        return out;
    }
};

// ---- nearby airports --------------------------------------------------------------------

TEST_F(NavDisplayLayersTest, TheFlightsOwnAirportsAreNeverNearbySymbols) {
    startWithAirports({{"KAAA", 40.0, -100.0}, {"KBBB", 40.2, -99.8}, {"KCCC", 39.8, -100.2}});
    pilotObj.FlightPlan = {entry("WEST", 39.6f, -100.4f, 2), entry("EAST", 40.4f, -99.6f, 2)};
    pilotObj.flightPhase = FlightPhase::Enroute;
    struct Case {
        const char* dep;
        const char* arr;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"kaaa", "KbBb", {"KCCC"}},
        {"KAAA", "", {"KBBB", "KCCC"}},
        {"", "", {"KAAA", "KBBB", "KCCC"}},
    };
    open(kNavModeRoute, 1.0f);
    for (const Case& c : cases) {
        pilotObj.depICAO = c.dep;
        pilotObj.arrICAO = c.arr;
        xpsim::runFrame();
        std::vector<std::string> shown;
        for (const Symbol& s : symbols()) shown.push_back(s.ident);
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, c.shown) << c.dep << " / " << c.arr;
    }

    // Panned so that KCCC lands 2 pixels inside the map's left edge it is left out; 4
    // pixels inside, it is drawn.
    pilotObj.depICAO = pilotObj.arrICAO = "";
    for (const int inside : {2, 4}) {
        navDisplayPanLon = 0.0f;
        const NavDisplayMapView base = view();
        const float want = static_cast<float>(base.left + inside) + 0.5f;
        navDisplayPanLon = -100.2f - (want - base.centerX) / (base.scale * base.cosLat) - (base.centerLon);
        ASSERT_EQ(NavDisplay_ProjectX(view(), -100.2f), base.left + inside);
        xpsim::runFrame();
        bool drawn = false;
        for (const Symbol& s : symbols()) drawn = drawn || s.ident == "KCCC";
        EXPECT_EQ(drawn, inside == 4) << inside << " pixels inside";
    }
}

TEST_F(NavDisplayLayersTest, TheSampleSceneryAroundSeattleShowsItsOtherAirports) {
    startSampleSim();
    NavDisplay_ResetState();
    pilotObj.depICAO = "KSEA";
    pilotObj.arrICAO = "KPDX";
    pilotObj.FlightPlan = {entry("NORTH", 47.6f, -122.4f, 2), entry("SOUTH", 47.4f, -122.1f, 2)};
    pilotObj.flightPhase = FlightPhase::Enroute;
    open(kNavModeRoute, 1.0f);
    std::vector<std::string> shown;
    for (const Symbol& s : symbols()) shown.push_back(s.ident);
    auto has = [&](const char* ident) { return std::find(shown.begin(), shown.end(), ident) != shown.end(); };
    EXPECT_TRUE(has("KBFI"));
    EXPECT_TRUE(has("KRNT"));
    EXPECT_FALSE(has("KSEA"));
    // Not in the Route debug tab.
    navDisplayMode = kNavModeRouteDebug;
    xpsim::runFrame();
    EXPECT_TRUE(symbols().empty());
}

TEST_F(NavDisplayLayersTest, TheNearestAirportsWinWithTheBudgetAndSpacingOfTheZoom) {
    // A 64 x 64 grid, a quarter degree apart, round 40 N 100 W.
    std::vector<AirportRow> grid;
    for (int i = 0; i < 64; ++i)
        for (int j = 0; j < 64; ++j) {
            char ident[8];
            std::snprintf(ident, sizeof ident, "G%02d%02d", i, j);
            grid.push_back({ident, 32.0 + 0.25 * i, -108.0 + 0.25 * j});
        }
    startWithAirports(grid);
    pilotObj.FlightPlan = {entry("WEST", 39.5f, -100.5f, 2), entry("EAST", 40.5f, -99.5f, 2)};
    pilotObj.flightPhase = FlightPhase::Enroute;
    struct Case {
        float zoom;
        size_t budget;
        int spacing;
    };
    const Case cases[] = {{0.1f, 34, 86}, {0.2f, 52, 70}, {0.3f, 80, 54}};
    open(kNavModeRoute, 1.0f);
    for (const Case& c : cases) {
        navDisplayZoom = c.zoom;
        xpsim::runFrame();
        const NavDisplayMapView v = view();
        const std::vector<Symbol> drawn = symbols();
        ASSERT_EQ(drawn.size(), c.budget) << "zoom " << c.zoom;
        float farthest = 0.0f;
        for (size_t a = 0; a < drawn.size(); ++a) {
            const float dx = static_cast<float>(drawn[a].x) - v.centerX,
                        dy = static_cast<float>(drawn[a].y) - v.centerY;
            farthest = std::max(farthest, dx * dx + dy * dy);
            for (size_t b = a + 1; b < drawn.size(); ++b) {
                const int ex = drawn[a].x - drawn[b].x, ey = drawn[a].y - drawn[b].y;
                EXPECT_GE(ex * ex + ey * ey, c.spacing * c.spacing)
                    << drawn[a].ident << " and " << drawn[b].ident << " at zoom " << c.zoom;
            }
        }
        // No ident lies over the route's fix labels (those go first).
        std::vector<xpsim::DrawnText> fixLabels;
        for (const xpsim::DrawnText& t : texts())
            if ((t.text == "WEST" || t.text == "EAST") && t.x > v.left) fixLabels.push_back(t);
        ASSERT_EQ(fixLabels.size(), 2u) << "zoom " << c.zoom;
        auto overFixLabel = [&](int x, int y, const std::string& ident) {
            const int left = x + 7, bottom = y - 4;
            const int right = left + static_cast<int>(XPLMMeasureString(xplmFont_Proportional, ident.c_str(),
                                                                        static_cast<int>(ident.size())));
            // With a few pixels' margin round both.
            for (const xpsim::DrawnText& f : fixLabels)
                if (left < f.x + f.width + 8 && f.x < right + 8 && bottom < f.y + 16 && f.y < bottom + 16) return true;
            return false;
        };
        for (const Symbol& s : drawn) EXPECT_FALSE(overFixLabel(s.x, s.y, s.ident)) << s.ident;
        // Nearest first: an airport on the map clear of every symbol (and of the fix labels)
        // lies farther out than all of them (else it would have been placed before the last
        // one).
        for (const AirportRow& a : grid) {
            const int x = NavDisplay_ProjectX(v, static_cast<float>(a.lon));
            const int y = NavDisplay_ProjectY(v, static_cast<float>(a.lat));
            if (!(x > v.left + 3 && x < v.right - 3 && y > v.bottom + 3 && y < v.top - 3)) continue;
            if (overFixLabel(x, y, a.ident)) continue;
            bool clear = true;
            for (const Symbol& s : drawn) {
                const int ex = x - s.x, ey = y - s.y;
                clear = clear && ex * ex + ey * ey >= c.spacing * c.spacing;
            }
            if (!clear) continue;
            const float dx = static_cast<float>(x) - v.centerX, dy = static_cast<float>(y) - v.centerY;
            EXPECT_GE(dx * dx + dy * dy, farthest) << a.ident << " left out at zoom " << c.zoom;
        }
    }
}

// ---- runway arrows, layouts and badges --------------------------------------------------

class NavDisplayAirportItemsTest : public NavDisplayLayersTest {
protected:
    void SetUp() override {
        NavDisplayLayersTest::SetUp();
        // The departure airport: two parallel runways, ends in the order 09L, 27R, 09R, 27L.
        Parser& dep = pilotObj.departureAirport;
        dep.runways = {rwyEnd("09L", 40.002f, -100.01f, 90.0f), rwyEnd("27R", 40.002f, -99.99f, 270.0f),
                       rwyEnd("09R", 39.998f, -100.01f, 90.0f), rwyEnd("27L", 39.998f, -99.99f, 270.0f)};
        // The arrival airport a little east: one runway 10/28.
        arrival.runways = {rwyEnd("10", 40.0f, -99.96f, 100.0f), rwyEnd("28", 39.998f, -99.94f, 280.0f)};
        // Fixes of every tab round both.
        pilotObj.FlightPlan = {entry("SIDA", 40.03f, -100.03f, 1), entry("SIDB", 39.97f, -99.92f, 1),
                               entry("STARA", 40.03f, -100.03f, 3), entry("STARB", 39.97f, -99.92f, 3)};
        pilotObj.flightPhase = FlightPhase::Enroute;
        cachedWindHeading = 350;
    }
    static void depRule(const char* runways, int from, int to) {
        Parser::runwayInUseDeparture r;
        CopyText(r.runway, sizeof r.runway, runways);
        r.headingFrom = from;
        r.headingTo = to;
        pilotObj.departureAirport.runwayInUseDepartures = {r};
    }
    static Parser::runwayInUseArrival arrRule(const char* runways, int from, int to) {
        Parser::runwayInUseArrival r;
        CopyText(r.runway, sizeof r.runway, runways);
        r.headingFrom = from;
        r.headingTo = to;
        return r;
    }
    Parser arrival;
};

TEST_F(NavDisplayAirportItemsTest, AnArrowPerRuleOnItsFirstNamedEndColouredByTheWind) {
    struct Case {
        const char* what;
        int from, to;
        const char* label;
        float rgb[3];
    };
    const Case cases[] = {
        {"wind 350 in 330-30", 330, 30, "27R DEP", {0.2f, 1.0f, 0.4f}},
        {"wind 350 outside 30-330", 30, 330, "27R DEP(!)", {0.55f, 0.55f, 0.1f}},
        {"no sector", 0, 0, "27R DEP", {0.2f, 1.0f, 0.4f}},
    };
    open(kNavModeDeparture, 1.0f);
    for (const Case& c : cases) {
        depRule("27r 27L", c.from, c.to);
        xpsim::runFrame();
        const xpsim::DrawnText* label = text(c.label);
        ASSERT_NE(label, nullptr) << c.what;
        EXPECT_TRUE(colourIs(*label, c.rgb[0], c.rgb[1], c.rgb[2])) << c.what;
        // Only the first end the text names, in the model's order.
        for (const xpsim::DrawnText& t : texts()) EXPECT_EQ(t.text.find("27L DEP"), std::string::npos) << c.what;
    }
    // The arrow leaves the runway end along its heading: 270 puts the tip west of 27R.
    const NavDisplayMapView v = view();
    EXPECT_LT(text("27R DEP")->x - 5, NavDisplay_ProjectX(v, -99.99f));
    EXPECT_NEAR(text("27R DEP")->y - 4, NavDisplay_ProjectY(v, 40.002f), 1);

    // An arrival rule against the wind, on the arrival airport.
    pilotObj.arrivalAirport = arrival;
    pilotObj.arrivalAirport.runwayInUseArrivals = {arrRule("28", 30, 330)};
    navDisplayMode = kNavModeRoute;
    xpsim::runFrame();
    ASSERT_NE(text("28 ARR(!)"), nullptr);
    EXPECT_TRUE(colourIs(*text("28 ARR(!)"), 0.55f, 0.4f, 0.1f));
}

TEST_F(NavDisplayAirportItemsTest, EachTabShowsItsOwnAirportsAndTheScratchAirportStandsIn) {
    depRule("09L", 0, 0);
    CopyText(pilotObj.departureRunway, sizeof pilotObj.departureRunway, "09R");
    pilotObj.departureAirport.runwayInUseArrivals = {arrRule("27L", 0, 0)};
    pilotObj.arrivalAirport = arrival;
    pilotObj.arrivalAirport.runwayInUseArrivals = {arrRule("10", 0, 0)};
    struct Case {
        int tab;
        bool departure, arrival;
    };
    const Case cases[] = {
        {kNavModeDeparture, true, false}, {kNavModeRoute, true, true}, {kNavModeArrival, false, true}};
    open(kNavModeRoute, 1.0f);
    for (const Case& c : cases) {
        navDisplayMode = c.tab;
        xpsim::runFrame();
        EXPECT_EQ(text("09L DEP") != nullptr, c.departure) << "tab " << c.tab;
        EXPECT_EQ(count("27R"), c.departure ? 1 : 0) << "tab " << c.tab;
        EXPECT_EQ(text("10 ARR") != nullptr, c.arrival) << "tab " << c.tab;
        EXPECT_EQ(count("28"), c.arrival ? 1 : 0) << "tab " << c.tab;
        EXPECT_EQ(text("27L ARR"), nullptr) << "the arrival airport's own rules";
    }
    // The planned departure runway is highlighted in pink; the others green.
    navDisplayMode = kNavModeRoute;
    xpsim::runFrame();
    ASSERT_NE(text("09R"), nullptr);
    ASSERT_NE(text("27L"), nullptr);
    ASSERT_NE(text("09L"), nullptr);
    // 09L's D badge and 27L's A badge stand where the names would: the names move clear of them.
    for (const char* name : {"09L", "27L"})
        for (const xpsim::DrawnText& badge : texts())
            if (badge.text == "D" || badge.text == "A") {
                const xpsim::DrawnText& t = *text(name);
                const bool apart =
                    t.x > badge.x + 11 || t.x + t.width < badge.x - 3 || t.y > badge.y + 12 || t.y + 10 < badge.y - 2;
                EXPECT_TRUE(apart) << name << " under the badge " << badge.text;
            }
    EXPECT_TRUE(colourIs(*text("09R"), 1.0f, 0.7f, 0.82f));
    EXPECT_TRUE(colourIs(*text("27L"), 0.3f, 1.0f, 0.3f)) << "the other end of the highlighted runway";
    EXPECT_TRUE(colourIs(*text("09L"), 0.3f, 1.0f, 0.3f));

    // Without the arrival airport read, the runway dialogs' scratch airport gives the layout,
    // while the arrows come from the departure airport's arrival rules.
    pilotObj.arrivalAirport = Parser();
    tmpParser = arrival;
    navDisplayMode = kNavModeArrival;
    xpsim::runFrame();
    EXPECT_EQ(count("28"), 1);
    EXPECT_NE(text("27L ARR"), nullptr);
    EXPECT_EQ(text("10 ARR"), nullptr);
    // Neither read: no arrival layout.
    tmpParser = Parser();
    xpsim::runFrame();
    EXPECT_EQ(count("28"), 0);
}

TEST_F(NavDisplayAirportItemsTest, FiveRunwayEndsDrawTwoRunwaysAndAShortOneWithoutAFarDesignator) {
    Parser five;
    five.runways = pilotObj.departureAirport.runways;
    five.runways.push_back(rwyEnd("36", 40.0f, -100.0f, 0.0f));
    open(kNavModeRoute, 1.0f);
    const NavDisplayMapView v = view();
    const std::vector<xpsim::DrawnText> drawn = drawnInFrame([&] {
        NavDisplay_ClearMapLabels();  // as the frame does before its layers
        NavDisplay_DrawAirportRunways(v, five, "27r");
    });
    std::vector<std::string> names;
    for (const xpsim::DrawnText& t : drawn) {
        names.push_back(t.text);
        // 27r is not 27R: the highlight compares exactly.
        EXPECT_TRUE(colourIs(t, 0.3f, 1.0f, 0.3f)) << t.text;
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"09L", "09R", "27L", "27R", "36"}));
    // 36's label sits 12 pixels beyond its end, away from the made-up far end to its north.
    for (const xpsim::DrawnText& t : drawn)
        if (t.text == "36") {
            EXPECT_EQ(t.x, NavDisplay_ProjectX(v, -100.0f) - 8);
            EXPECT_EQ(t.y, static_cast<int>(static_cast<float>(NavDisplay_ProjectY(v, 40.0f)) - 12.0f) - 4);
        }

    // The flow badges match designators in any letter case; unknown and empty names are
    // skipped.
    const std::vector<xpsim::DrawnText> badges = drawnInFrame([&] {
        NavDisplay_ClearMapLabels();  // the badges take their places before the runway names
        NavDisplay_DrawFlowBadges(v, five, {"27r", "", "04"}, true);
        NavDisplay_DrawFlowBadges(v, five, {"09L"}, false);
    });
    ASSERT_EQ(badges.size(), 2u);
    EXPECT_EQ(badges[0].text, "D");
    EXPECT_EQ(badges[0].x, NavDisplay_ProjectX(v, -99.99f) - 11 - 4);
    EXPECT_EQ(badges[0].y, NavDisplay_ProjectY(v, 40.002f) + 11 - 5);
    EXPECT_EQ(badges[1].text, "A");
    EXPECT_EQ(badges[1].x, NavDisplay_ProjectX(v, -100.01f) + 11 - 4);
}

// ---- the own aircraft and the text routines ---------------------------------------------

TEST(NavDisplayTextTest, FormatAltSpeed) {
    struct Case {
        float altitude, verticalSpeed, speed;
        const char* want;
    };
    const Case cases[] = {
        {35000.0f, 0.0f, 450.4f, "FL350 450kt"},    {8500.0f, 800.0f, 250.0f, "8500ft ^ 250kt"},
        {12000.0f, -1200.0f, -3.0f, "FL120 v 0kt"}, {5000.0f, 300.0f, 120.0f, "5000ft 120kt"},
        {5000.0f, -300.0f, 120.0f, "5000ft 120kt"}, {9999.6f, 0.0f, 0.0f, "10000ft 0kt"},
        {10000.0f, 301.0f, 99.5f, "FL100 ^ 100kt"}, {-40.0f, 0.0f, 12.0f, "-39ft 12kt"},
    };
    for (const Case& c : cases) {
        char out[48];
        NavDisplay_FormatAltSpeed(out, c.altitude, c.verticalSpeed, c.speed);
        EXPECT_STREQ(out, c.want) << c.altitude << " " << c.verticalSpeed << " " << c.speed;
    }
}

TEST_F(NavDisplayLayersTest, TheTextBlockStaysInsideTheMap) {
    const float colour[3] = {1.0f, 0.5f, 0.0f};
    const char* lines[3] = {"first line", "second", "third"};
    const int left = 500, right = 1400, bottom = 100, top = 900;
    struct Case {
        const char* what;
        int mouseX, mouseY;
        bool leftOfMouse;
        int firstBaseline;
    };
    const Case cases[] = {
        {"open space", 800, 500, false, 500 + 2 - 9},
        {"5 pixels left of the right edge", right - 5, 500, true, 500 + 2 - 9},
        {"near the bottom", 800, bottom + 10, false, bottom + 4 + 13 * 3 - 9},
        {"near the top", 800, top - 2, false, top - 4 - 9},
    };
    for (const Case& c : cases) {
        const std::vector<xpsim::DrawnText> drawn = drawnInFrame(
            [&] { NavDisplay_DrawTextBlock(c.mouseX, c.mouseY, left, right, bottom, top, lines, 3, colour); });
        ASSERT_EQ(drawn.size(), 6u) << c.what;
        // A black shadow one pixel right and down, then the line; 13 pixels per line.
        EXPECT_TRUE(colourIs(drawn[0], 0.0f, 0.0f, 0.0f)) << c.what;
        EXPECT_EQ(drawn[0].x, drawn[1].x + 1) << c.what;
        EXPECT_EQ(drawn[0].y, drawn[1].y - 1) << c.what;
        EXPECT_TRUE(colourIs(drawn[1], 1.0f, 0.5f, 0.0f)) << c.what;
        EXPECT_TRUE(colourIs(drawn[3], 1.0f, 1.0f, 1.0f)) << c.what;
        EXPECT_EQ(drawn[1].y, c.firstBaseline) << c.what;
        EXPECT_EQ(drawn[5].y, c.firstBaseline - 26) << c.what;
        EXPECT_GT(drawn[5].y - 1, bottom + 3) << c.what;
        if (c.leftOfMouse)
            EXPECT_LT(drawn[1].x + drawn[1].width, c.mouseX) << c.what;
        else
            EXPECT_EQ(drawn[1].x, c.mouseX + 14) << c.what;
    }
}

TEST_F(NavDisplayLayersTest, TheOwnAircraftIsLabelledAndItsHoverBlockTellsTheFlight) {
    pilotObj.FlightPlan = {entry("WEST", 39.9f, -100.1f, 2), entry("EAST", 40.1f, -99.9f, 2)};
    pilotObj.actualFlightPlanIndex = 1;
    pilotObj.flightPhase = FlightPhase::Enroute;
    pilotObj.lat = 40.0;
    pilotObj.lon = -100.0;
    pilotObj.alt = 12000.0f;
    pilotObj.vSpeed = 1500.0f;
    pilotObj.speed = 128.6f;  // m/s: 250 kt
    pilotObj.depICAO = "KSEA";
    CopyText(pilotObj.nomeVolo, sizeof pilotObj.nomeVolo, "@DLH 4@ ");
    open(kNavModeRoute, 1.0f);
    const NavDisplayMapView v = view();
    const int x = NavDisplay_ProjectX(v, -100.0f), y = NavDisplay_ProjectY(v, 40.0f);
    ASSERT_NE(text("DLH 4"), nullptr);
    EXPECT_EQ(text("DLH 4")->x, x + 12);
    EXPECT_EQ(text("DLH 4")->y, y - 4);
    ASSERT_NE(text("FL120 ^ 250kt"), nullptr);
    EXPECT_EQ(text("FL120 ^ 250kt")->y, y - 16);
    EXPECT_EQ(text("KSEA -> ?"), nullptr) << "no hover block while the mouse is away";

    // The mouse within 18 pixels in both directions (inclusive) opens the block.
    for (const int off : {19, 18}) {
        xpsim::moveMouse(x + off, y - off);
        xpsim::runFrame();
        EXPECT_EQ(text("KSEA -> ?") != nullptr, off == 18) << off;
    }
    EXPECT_NE(text("dep rwy ?  arr rwy ?"), nullptr);
    EXPECT_NE(text("next EAST  2/2"), nullptr);
    EXPECT_NE(text("phase 2"), nullptr);
    EXPECT_EQ(count("DLH 4"), 3) << "the label, and the block's line with its shadow";

    pilotObj.nomeVolo[0] = '\0';
    pilotObj.actualFlightPlanIndex = 5;
    xpsim::moveMouse(x, y);
    xpsim::runFrame();
    EXPECT_NE(text("UNIDENTIFIED"), nullptr);
    EXPECT_NE(text("next ?"), nullptr);
}

// ---- scale bar and banners --------------------------------------------------------------

TEST_F(NavDisplayLayersTest, TheScaleBarPicksARoundLengthOfAtLeastAnEighthOfTheMap) {
    struct Case {
        float scale;
        const char* label;
        int pixels;   // the bar's length
        bool atEdge;  // the label ends 2 pixels inside the map's right edge
    };
    const Case cases[] = {
        {606.6f, "25 nm", 252, false},      // 91.6 nm across: 10 would be 0.109 of it
        {100000.0f, "0.1 nm", 166, false},  // 0.56 nm across
        {1.0f, "500 nm", 8, true},          // 55,560 nm across: none of the list is long enough
    };
    NavDisplayMapView v = NavDisplay_MapFrame(0, 1030, 1440, 0);
    ASSERT_EQ(v.right - v.left, 926);
    for (const Case& c : cases) {
        v.scale = c.scale;
        const std::vector<xpsim::DrawnText> drawn = drawnInFrame([&] { NavDisplay_DrawScaleAndNorth(v); });
        ASSERT_EQ(drawn.size(), 2u) << c.label;
        EXPECT_EQ(drawn[0].text, c.label);
        const int x0 = v.right - c.pixels - 10;
        if (c.atEdge) {
            EXPECT_LE(drawn[0].x + drawn[0].width, v.right) << c.label;
            EXPECT_GE(drawn[0].x + drawn[0].width, v.right - 4) << c.label;
        } else {
            EXPECT_EQ(drawn[0].x, x0 + c.pixels / 2 - 10) << c.label;
        }
        EXPECT_EQ(drawn[0].y, v.bottom + 19) << c.label;
        EXPECT_EQ(drawn[1].text, "N");
        EXPECT_EQ(drawn[1].x, v.right - 16);
    }
}

TEST_F(NavDisplayLayersTest, NoticesGoAtThirtySecondsAndMoveDownUnderACountdown) {
    pilotObj.FlightPlan = {entry("WEST", 39.9f, -100.1f, 2), entry("EAST", 40.1f, -99.9f, 2)};
    pilotObj.flightPhase = FlightPhase::Enroute;
    open(kNavModeRoute, 1.0f);
    const NavDisplayMapView v = view();
    const float frame = 1.0f / 30.0f;
    auto notice = [](int i, const char* textOf, float time, bool style) {
        std::snprintf(navDisplayStatus[i].text, sizeof navDisplayStatus[i].text, "%s", textOf);
        navDisplayStatus[i].time = time;
        navDisplayStatus[i].styleFlag = style;
    };
    // Four notices aged 40, 20, 10 and 5 seconds on the next frame.
    const float next = XPLMGetElapsedTime() + frame;
    notice(0, "notice 0", next - 40.0f, false);
    notice(1, "notice 1", next - 20.0f, false);
    notice(2, "notice 2", next - 10.0f, false);
    notice(3, "notice 3", next - 5.0f, true);
    navDisplayStatusCount = 4;
    xpsim::runFrame();
    ASSERT_EQ(navDisplayStatusCount, 3);
    EXPECT_EQ(text("notice 0"), nullptr);
    for (int i = 1; i < 4; ++i) {
        const xpsim::DrawnText* t = text("notice " + std::to_string(i));
        ASSERT_NE(t, nullptr) << i;
        EXPECT_EQ(t->y, v.top - 30 - 16 * (i - 1)) << i;
        EXPECT_NEAR(t->x + t->width, v.right - 4, 1) << i;
    }
    EXPECT_TRUE(colourIs(*text("notice 1"), 0.7f, 0.85f, 1.0f));
    EXPECT_TRUE(colourIs(*text("notice 3"), themeAccent[0], themeAccent[1], themeAccent[2]));

    // Just under 30 seconds old it is drawn; the frame after, it is gone.
    navDisplayStatusCount = 1;
    notice(0, "fresh", XPLMGetElapsedTime() + frame - 29.98f, false);
    xpsim::runFrame();
    EXPECT_NE(text("fresh"), nullptr);
    xpsim::runFrame();
    EXPECT_EQ(text("fresh"), nullptr);
    EXPECT_EQ(navDisplayStatusCount, 0);

    // Notices expire only as they are drawn: while the window is hidden an old one stays.
    NavDisplay_PostStatus("posted while hidden", 0);
    NavDisplay_Hide();
    navDisplayStatus[0].time = XPLMGetElapsedTime() - 100.0f;
    xpsim::runFrame();
    EXPECT_EQ(navDisplayStatusCount, 1);
    NavDisplay_Show();
    xpsim::runFrame();
    EXPECT_EQ(navDisplayStatusCount, 0);
    EXPECT_EQ(text("posted while hidden"), nullptr);

    // A running countdown moves the notices 16 lower, blinking or not; one that has ended
    // draws nothing and moves nothing.
    NavDisplay_PostStatus("below", 0);
    NavDisplay_SetCountdown("Contact in 1", 1);
    int shownFrames = 0;
    for (int i = 0; i < 15; ++i) {
        xpsim::runFrame();
        ASSERT_NE(text("below"), nullptr);
        EXPECT_EQ(text("below")->y, v.top - 46);
        if (text("Contact in 1")) {
            ++shownFrames;
            EXPECT_EQ(text("Contact in 1")->y, v.top - 30);
        }
    }
    EXPECT_GT(shownFrames, 0);
    EXPECT_LT(shownFrames, 15) << "the countdown blinks";
    xpsim::runSeconds(1.0);
    EXPECT_EQ(text("Contact in 1"), nullptr);
    ASSERT_NE(text("below"), nullptr);
    EXPECT_EQ(text("below")->y, v.top - 30);
    EXPECT_STRNE(navDisplayCountdownLabel, "");
}

}  // namespace

}  // namespace file_NavDisplayLayersTest
