// The procedure preview's layout: a lone point, the rectangle too small for a map, the
// bounds widened by the airport's runway ends, the thresholds in bold, the zoom pulling the
// view toward the runway of interest, the path colours, clipping, markers thinned on
// screen, lone and unplaced runway ends; and the developer FMS path overlay drawn from the
// simulator's FMS under the simulated host with the plugin started at Seattle-Tacoma.
#include "StartedPlugin.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "XPLMGraphics.h"
#include "XPLMNavigation.h"
#include "airport/FmsProgramming.h"
#include "base/FixedText.h"
#include "display/NavDisplay.h"
#include "display/NavDisplayPreview.h"
#include "ui/Monitors.h"
#include "ui/Theme.h"

namespace file_NavDisplayPreviewTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

// A 1000 x 800 rectangle: the map area is 970 x 770 about (500, 400).
constexpr int kLeft = 0, kTop = 800, kRight = 1000, kBottom = 0;

NavPreviewPoint point(float lat, float lon, const std::string& label, int kind) {
    NavPreviewPoint p;
    p.latitude = lat;
    p.longitude = lon;
    p.label = label;
    p.kind = kind;
    return p;
}

Parser::runway end(const char* name, float lat, float lon, float heading) {
    Parser::runway r;
    CopyText(r.name, sizeof r.name, name);
    r.lat = lat;
    r.lon = lon;
    r.heading = heading;
    return r;
}

// Two parallel runways 09L/27R and 09R/27L, and 18/36 well to the south-east of them.
Parser departureAirport() {
    Parser p;
    p.runways = {end("09L", 47.460f, -122.320f, 90), end("27R", 47.460f, -122.280f, 270),
                 end("09R", 47.450f, -122.320f, 90), end("27L", 47.450f, -122.280f, 270),
                 end("18", 47.380f, -122.200f, 180), end("36", 47.350f, -122.200f, 0)};
    return p;
}

NavPreviewLayout layout(const std::vector<NavPreviewPoint>& points, float zoom = 1.0f, const Parser* dep = nullptr,
                        const Parser* arr = nullptr) {
    return NavDisplay_LayoutPreview(kLeft, kTop, kRight, kBottom, points, zoom, dep, arr);
}

bool inRectangle(int x, int y) { return x >= kLeft && x <= kRight && y >= kBottom && y <= kTop; }

std::vector<std::string> markerLabels(const NavPreviewLayout& l) {
    std::vector<std::string> out;
    for (const auto& m : l.markers) out.push_back(m.label);
    return out;
}

TEST(NavDisplayPreviewLayout, ALonePointHasOneMarkerNoSegmentAndANarrowPaddedBox) {
    const NavPreviewLayout l = layout({point(45.0f, 10.0f, "ALONE", kPreviewSidFix)});
    ASSERT_TRUE(l.map);
    EXPECT_TRUE(l.segments.empty());
    ASSERT_EQ(markerLabels(l), std::vector<std::string>{"ALONE"});
    EXPECT_EQ(l.markers[0].x, 500);
    EXPECT_EQ(l.markers[0].y, 400);
    EXPECT_EQ(l.markers[0].halfSize, 3);
    // Zero span on both axes, padded by 0.0003 degrees each side: 770 px over 0.0006 degrees.
    EXPECT_NEAR(l.scale, 770.0f / 0.0006f, 770.0f / 0.0006f * 0.02f);
    EXPECT_TRUE(l.runways.empty());
}

TEST(NavDisplayPreviewLayout, ARectangleTooSmallOrAnEmptyListGivesNoMap) {
    const std::vector<NavPreviewPoint> two = {point(45.0f, 10.0f, "A", 1), point(45.1f, 10.1f, "B", 1)};
    struct Case {
        int width, height;
        bool map;
    };
    // The map area is the rectangle less 15 pixels each side; 49 or less is too small.
    for (const Case c : {Case{79, 400, false}, Case{400, 79, false}, Case{80, 80, true}}) {
        const NavPreviewLayout l =
            NavDisplay_LayoutPreview(100, 100 + c.height, 100 + c.width, 100, two, 1.0f, nullptr, nullptr);
        EXPECT_EQ(l.map, c.map) << c.width << " x " << c.height;
    }
    EXPECT_FALSE(layout({}).map);
}

// Only the first departure end counts for the bold threshold; the airport's runways (all of
// them, the one away from the points too) are in view.
TEST(NavDisplayPreviewLayout, ADepartureShowsTheAirportsRunwaysWithTheFirstEndInBold) {
    const Parser airport = departureAirport();
    const std::vector<NavPreviewPoint> points = {
        point(47.450f, -122.280f, "RWY 27L", kPreviewDepartureEnd),
        point(47.450f, -122.320f, "RWY 09R", kPreviewDepartureEnd),
        point(47.480f, -122.400f, "ALPHA", kPreviewSidFix),
        point(47.520f, -122.450f, "BRAVO", kPreviewSidFix),
        point(47.560f, -122.500f, "CHARL", kPreviewSidFix),
    };
    const NavPreviewLayout l = layout(points, 1.0f, &airport, nullptr);
    EXPECT_EQ(l.highlighted, std::vector<std::string>{"27L"});
    EXPECT_EQ(markerLabels(l), (std::vector<std::string>{"ALPHA", "BRAVO", "CHARL"})) << "no marker at runway ends";
    ASSERT_EQ(l.runways.size(), 3u);
    for (const auto& rw : l.runways) {
        for (const auto* e : {&rw.a, &rw.b}) {
            EXPECT_TRUE(e->inside) << e->name;
            EXPECT_EQ(e->highlighted, e->name == "27L") << e->name;
        }
    }
    // 18/36 lies outside the points' box: the box took it in, to the map's bottom edge.
    const auto& south = l.runways[2];
    EXPECT_EQ(south.a.name, "18");
    EXPECT_LT(south.b.y, 40) << "36 is the southernmost point, near the padded bottom";
    // Labels 12 pixels beyond each end, outward, then 8 left and 4 down: 09R is the west end.
    const auto& parallel = l.runways[1];
    EXPECT_EQ(parallel.a.labelX, parallel.a.x - 12 - 8);
    EXPECT_EQ(parallel.a.labelY, parallel.a.y - 4);
    EXPECT_EQ(parallel.b.labelX, parallel.b.x + 12 - 8);
}

// Seattle's three parallels (about 800 and 1,000 ft apart) seen with a SID reaching 30 nm
// out: their six names would lie over each other at each end. Each name lies clear of the
// others, moved out along its runway or left out, and the bold one keeps its place.
TEST(NavDisplayPreviewLayout, ParallelRunwayNamesDoNotLieOverEachOther) {
    Parser seattle;
    seattle.runways = {end("16L", 47.4638f, -122.3079f, 163), end("34R", 47.4316f, -122.3081f, 343),
                       end("16C", 47.4638f, -122.3110f, 163), end("34C", 47.4377f, -122.3112f, 343),
                       end("16R", 47.4637f, -122.3176f, 163), end("34L", 47.4400f, -122.3178f, 343)};
    const std::vector<NavPreviewPoint> points = {
        point(47.4400f, -122.3178f, "RWY 34L", kPreviewDepartureEnd),
        point(47.700f, -122.400f, "ALPHA", kPreviewSidFix),
        point(47.950f, -122.600f, "BRAVO", kPreviewSidFix),
    };
    for (const float zoom : {1.0f, 2.0f}) {
        const NavPreviewLayout l = layout(points, zoom, &seattle, nullptr);
        ASSERT_EQ(l.runways.size(), 3u);
        struct Label {
            std::string name;
            int left, bottom, right, top;
        };
        std::vector<Label> shown;
        for (const auto& rw : l.runways)
            for (const auto* e : {&rw.a, &rw.b}) {
                ASSERT_TRUE(e->inside) << e->name;
                if (!e->labelShown) continue;
                const int w = static_cast<int>(
                    XPLMMeasureString(xplmFont_Proportional, e->name.c_str(), static_cast<int>(e->name.size())));
                shown.push_back({e->name, e->labelX, e->labelY - 2, e->labelX + w, e->labelY + 10});
                if (e->highlighted) {
                    // 12 pixels beyond its end, as a lone runway's name.
                    const float dx = static_cast<float>(rw.b.x - rw.a.x), dy = static_cast<float>(rw.b.y - rw.a.y);
                    const float n = std::sqrt(dx * dx + dy * dy);
                    EXPECT_EQ(e->name, "34L");
                    EXPECT_EQ(e->labelX, static_cast<int>(static_cast<float>(e->x) + dx / n * 12.0f) - 8);
                    EXPECT_EQ(e->labelY, static_cast<int>(static_cast<float>(e->y) + dy / n * 12.0f) - 4);
                }
            }
        EXPECT_GE(shown.size(), 4u) << "zoom " << zoom;
        for (size_t i = 0; i < shown.size(); ++i)
            for (size_t j = i + 1; j < shown.size(); ++j) {
                const Label &a = shown[i], &b = shown[j];
                EXPECT_FALSE(a.left < b.right && b.left < a.right && a.bottom < b.top && b.bottom < a.top)
                    << a.name << " over " << b.name << " at zoom " << zoom;
            }
    }
}

// With no departure end the arrival's airport model is drawn, its first arrival end in bold;
// a runway with an end at (0, 0) is neither drawn nor stretches the box.
TEST(NavDisplayPreviewLayout, AnArrivalDrawsTheScratchAirportAndSkipsUnplacedEnds) {
    Parser airport;
    airport.runways = {end("10R", 45.595f, -122.610f, 100), end("28L", 45.585f, -122.570f, 280), end("03", 0, 0, 30),
                       end("21", 45.580f, -122.600f, 210)};
    const std::vector<NavPreviewPoint> points = {point(45.700f, -122.300f, "KRATR", kPreviewStarFix),
                                                 point(45.585f, -122.570f, "RWY 28L", kPreviewArrivalEnd),
                                                 point(45.595f, -122.610f, "RWY 10R", kPreviewArrivalEnd)};
    const Parser departure = departureAirport();
    const NavPreviewLayout l = layout(points, 1.0f, &departure, &airport);
    EXPECT_EQ(l.highlighted, std::vector<std::string>{"28L"});
    ASSERT_EQ(l.runways.size(), 1u);
    EXPECT_EQ(l.runways[0].a.name, "10R");
    EXPECT_FALSE(l.runways[0].a.highlighted);
    EXPECT_TRUE(l.runways[0].b.highlighted);
    // Without (0, 0) in the box the route fills the map's width.
    EXPECT_EQ(markerLabels(l), std::vector<std::string>{"KRATR"});
    EXPECT_GT(l.markers[0].x, 950);
}

// A lone last end is drawn toward a made-up end 0.0135 degrees along its heading.
TEST(NavDisplayPreviewLayout, ALoneLastEndRunsAlongItsHeading) {
    Parser airport;
    airport.runways = {end("09", 47.000f, 8.000f, 90), end("27", 47.000f, 8.040f, 270), end("36", 46.990f, 8.020f, 0)};
    const NavPreviewLayout l = layout({point(47.000f, 8.000f, "RWY 09", kPreviewDepartureEnd)}, 1.0f, &airport);
    ASSERT_EQ(l.runways.size(), 2u);
    const auto& lone = l.runways[1];
    EXPECT_EQ(lone.a.name, "36");
    EXPECT_EQ(lone.b.name, "");
    EXPECT_NEAR(lone.b.x, lone.a.x, 1);
    EXPECT_NEAR(static_cast<float>(lone.b.y - lone.a.y), 0.0135f * l.scale, 2.0f);
}

// Zoomed, the view closes in on the runway of interest: the first arrival end when the
// preview has STAR fixes, else the first departure end, else nothing moves.
TEST(NavDisplayPreviewLayout, TheZoomPullsTheCentreTowardTheRunwayOfInterest) {
    const NavPreviewPoint star = point(45.90f, -122.10f, "STAR", kPreviewStarFix);
    const NavPreviewPoint arrEnd = point(45.58f, -122.60f, "RWY 28L", kPreviewArrivalEnd);
    const NavPreviewPoint depEnd = point(45.60f, -122.50f, "RWY 16", kPreviewDepartureEnd);
    const NavPreviewPoint fix = point(45.80f, -122.30f, "FIX", kPreviewRouteFix);
    struct Case {
        const char* what;
        std::vector<NavPreviewPoint> points;
        float zoom;
        const NavPreviewPoint* focus;  // null: the centre stays
        float share;                   // of the way toward the focus
    };
    const Case cases[] = {
        {"arrival, zoom 2", {star, arrEnd}, 2.0f, &arrEnd, 0.5f},
        {"arrival, zoom 4", {star, arrEnd}, 4.0f, &arrEnd, 0.75f},
        {"arrival, zoom 0.5", {star, arrEnd}, 0.5f, nullptr, 0.0f},
        {"STAR fixes but no arrival end", {star, fix}, 2.0f, nullptr, 0.0f},
        {"departure", {depEnd, fix, arrEnd}, 2.0f, &depEnd, 0.5f},
        {"no runway", {fix, star}, 3.0f, nullptr, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const NavPreviewLayout fit = layout(c.points);
        const NavPreviewLayout zoomed = layout(c.points, c.zoom);
        EXPECT_NEAR(zoomed.scale, fit.scale * c.zoom, fit.scale * 1e-4f);
        const float wantLat = c.focus ? fit.centerLat + (c.focus->latitude - fit.centerLat) * c.share : fit.centerLat;
        const float wantLon = c.focus ? fit.centerLon + (c.focus->longitude - fit.centerLon) * c.share : fit.centerLon;
        EXPECT_NEAR(zoomed.centerLat, wantLat, 2e-5f);
        EXPECT_NEAR(zoomed.centerLon, wantLon, 2e-5f);
    }
}

TEST(NavDisplayPreviewLayout, PathColoursFollowTheKindsTheyJoin) {
    const float accent[4] = {themeAccent[0], themeAccent[1], themeAccent[2], 0.8f};
    const float yellow[4] = {1.0f, 0.95f, 0.2f, 0.9f};
    const float white[4] = {1.0f, 1.0f, 1.0f, 0.6f};
    struct Case {
        int from, to;
        const float* rgba;
    };
    const Case cases[] = {
        {0, 1, accent}, {1, 1, accent}, {1, 0, accent}, {3, 3, accent}, {3, 6, accent}, {6, 3, accent},
        {6, 6, accent}, {2, 7, yellow}, {7, 6, yellow}, {1, 7, yellow}, {1, 2, white},  {2, 3, white},
        {0, 3, white},  {8, 6, white},  {3, 8, white},  {2, 2, white},
    };
    for (const Case& c : cases) {
        const NavPreviewLayout l =
            layout({point(45.0f, 10.0f, "A", c.from), point(45.1f, 10.1f, "B", c.to)}, 1.0f, nullptr, nullptr);
        ASSERT_EQ(l.segments.size(), 1u);
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(l.segments[0].rgba[i], c.rgba[i]) << c.from << " -> " << c.to;
    }
}

// Zoomed in on the runway, the far fixes fall outside: their markers go and the path is cut
// at the rectangle's edge; a leg wholly outside is not drawn.
TEST(NavDisplayPreviewLayout, ZoomedInThePathIsClippedAndOutsideMarkersSkipped) {
    const std::vector<NavPreviewPoint> points = {
        point(47.450f, -122.300f, "RWY 16", kPreviewDepartureEnd), point(47.460f, -122.300f, "NEAR", kPreviewSidFix),
        point(47.800f, -122.700f, "FAR1", kPreviewSidFix), point(47.900f, -122.900f, "FAR2", kPreviewSidFix)};
    const NavPreviewLayout l = layout(points, 8.0f);
    EXPECT_EQ(markerLabels(l), std::vector<std::string>{"NEAR"});
    ASSERT_EQ(l.segments.size(), 2u) << "FAR1 to FAR2 is off the map";
    for (const auto& s : l.segments) {
        EXPECT_TRUE(inRectangle(s.x0, s.y0));
        EXPECT_TRUE(inRectangle(s.x1, s.y1));
    }
    const auto& cut = l.segments[1];
    EXPECT_TRUE(cut.x1 == kLeft || cut.y1 == kTop) << cut.x1 << ", " << cut.y1;
}

// A marker within 3 pixels of the one drawn before it is left out with its label.
TEST(NavDisplayPreviewLayout, MarkersTooCloseOnScreenAreThinned) {
    const NavPreviewPoint a = point(45.0f, 10.0f, "A", kPreviewRouteFix);
    const NavPreviewPoint b = point(45.1f, 10.1f, "B", kPreviewRouteFix);
    const float perPixel = 1.0f / layout({a, b}).scale;
    struct Case {
        float pixels;
        std::vector<std::string> labels;
    };
    for (const Case& c : {Case{2.0f, {"A", "B"}}, Case{10.0f, {"A", "CLOSE", "B"}}}) {
        const NavPreviewPoint close = point(45.0f + (c.pixels + 0.5f) * perPixel, 10.0f, "CLOSE", kPreviewGuidePoint);
        const NavPreviewLayout l = layout({a, close, b});
        EXPECT_EQ(markerLabels(l), c.labels) << c.pixels << " px";
    }
}

// A marker's label stands right of it, or left of it where it would run past the
// rectangle's right edge (the easternmost point of a path lies on that edge).
TEST(NavDisplayPreviewLayout, ALabelAtTheRightEdgeStandsLeftOfItsMarker) {
    const NavPreviewLayout l = layout(
        {point(45.0f, 10.0f, "WEST", kPreviewRouteFix), point(45.0f, 10.5f, "ILS (no approx)", kPreviewFinalPoint)});
    ASSERT_EQ(markerLabels(l), (std::vector<std::string>{"WEST", "ILS (no approx)"}));
    for (const NavPreviewLayout::Marker& m : l.markers) {
        SCOPED_TRACE(m.label);
        const int width = static_cast<int>(
            XPLMMeasureString(xplmFont_Proportional, m.label.c_str(), static_cast<int>(m.label.size())));
        EXPECT_GT(width, 0);
        EXPECT_GE(m.labelX, kLeft);
        EXPECT_LE(m.labelX + width, kRight);
        EXPECT_EQ(m.labelY, m.y - 4);
    }
    EXPECT_EQ(l.markers[0].labelX, l.markers[0].x + 6);
    EXPECT_LT(l.markers[1].labelX, l.markers[1].x);
}

// ---- the developer FMS path overlay ---------------------------------------------------------

class FmsOverlayTest : public StartedPluginTest {
protected:
    void SetUp() override {
        StartedPluginTest::SetUp();
        startPlugin("[General]\npluginAutostart=true\n", true);
        xpsim::placeAircraft(47.44221033, -122.30213657, 45.4, 0, true);
        xpsim::runFrames(3);
        ASSERT_FALSE(pilotObj.departureAirport.runways.empty());
    }
    void TearDown() override {
        NavDisplay_HideFmsOverlay();
        StartedPluginTest::TearDown();
    }
    static std::vector<const xpsim::DrawnText*> all(const std::string& text) {
        std::vector<const xpsim::DrawnText*> out;
        for (const xpsim::DrawnText& t : xpsim::drawnText())
            if (t.text == text) out.push_back(&t);
        return out;
    }
    static void clearFms() {
        while (XPLMCountFMSEntries() > 0) XPLMClearFMSEntry(XPLMCountFMSEntries() - 1);
    }
};

TEST_F(FmsOverlayTest, TheFmsEntriesAreDrawnInABoxInTheMiddleAndClicksPassThrough) {
    clearFms();
    XPLMSetFMSEntryLatLon(0, 47.4490f, -122.3093f, 0);
    XPLMSetFMSEntryLatLon(1, 47.2000f, -122.2000f, 6000);
    XPLMSetFMSEntryLatLon(2, 0.0f, 0.0f, 0);  // no position: left out
    XPLMSetFMSEntryLatLon(3, 46.9000f, -122.1000f, 10000);
    NavDisplay_ShowFmsOverlay();
    ASSERT_TRUE(NavDisplay_IsFmsOverlayActive());
    const std::vector<NavPreviewPoint>& points = NavDisplay_FmsOverlayPoints();
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].kind, kPreviewDepartureEnd);
    EXPECT_EQ(points[1].kind, kPreviewRouteFix);
    EXPECT_EQ(points[2].kind, kPreviewArrivalEnd);
    char id[256] = {};
    XPLMGetFMSEntryInfo(1, nullptr, id, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(points[1].label, id);

    xpsim::runFrame();
    int l = 0, t = 0, r = 0, b = 0;
    MUI_GetUIBounds(&l, &t, &r, &b);
    const int boxLeft = l + (r - l - 640) / 2, boxTop = b + (t - b + 500) / 2;
    const auto title = all("FMS Path \xE2\x80\x94 3 entries  [Dev Tools > Hide FMS Path to close]");
    ASSERT_EQ(title.size(), 1u);
    EXPECT_EQ(title[0]->x, boxLeft + 8);
    ASSERT_EQ(all(id).size(), 1u) << "the middle entry's label";
    EXPECT_GT(all(id)[0]->x, boxLeft);
    EXPECT_LT(all(id)[0]->x, boxLeft + 640);
    // The departure airport's runways are drawn, the first entry being a departure end.
    const auto label16L = all("16L");
    ASSERT_EQ(label16L.size(), 1u);
    EXPECT_FLOAT_EQ(label16L[0]->rgb[1], 1.0f);
    EXPECT_FALSE(xpsim::click(boxLeft + 320, boxTop - 250)) << "click-through";

    // Shown again: refreshed from the FMS, the same window.
    XPLMSetFMSEntryLatLon(2, 47.0000f, -122.1500f, 8000);
    NavDisplay_ShowFmsOverlay();
    EXPECT_EQ(NavDisplay_FmsOverlayPoints().size(), 4u);
    xpsim::runFrame();
    EXPECT_EQ(all("FMS Path \xE2\x80\x94 4 entries  [Dev Tools > Hide FMS Path to close]").size(), 1u);

    NavDisplay_HideFmsOverlay();
    EXPECT_FALSE(NavDisplay_IsFmsOverlayActive());
    EXPECT_TRUE(NavDisplay_FmsOverlayPoints().empty());
    xpsim::runFrame();
    EXPECT_TRUE(all("16L").empty());
}

TEST_F(FmsOverlayTest, AnFmsWithoutPositionsDrawsNothing) {
    clearFms();
    XPLMSetFMSEntryLatLon(0, 0.0f, 0.0f, 0);
    XPLMSetFMSEntryLatLon(1, 0.0f, 0.0f, 0);
    NavDisplay_ShowFmsOverlay();
    EXPECT_TRUE(NavDisplay_FmsOverlayPoints().empty());
    xpsim::runFrame();
    for (const xpsim::DrawnText& t : xpsim::drawnText()) EXPECT_EQ(t.text.rfind("FMS Path", 0), std::string::npos);
    EXPECT_TRUE(all("16L").empty());
}

}  // namespace

}  // namespace file_NavDisplayPreviewTest
