// The nav display with the plugin started under the simulated host at Seattle-Tacoma: the
// nav_display command opens it on the tab the flight phase gives and closes it again; a
// click in a row's SET zone makes that fix active and moves the simulator's FMS
// destination with it; and the reviewed look of the Departure tab on the ground, zoomed
// onto the taxi route from gate A1 to runway 16R with its bars at the 16L and 16C crossings;
// and how that frame is drawn: its shapes gathered into a few batches, the texturing of its
// text switched on a few times a frame, not once per label.
#include "StartedPlugin.h"

#include <string>

#include <dlfcn.h>

#include "base/OpenGL.h"

#include "PngFile.h"
#include "XPLMNavigation.h"
#include "airport/FmsProgramming.h"
#include "atc/TaxiClearance.h"
#include "base/FixedText.h"
#include "base/GeoConstants.h"
#include "display/NavDisplay.h"
#include "display/NavDisplayMap.h"
#include "display/NavDisplayState.h"
#include "taxi/TaxiRoute.h"

namespace file_NavDisplayHostTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

// The OpenGL calls this program makes, counted while `counting` is set on their way to
// OpenGL: a plugin's glBegin/glEnd pairs and vertex arrays drawn, line widths set, and the
// times texturing is switched on (XPLMSetGraphicsState and XPLMDrawString do it through
// glEnable).
namespace glcount {
bool counting = false;
int drawCalls = 0, lineWidths = 0, texturingOn = 0;
template <typename F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
}  // namespace glcount

extern "C" {
void glBegin(GLenum mode) {
    static const auto real = glcount::next<void (*)(GLenum)>("glBegin");
    if (glcount::counting) ++glcount::drawCalls;
    real(mode);
}
void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    static const auto real = glcount::next<void (*)(GLenum, GLint, GLsizei)>("glDrawArrays");
    if (glcount::counting) ++glcount::drawCalls;
    real(mode, first, count);
}
void glLineWidth(GLfloat width) {
    static const auto real = glcount::next<void (*)(GLfloat)>("glLineWidth");
    if (glcount::counting) ++glcount::lineWidths;
    real(width);
}
void glEnable(GLenum cap) {
    static const auto real = glcount::next<void (*)(GLenum)>("glEnable");
    if (glcount::counting && cap == GL_TEXTURE_2D) ++glcount::texturingOn;
    real(cap);
}
}

namespace {

constexpr double kGateA1Lat = 47.44221033, kGateA1Lon = -122.30213657;

class NavDisplayHostTest : public StartedPluginTest {
protected:
    void SetUp() override {
        StartedPluginTest::SetUp();
        NavDisplay_ResetState();
        startPlugin("[General]\npluginAutostart=true\n", true);
        xpsim::placeAircraft(kGateA1Lat, kGateA1Lon, 45.4, 0, true);
        xpsim::runFrames(3);
        ASSERT_STREQ(actualAptICAO, "KSEA");
    }
    void TearDown() override {
        StartedPluginTest::TearDown();
        NavDisplay_ResetState();
    }

    // A plan entry at the navaid of that ident in the simulator's database.
    static pilot::flightPlanLoc fix(const char* ident, int order, int fl) {
        pilot::flightPlanLoc e;
        e.name = ident;
        e.order = order;
        e.fl = fl;
        const XPLMNavRef ref = XPLMFindNavAid(nullptr, ident, nullptr, nullptr, nullptr, xplm_Nav_Fix | xplm_Nav_VOR);
        EXPECT_NE(ref, XPLM_NAV_NOT_FOUND) << ident;
        XPLMGetNavAidInfo(ref, nullptr, &e.lat, &e.lon, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        return e;
    }

    // The demo's plan to Portland, departing 16R: its SID fixes, then the route.
    static void fileSeattleToPortland() {
        pilotObj.depICAO = "KSEA";
        pilotObj.arrICAO = "KPDX";
        pilotObj.FlightPlan = {fix("LACRE", 1, 60), fix("BLAKO", 1, 100), fix("SUMMA", 2, 210), fix("HELNS", 2, 210),
                               fix("BTG", 2, 210)};
        pilotObj.FlightPlan[1].rest = 100;
        pilotObj.FlightPlan[1].restT = '+';
        pilotObj.FlightPlan[0].spd = 230;
        pilotObj.FlightPlan[0].spdT = '-';
        pilotObj.actualFlightPlanIndex = 0;
        pilotObj.isFPFiled = 1;
        pilotObj.clearedFL = 50;
    }

    static void departFrom16R() {
        const Parser::runway* r16R = nullptr;
        for (const auto& r : pilotObj.departureAirport.runways)
            if (std::string(r.name) == "16R") r16R = &r;
        ASSERT_NE(r16R, nullptr);
        auto& slot = pilotObj.RunwayDeparture;
        slot.id = r16R->number;
        CopyText(slot.name, sizeof slot.name, r16R->name);
        slot.lat = r16R->lat;
        slot.lon = r16R->lon;
        slot.heading = r16R->heading;
        CopyText(pilotObj.departureRunway, sizeof pilotObj.departureRunway, "16R");
    }

    // At gate A1 with the guide line of the taxi route to 16R, crossing 16L and 16C.
    static void taxiGuideFromA1() {
        const Parser::parking* a1 = nullptr;
        for (const auto& p : pilotObj.departureAirport.parkings)
            if (p.name == "A1") a1 = &p;
        ASSERT_NE(a1, nullptr);
        xpsim::placeAircraft(a1->lat, a1->lon, 0.0, 0, true);
        xpsim::runFrames(2);
        pilotObj.taxiPoints.clear();
        taxiGuide.clear();
        TracciaTaxiPath(&pilotObj);
        TracciaTaxiGuide(&pilotObj);
        DetectRunwayCrossings(&pilotObj);
        ASSERT_GE(pilotObj.runwayCrossings.size(), 2u);
        ASSERT_GE(taxiGuide.size(), 3u);
        pilotObj.isTaxiingApproved = 1;
    }

    // The list row's name, not the map's label of the same fix.
    static const xpsim::DrawnText* listed(const std::string& name) {
        int l = 0;
        XPLMGetWindowGeometry(navDisplayWindow, &l, nullptr, nullptr, nullptr);
        for (const xpsim::DrawnText& t : xpsim::drawnText())
            if (t.text == name && t.x == l + 64) return &t;
        return nullptr;
    }

    static int command() {
        EXPECT_TRUE(xpsim::commandOnce("Vorlane/nav_display"));
        xpsim::runFrame();
        return navDisplayVisible ? navDisplayMode : -1;
    }
};

TEST_F(NavDisplayHostTest, TheCommandOpensTheTabOfTheFlightPhase) {
    fileSeattleToPortland();
    EXPECT_EQ(command(), kNavModeDeparture);
    EXPECT_NE(drawn("Waypoints \xE2\x80\x94 Departure"), nullptr);
    EXPECT_NE(listed("LACRE"), nullptr);
    EXPECT_EQ(listed("SUMMA"), nullptr) << "an enroute fix is not in the Departure list";
    EXPECT_EQ(command(), -1);
    EXPECT_EQ(drawn("LACRE"), nullptr);

    // Airborne past the SID: the Route tab.
    pilotObj.flightPhase = FlightPhase::Enroute;
    pilotObj.actualFlightPlanIndex = 3;
    EXPECT_EQ(command(), kNavModeRoute);
    EXPECT_NE(drawn("Waypoints \xE2\x80\x94 Route"), nullptr);
    EXPECT_NE(listed("SUMMA"), nullptr);
}

TEST_F(NavDisplayHostTest, ASetClickMakesThatFixActiveAndTheFmsFollows) {
    fileSeattleToPortland();
    pilotObj.flightPhase = FlightPhase::Enroute;
    pilotObj.actualFlightPlanIndex = 2;
    ProgramFMS(&pilotObj);
    ASSERT_EQ(XPLMCountFMSEntries(), 7) << "KSEA, five fixes, KPDX";
    ASSERT_EQ(XPLMGetDestinationFMSEntry(), 3);
    ASSERT_EQ(command(), kNavModeRoute);

    // The SET of the row of HELNS (the fourth listed).
    const xpsim::DrawnText* helns = listed("HELNS");
    ASSERT_NE(helns, nullptr);
    int setCount = 0;
    const xpsim::DrawnText* set = nullptr;
    for (const xpsim::DrawnText& t : xpsim::drawnText())
        if (t.text == "SET" && t.y == helns->y) {
            set = &t;
            ++setCount;
        }
    ASSERT_EQ(setCount, 1);
    ASSERT_TRUE(xpsim::click(set->x + set->width / 2, set->y + set->height / 2));
    EXPECT_EQ(pilotObj.actualFlightPlanIndex, 3);
    EXPECT_TRUE(pilotObj.FlightPlan[3].forced);
    EXPECT_EQ(XPLMGetDestinationFMSEntry(), 4);

    // And back to a passed fix.
    xpsim::runFrame();
    const xpsim::DrawnText* lacre = listed("LACRE");
    ASSERT_NE(lacre, nullptr);
    for (const xpsim::DrawnText& t : xpsim::drawnText())
        if (t.text == "SET" && t.y == lacre->y) set = &t;
    ASSERT_TRUE(xpsim::click(set->x + set->width / 2, set->y + set->height / 2));
    EXPECT_EQ(pilotObj.actualFlightPlanIndex, 0);
    EXPECT_EQ(XPLMGetDestinationFMSEntry(), 1);
}

// The reviewed look of the Departure tab at gate A1 after the taxi clearance to 16R: the
// SID in the list, the map zoomed by the wheel onto the guide line (yellow) with a red bar
// at each hold-short of 16L and 16C, and the departure runway's marker. With
// VORLANE_UPDATE_GOLDEN set the image is written anew (review it before committing).
TEST_F(NavDisplayHostTest, TheGroundViewAtSeattleMatchesTheGoldenImage) {
    departFrom16R();
    fileSeattleToPortland();
    taxiGuideFromA1();
    if (HasFatalFailure()) return;
    EXPECT_EQ(pilotObj.runwayCrossings[0].name, "16L");
    EXPECT_EQ(pilotObj.runwayCrossings[1].name, "16C");

    ASSERT_EQ(command(), kNavModeDeparture);
    int l = 0, t = 0, r = 0, b = 0;
    XPLMGetWindowGeometry(navDisplayWindow, &l, &t, &r, &b);
    // The user zooms onto the middle of the route with the wheel.
    double south = 90, north = -90, west = 180, east = -180;
    for (const auto& g : taxiGuide) {
        south = std::min(south, g.lat);
        north = std::max(north, g.lat);
        west = std::min(west, g.lon);
        east = std::max(east, g.lon);
    }
    // The view as the last frame drew it.
    auto view = [&] {
        NavDisplayMapView v = NavDisplay_MapFrame(l, t, r, b);
        float base = 0.0f;
        EXPECT_EQ(
            NavDisplay_FitView(pilotObj, navDisplayMode, navDisplayZoom, navDisplayPanLat, navDisplayPanLon, &v, &base),
            NavMapExtent::Placed);
        return v;
    };
    const float midLat = static_cast<float>((south + north) / 2), midLon = static_cast<float>((west + east) / 2);
    // The route's middle dragged to the map's centre, then zoomed in there.
    NavDisplayMapView v = view();
    const int px = NavDisplay_ProjectX(v, midLon), py = NavDisplay_ProjectY(v, midLat);
    ASSERT_TRUE(NavDisplay_OnMap(v, px, py));
    ASSERT_TRUE(xpsim::mouseDown(px, py));
    xpsim::mouseDrag(static_cast<int>(v.centerX), static_cast<int>(v.centerY));
    xpsim::mouseUp(static_cast<int>(v.centerX), static_cast<int>(v.centerY));
    xpsim::runFrame();
    for (int i = 0; i < 60; ++i) {
        v = view();
        if (v.scale * (north - south) > 560.0 || v.scale * v.cosLat * (east - west) > 640.0) break;
        ASSERT_TRUE(xpsim::wheel(NavDisplay_ProjectX(v, midLon), NavDisplay_ProjectY(v, midLat), 0, 1));
        xpsim::runFrame();
    }
    xpsim::moveMouse(5, 5);
    xpsim::runFrame();
    const std::string shot = xpsim::simRoot() + "navdisplay-ground.png";
    std::string error;
    ASSERT_TRUE(xpsim::saveScreenshot(shot, &error)) << error;
    testsupport::RgbImage got;
    ASSERT_TRUE(testsupport::readPng(shot, &got));
    const std::string golden = std::string(VORLANE_SOURCE_DIR) + "/tests/fixtures/golden/navdisplay_ground_ksea.png";
    if (testsupport::updateGoldenIfAsked(golden, got)) GTEST_SKIP() << "golden image written to " << golden;
    testsupport::expectMatchesGolden(golden, got);
}

// The Departure tab at gate A1: the SID in the list, the guide line of a few hundred
// segments with its two crossing bars, the nearby airports, Seattle's runways and flow
// badges, the aircraft and the scale. However many shapes and labels that is, the frame
// draws its shapes in a few batches (not one glBegin/glEnd per segment, disc or box), sets
// the line width a few times (not twice per glowing segment) and switches texturing on a
// few times (each layer's labels together after its shapes, not shape, label, shape...).
TEST_F(NavDisplayHostTest, AFrameDrawsItsShapesInAFewBatchesAndItsLabelsTogether) {
    departFrom16R();
    fileSeattleToPortland();
    taxiGuideFromA1();
    ASSERT_EQ(command(), kNavModeDeparture);
    xpsim::runFrame();
    const size_t strings = xpsim::drawnText().size();
    ASSERT_GE(strings, 30u) << "the list, the map's labels and the tabs";
    ASSERT_GE(taxiGuide.size(), 100u);

    // One frame of the window, counted; without rasterisation the host's strings draw no
    // primitive of their own.
    const bool rasterOff = xpsim::noRaster();
    xpsim::setNoRaster(true);
    glcount::drawCalls = glcount::lineWidths = glcount::texturingOn = 0;
    glcount::counting = true;
    NavDisplay_DrawCB(navDisplayWindow, nullptr);
    glcount::counting = false;
    xpsim::setNoRaster(rasterOff);
    xpsim::runFrame();
    EXPECT_EQ(xpsim::drawnText().size(), strings) << "the same labels as before";
    EXPECT_LE(glcount::drawCalls, 40) << "shape batches in a frame";
    EXPECT_LE(glcount::lineWidths, 30) << "line widths set in a frame";
    EXPECT_LE(glcount::texturingOn, 10) << "texturing switched on in a frame";
}

}  // namespace

}  // namespace file_NavDisplayHostTest
