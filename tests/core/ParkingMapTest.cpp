// The parking selection map under the simulated host, used as a user uses it: the window's
// placement, the hover within 15 pixels with its preview path, a click and Confirm handing
// the index over once, Cancel, the wheel's zoom limits and the drag's pan; the taxi edges
// drawn (a one-way edge listed at its higher end too), the preview's fall-back to the
// reachable node nearest an unreachable parking, a choice checked against the model it is
// applied to, the aircraft's nose drawn along its true heading, and a reviewed screenshot of
// the map at Seattle-Tacoma with a preview.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "AptDatFixtures.h"
#include "FreshFlight.h"
#include "PngFile.h"
#include "windows/ParkingMap.h"

#include "XPLMDisplay.h"

namespace file_ParkingMapTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

// A 0.01-degree square airport: runway ends at two corners fix the bounds; a taxi line
// north from the aircraft (nodes 0-2), node 3 joined to it by a one-way edge listed only
// at node 3, and a separate piece of network (nodes 4-5) in the north-east.
Parser squareAirport() {
    Parser a;
    Parser::runway r1, r2;
    std::snprintf(r1.name, sizeof r1.name, "09");
    r1.lat = 47.000f, r1.lon = -122.010f, r1.heading = 45.0f;
    std::snprintf(r2.name, sizeof r2.name, "27");
    r2.lat = 47.010f, r2.lon = -122.000f, r2.heading = 225.0f;
    a.runways = {r1, r2};
    const auto node = [&](double lat, double lon, int group, std::vector<int> neighbours, std::vector<int> incoming) {
        Parser::linePoint p;
        p.index = static_cast<int>(a.puntiTaxi.size());
        p.lat = lat;
        p.lon = lon;
        p.group = group;
        p.neighbours = std::move(neighbours);
        p.incoming = std::move(incoming);
        a.puntiTaxi.push_back(p);
    };
    node(47.001, -122.009, 1, {1}, {});
    node(47.003, -122.009, 2, {0, 2}, {});
    node(47.005, -122.009, 3, {1}, {3});
    node(47.005, -122.004, 4, {2}, {});
    node(47.009, -122.001, 5, {5}, {});
    node(47.009, -122.003, 6, {4}, {});
    const auto parking = [&](const char* name, double lat, double lon, int gate) {
        Parser::parking p;
        p.index = static_cast<int>(a.parkings.size());
        p.name = name;
        p.isGate = gate;
        p.lat = static_cast<float>(lat);
        p.lon = static_cast<float>(lon);
        p.heading = 90.0f;
        a.parkings.push_back(p);
    };
    // A and B about 22 pixels apart at zoom 1 (52,000 pixels a degree of latitude).
    parking("A", 47.0050, -122.0080, 1);
    parking("B", 47.005423, -122.0080, 0);
    parking("FAR", 47.0095, -122.0010, 1);
    return a;
}

constexpr int kA = 0, kB = 1, kFar = 2;

class ParkingMapTest : public FreshFlightTest {
protected:
    void SetUp() override {
        FreshFlightTest::SetUp();
        ParkingMap_Destroy();
        ParkingMap_ForgetPosition();
        airport_ = squareAirport();
        pilotObj.lat = 47.0005;
        pilotObj.lon = -122.009;
        pilotObj.heading = 0.0f;
    }
    void TearDown() override {
        ParkingMap_Destroy();
        ParkingMap_ForgetPosition();
        FreshFlightTest::TearDown();
    }

    void show() {
        ParkingMap_Show(airport_);
        xpsim::runFrame();
    }
    static xpsim::WindowInfo mapWindow() {
        for (const xpsim::WindowInfo& w : xpsim::listWindows())
            if (w.title == "Select Parking") return w;
        ADD_FAILURE() << "no map window";
        return {};
    }
    static void screen(int parking, const Parser& airport, int* x, int* y) {
        const auto& p = airport.parkings[static_cast<std::size_t>(parking)];
        ASSERT_TRUE(ParkingMap_Project(p.lat, p.lon, x, y));
    }
    // The pointer moved to (x, y) and a frame drawn there.
    static void hoverAt(int x, int y) {
        xpsim::moveMouse(x, y);
        xpsim::runFrame();
    }

    Parser airport_;
};

TEST_F(ParkingMapTest, OpensCentredAndKeepsAMovedWindowOnScreen) {
    show();
    xpsim::WindowInfo w = mapWindow();
    EXPECT_EQ(w.left, 510);
    EXPECT_EQ(w.top, 890);
    EXPECT_EQ(w.right, 1410);
    EXPECT_EQ(w.bottom, 190);
    EXPECT_TRUE(w.visible);
    EXPECT_TRUE(ParkingMap_IsVisible());

    // Moved by the user past the top-right corner, then hidden: shown again inside the screen.
    XPLMSetWindowGeometry(static_cast<XPLMWindowID>(w.id), 1500, 1070, 2400, 370);
    ParkingMap_Hide();
    EXPECT_FALSE(ParkingMap_IsVisible());
    show();
    w = mapWindow();
    EXPECT_EQ(w.left, 1010);
    EXPECT_EQ(w.top, 1040);
    EXPECT_EQ(w.right, 1910);
    EXPECT_EQ(w.bottom, 340);
    const std::vector<xpsim::WindowInfo> windows = xpsim::listWindows();
    EXPECT_EQ(std::count_if(windows.begin(), windows.end(),
                            [](const xpsim::WindowInfo& i) { return i.title == "Select Parking"; }),
              1)
        << "showing again replaces the window";
}

// Two parkings about 22 pixels apart: the nearer one within 15 pixels is hovered, with the
// preview path to it; at 15 pixels or more none is.
TEST_F(ParkingMapTest, HoverTakesTheNearestParkingWithin15Pixels) {
    show();
    int ax = 0, ay = 0, bx = 0, by = 0;
    screen(kA, airport_, &ax, &ay);
    screen(kB, airport_, &bx, &by);
    ASSERT_EQ(ax, bx);
    ASSERT_GE(by - ay, 21);
    ASSERT_LE(by - ay, 23);
    struct Case {
        int dx, dy;
        int hovered;
    };
    const Case cases[] = {
        {0, 10, kA},            // A 10 pixels away, B about 12
        {0, by - ay - 10, kB},  // B 10 pixels away, A about 12
        {0, -14, kA},          {0, -15, -1},
        {15, 0, -1},           {-11, -10, kA},  // 14.9 pixels: the squared distance 221 is within
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        hoverAt(ax + c.dx, ay + c.dy);
        const int expected = c.hovered;
        EXPECT_EQ(ParkingMap_HoveredIndex(), expected);
        if (expected >= 0) {
            ASSERT_FALSE(ParkingMap_HoverPath().empty());
            const auto& p = airport_.parkings[static_cast<std::size_t>(expected)];
            EXPECT_DOUBLE_EQ(ParkingMap_HoverPath().back().lat, static_cast<double>(p.lat));
            EXPECT_DOUBLE_EQ(ParkingMap_HoverPath().front().lat, 47.001) << "from the node nearest the aircraft";
        } else {
            EXPECT_TRUE(ParkingMap_HoverPath().empty());
        }
    }
}

// A click on a parking selects it; Confirm hands it over once and hides the map. Cancel
// after a selection leaves nothing to take.
TEST_F(ParkingMapTest, ClickThenConfirmHandsTheIndexOverOnceAndCancelDropsIt) {
    show();
    int ax = 0, ay = 0;
    screen(kA, airport_, &ax, &ay);
    hoverAt(ax + 3, ay + 3);
    ASSERT_TRUE(xpsim::click(ax + 3, ay + 3));
    xpsim::runFrame();
    EXPECT_EQ(ParkingMap_SelectedIndex(), kA);
    EXPECT_FALSE(ParkingMap_HasSelection()) << "not before Confirm";
    EXPECT_FALSE(ParkingMap_SelectedPath().empty());
    ASSERT_NE(drawn("Selected: A  (gate)"), nullptr);

    ASSERT_TRUE(click("Confirm"));
    EXPECT_FALSE(ParkingMap_IsVisible());
    EXPECT_TRUE(ParkingMap_HasSelection());
    EXPECT_EQ(ParkingMap_GetSelectedIndex(), kA);
    EXPECT_EQ(ParkingMap_GetSelectedIndex(), -1);
    EXPECT_FALSE(ParkingMap_HasSelection());

    // Confirm with nothing selected is no confirmation.
    show();
    ASSERT_TRUE(click("Confirm"));
    EXPECT_FALSE(ParkingMap_HasSelection());
    EXPECT_TRUE(ParkingMap_IsVisible());

    hoverAt(ax + 3, ay + 3);
    ASSERT_TRUE(xpsim::click(ax + 3, ay + 3));
    xpsim::runFrame();
    ASSERT_TRUE(click("Cancel"));
    EXPECT_FALSE(ParkingMap_IsVisible());
    EXPECT_FALSE(ParkingMap_HasSelection());
    EXPECT_EQ(ParkingMap_SelectedIndex(), -1);
    EXPECT_EQ(ParkingMap_GetSelectedIndex(), -1);
}

// The simulator may draw the map no frame between the pointer's arrival and the click: the
// click takes the parking under it, not the one the last drawn frame hovered.
TEST_F(ParkingMapTest, AClickTakesTheParkingUnderItWithoutAFrameDrawnThere) {
    struct Case {
        const char* lastDrawn;
        int hoveredBefore, clicked;
    };
    const Case cases[] = {{"pointer off the parkings", -1, kB}, {"pointer on the other parking", kB, kA}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastDrawn);
        show();
        int ax = 0, ay = 0, bx = 0, by = 0;
        screen(kA, airport_, &ax, &ay);
        screen(kB, airport_, &bx, &by);
        hoverAt(c.hoveredBefore == kB ? bx : ax + 80, c.hoveredBefore == kB ? by : ay - 80);
        ASSERT_EQ(ParkingMap_HoveredIndex(), c.hoveredBefore);
        ASSERT_TRUE(xpsim::click(c.clicked == kA ? ax + 3 : bx + 3, c.clicked == kA ? ay + 3 : by + 3));
        EXPECT_EQ(ParkingMap_SelectedIndex(), c.clicked);
        xpsim::runFrame();
        ASSERT_NE(drawn(c.clicked == kA ? "Selected: A  (gate)" : "Selected: B  (ramp)"), nullptr);
        ASSERT_TRUE(click("Cancel"));
    }
}

// The wheel zooms by 1.15 and 0.87 within 0.5..20; a drag on empty map pans it with the
// pointer.
TEST_F(ParkingMapTest, WheelZoomsWithinItsLimitsAndDragPans) {
    show();
    const xpsim::WindowInfo w = mapWindow();
    const int cx = (w.left + w.right) / 2, cy = (w.top + w.bottom) / 2 - 150;
    xpsim::moveMouse(cx, cy);
    ASSERT_TRUE(xpsim::wheel(cx, cy, 0, 1));
    EXPECT_FLOAT_EQ(ParkingMap_Zoom(), 1.15f);
    ASSERT_TRUE(xpsim::wheel(cx, cy, 0, -1));
    EXPECT_FLOAT_EQ(ParkingMap_Zoom(), 1.15f * 0.87f);
    for (int i = 0; i < 30; ++i) xpsim::wheel(cx, cy, 0, 1);
    EXPECT_FLOAT_EQ(ParkingMap_Zoom(), 20.0f);
    for (int i = 0; i < 40; ++i) xpsim::wheel(cx, cy, 0, -1);
    EXPECT_FLOAT_EQ(ParkingMap_Zoom(), 0.5f);
    for (int i = 0; i < 5; ++i) xpsim::wheel(cx, cy, 0, 1);  // back to about 1
    xpsim::runFrame();

    int ax = 0, ay = 0;
    screen(kA, airport_, &ax, &ay);
    ASSERT_EQ(ParkingMap_HoveredIndex(), -1);
    ASSERT_TRUE(xpsim::mouseDown(cx, cy));
    xpsim::mouseDrag(cx + 60, cy - 40);
    xpsim::mouseUp(cx + 60, cy - 40);
    xpsim::runFrame();
    int movedX = 0, movedY = 0;
    screen(kA, airport_, &movedX, &movedY);
    EXPECT_NEAR(movedX - ax, 60, 1);
    EXPECT_NEAR(movedY - ay, -40, 1);
}

// Every taxi edge is drawn once: a one-way edge listed only at its higher-index end too.
TEST_F(ParkingMapTest, EveryTaxiEdgeIsDrawnOnce) {
    const ParkingMapModel model = ParkingMap_ModelOf(airport_);
    const std::vector<std::pair<int, int>> edges = {{0, 1}, {1, 2}, {3, 2}, {4, 5}};
    EXPECT_EQ(model.edges, edges);
    show();
    EXPECT_EQ(ParkingMap_EdgesDrawn(), 4);
}

// A parking whose nearest node the aircraft cannot reach: the preview runs to the reached
// node nearest that parking and ends at the parking itself.
TEST_F(ParkingMapTest, PreviewToAnUnreachableParkingEndsAtTheNearestReachableNode) {
    const ParkingMapModel model = ParkingMap_ModelOf(airport_);
    const std::vector<ParkMapPathPoint> far = ParkingMap_PreviewPath(model, pilotObj.lat, pilotObj.lon, kFar);
    const std::vector<std::pair<double, double>> want = {
        {47.001, -122.009}, {47.003, -122.009}, {47.005, -122.009}, {47.005, -122.004}, {47.0095, -122.0010}};
    ASSERT_EQ(far.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(far[i].lat, want[i].first, 1e-5) << i;
        EXPECT_NEAR(far[i].lon, want[i].second, 1e-5) << i;
    }
    EXPECT_TRUE(ParkingMap_PreviewPath(model, pilotObj.lat, pilotObj.lon, 7).empty()) << "no such parking";
    EXPECT_TRUE(ParkingMap_PreviewPath(ParkingMap_ModelOf(Parser()), pilotObj.lat, pilotObj.lon, 0).empty());
}

// The main tick applies a choice only to the parking the map showed at that index.
TEST_F(ParkingMapTest, AChoiceFitsOnlyTheModelTheMapShowed) {
    show();
    EXPECT_TRUE(ParkingMap_ChoiceFits(airport_, kB));
    Parser reordered = airport_;
    std::swap(reordered.parkings[0], reordered.parkings[1]);
    EXPECT_FALSE(ParkingMap_ChoiceFits(reordered, kB));
    EXPECT_TRUE(logHas("the parking chosen on the map (index 1 of 3 shown)"));
    Parser fewer = airport_;
    fewer.parkings.resize(1);
    EXPECT_FALSE(ParkingMap_ChoiceFits(fewer, kB));
    EXPECT_FALSE(ParkingMap_ChoiceFits(airport_, -1));
    ParkingMap_Destroy();
    EXPECT_FALSE(ParkingMap_ChoiceFits(airport_, kB)) << "the map forgot what it showed";
}

// The map is drawn to true north, so the aircraft's nose line points along its true heading:
// at Seattle-Tacoma, with 15 degrees of east variation, a nose on 075 magnetic points due east.
TEST_F(ParkingMapTest, TheAircraftPointsAlongItsTrueHeading) {
    pilotObj.heading = 75.0f;              // magnetic
    pilotObj.magneticVariation = -15.0f;   // east variation reads negative: true 090
    show();
    int x = 0, y = 0;
    ASSERT_TRUE(ParkingMap_Project(pilotObj.lat, pilotObj.lon, &x, &y));
    const std::string shot = xpsim::simRoot() + "nose.png";
    std::string error;
    ASSERT_TRUE(xpsim::saveScreenshot(shot, &error)) << error;
    testsupport::RgbImage image;
    ASSERT_TRUE(testsupport::readPng(shot, &image));
    // How many of the points 10 to 15 pixels out along a bearing are painted by the nose line
    // (bright green, above the faint glow around the aircraft).
    const auto litAlong = [&](double bearingDeg) {
        int lit = 0;
        for (int r = 10; r <= 15; ++r) {
            const double b = bearingDeg * 3.14159265358979 / 180.0;
            const int px = static_cast<int>(std::lround(x + r * std::sin(b)));
            const int row = image.height - 1 - static_cast<int>(std::lround(y + r * std::cos(b)));
            if (px < 0 || px >= image.width || row < 0 || row >= image.height) continue;
            const unsigned char* c = &image.rgb[(static_cast<std::size_t>(row) * image.width + px) * 3];
            if (c[1] > 150 && c[1] > c[0] + 60 && c[1] > c[2] + 60) ++lit;
        }
        return lit;
    };
    EXPECT_EQ(litAlong(90.0), 6) << "the nose line along the true heading";
    EXPECT_LE(litAlong(75.0), 2) << "the nose line drawn along the magnetic heading";
}

TEST_F(ParkingMapTest, AnAirportWithoutParkingsSaysSo) {
    airport_.parkings.clear();
    show();
    EXPECT_NE(drawn("No parkings available"), nullptr);
}

// The reviewed look of the map at Seattle-Tacoma with the preview to gate A5 from the exit
// off 16R. With VORLANE_UPDATE_GOLDEN set the image is written anew (review it before
// committing).
TEST_F(ParkingMapTest, SeattleMapWithAPreviewMatchesTheGoldenScreenshot) {
    const std::string path = aptfixture::samplePath();
    Parser seattle;
    ASSERT_EQ(seattle.readAptDat("KSEA", path, aptfixture::headerOffset(path, "KSEA"), 0.0f), 1);
    pilotObj.lat = 47.44645290;
    pilotObj.lon = -122.31416267;
    pilotObj.heading = 90.0f;
    ParkingMap_Show(seattle);
    xpsim::runFrame();
    int a5 = -1;
    for (std::size_t i = 0; i < seattle.parkings.size(); ++i)
        if (seattle.parkings[i].name == "A5") a5 = static_cast<int>(i);
    ASSERT_GE(a5, 0);
    int x = 0, y = 0;
    screen(a5, seattle, &x, &y);
    hoverAt(x, y);
    xpsim::runFrames(3);
    ASSERT_EQ(ParkingMap_HoveredIndex(), a5);
    ASSERT_GE(ParkingMap_HoverPath().size(), 3u);

    const std::string golden = std::string(VORLANE_SOURCE_DIR) + "/tests/fixtures/golden/parking_map_preview.png";
    const std::string shot = xpsim::simRoot() + "map.png";
    std::string error;
    ASSERT_TRUE(xpsim::saveScreenshot(shot, &error)) << error;
    testsupport::RgbImage got;
    ASSERT_TRUE(testsupport::readPng(shot, &got));
    if (testsupport::updateGoldenIfAsked(golden, got)) GTEST_SKIP() << "golden image written to " << golden;
    testsupport::expectMatchesGolden(golden, got);
}

}  // namespace

}  // namespace file_ParkingMapTest
