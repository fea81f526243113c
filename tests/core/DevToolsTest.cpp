// The developer's "Developer Tools" window under the simulated host, used as the
// developer uses it: built by the menu's entry point, its buttons clicked by their drawn
// labels. Each button's effect with no airport loaded and with one; the taxi route, guide
// line and its rebuild; the parking map's choice of airport and its wait for an oversized
// one read off the frame; the FMS path overlay shown
// then hidden; the "FMS Waypoints" listing of an empty, a one-entry and a full FMS; a
// second opening keeping one window where the developer left it.
#include <string>
#include <vector>

#include "AptDatFixtures.h"
#include "HeldAirportReads.h"
#include "WindowGoldens.h"
#include "airport/AptDatIndex.h"
#include "airport/AptDatRead.h"
#include "autofly/CrossingDebug.h"
#include "autofly/DevTools.h"
#include "autofly/TaxiVizDebug.h"
#include "base/BackgroundJobs.h"
#include "display/NavDisplay.h"
#include "display/NavDisplayPreview.h"
#include "windows/ParkingMap.h"

#include "XPLMDisplay.h"
#include "XPLMNavigation.h"

namespace file_DevToolsTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

const std::string kNoAirport = "Vorlane:No airport loaded \xE2\x80\x94 file a flight plan first";
const std::string kNoPlan = "Vorlane:No flight plan \xE2\x80\x94 file a flight plan first";

class DevToolsTest : public AptDatTestBase {
protected:
    void SetUp() override {
        AptDatTestBase::SetUp();
        onScreenWarnings = true;
        closeAll();
        devToolsParkingAirport = Parser();
        IcaoMap.clear();
    }
    void TearDown() override {
        closeAll();
        IcaoMap.clear();
        AptDatTestBase::TearDown();
    }
    static void closeAll() {
        MUI_DestroyWindow(&muiDevToolsWin);
        MUI_DestroyWindow(&muiFmsWaypointsWin);
        CrossingDebug_ResetForTests();
        TaxiVizDebug_ResetForTests();
        ParkingMap_Destroy();
        NavDisplay_HideFmsOverlay();
        NavDisplay_Destroy();
    }

    static std::vector<xpsim::WindowInfo> windowsTitled(const std::string& title) {
        std::vector<xpsim::WindowInfo> out;
        for (const xpsim::WindowInfo& w : xpsim::listWindows())
            if (w.title == title) out.push_back(w);
        return out;
    }
    static bool shown(const std::string& title) {
        for (const xpsim::WindowInfo& w : windowsTitled(title))
            if (w.visible) return true;
        return false;
    }

    // Opens the window as the menu does (or brings it forward over the windows its buttons
    // opened, as the developer does) and clicks a button by its label.
    void press(const std::string& label) {
        if (!muiDevToolsWin.isOpen) CreateDevToolsDialog();
        XPLMBringWindowToFront(muiDevToolsWin.windowId);
        xpsim::runFrame();
        hudOSD.message[0] = '\0';
        ASSERT_TRUE(click(label)) << label;
        xpsim::runFrame();
    }
    static std::string flash() { return hudOSD.message; }

    // The sample scenery's airport read into a model, as the flight reads it.
    static void readSample(Parser& model, const std::string& ident) {
        const std::string path = aptfixture::samplePath();
        ASSERT_GT(model.readAptDat(ident, path, aptfixture::headerOffset(path, ident), 0.0f), 0) << ident;
        ASSERT_FALSE(model.puntiTaxi.empty()) << ident;
    }
    static void indexSample() { VK::AptDatIndex::IndexSingle(aptfixture::samplePath(), IcaoMap); }

    static void fillFms(int count) {
        for (int i = 0; i < count; ++i) XPLMSetFMSEntryLatLon(i, 47.0f + 0.01f * i, -122.0f, 1000 * i);
    }
};

// With no airport loaded, the buttons that need one flash why and change nothing.
TEST_F(DevToolsTest, ButtonsThatNeedAnAirportOnlyExplainWithoutOne) {
    struct Case {
        const char* label;
        std::string message;
    };
    const Case cases[] = {
        {"Change Departure Runway", kNoAirport},
        {"Regenerate Taxi Path", kNoAirport},
        {"Show Parking Map", kNoPlan},
    };
    pilotObj.taxiPoints.resize(3);
    taxiGuide.resize(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        press(c.label);
        EXPECT_EQ(flash(), c.message);
        EXPECT_FALSE(muiChooseRunwayWin.isOpen);
        EXPECT_FALSE(ParkingMap_IsVisible());
        EXPECT_EQ(pilotObj.taxiPoints.size(), 3u);
        EXPECT_EQ(taxiGuide.size(), 2u);
        EXPECT_TRUE(devToolsParkingAirport.puntiTaxi.empty());
    }
    // An arrival ident the airport index does not hold is no airport either.
    pilotObj.arrICAO = "ZZZZ";
    indexSample();
    press("Show Parking Map");
    EXPECT_EQ(flash(), kNoPlan);
    EXPECT_FALSE(ParkingMap_IsVisible());
}

// The buttons that need nothing of the flight: the HUD outline styles, the flight-plan
// index, the forced descent and its log line, the storm ahead, the nav display, the button
// left without an action, and the developer taxi windows.
TEST_F(DevToolsTest, ButtonsActWhateverTheFlight) {
    struct Outline {
        const char* label;
        int mode;
        const char* message;
    };
    const Outline outlines[] = {
        {"Outline 4-pass", 1, "Vorlane:HUD outline: 4-pass outline"},
        {"Drop Shadow", 2, "Vorlane:HUD outline: drop shadow"},
        {"Thick Outline 8-pass", 3, "Vorlane:HUD outline: 8-pass thick outline"},
        {"Shadow + Outline", 4, "Vorlane:HUD outline: shadow + outline"},
        {"None (off)", 0, "Vorlane:HUD outline: OFF"},
    };
    for (const Outline& o : outlines) {
        SCOPED_TRACE(o.label);
        press(o.label);
        EXPECT_EQ(hudOutlineMode, o.mode);
        EXPECT_EQ(flash(), o.message);
    }

    pilotObj.actualFlightPlanIndex = 4;
    press("Reset Flight Plan Index");
    EXPECT_EQ(pilotObj.actualFlightPlanIndex, 0);
    EXPECT_EQ(flash(), "Vorlane:Flight plan index reset to 0");

    developerDEBUG = true;
    pilotObj.RunwayArrival.heightft = 433.0f;
    pilotObj.alt = 12000.0f;
    pilotObj.distanzaDestinazioneLinear = 41.25f;
    pilotObj.todReached = 0;
    mark();
    press("Force ILS Descent (3000+arpt)");
    EXPECT_EQ(pilotObj.todReached, 1);
    EXPECT_EQ(flash(), "Vorlane:Forced ILS descent: 3000ft above airport (elev 433ft)");
    EXPECT_TRUE(logged("Force ILS Descent: approachAlt=3000 elev=433 alt=12000 dist=41.2nm"));

    press("Storm ahead 20 NM");
    EXPECT_EQ(flash(), "Vorlane:Storm ahead 20 NM armed");

    press("Open Nav Display");
    EXPECT_TRUE(NavDisplay_IsVisible());
    press("Open Nav Display");
    EXPECT_FALSE(NavDisplay_IsVisible());

    press("Replay Radio Log Tip");
    EXPECT_EQ(flash(), "");

    press("Traffic Taxi Map");
    EXPECT_TRUE(shown("Traffic Taxi Map"));
    press("Taxi Visualizer");
    EXPECT_TRUE(shown("Taxi Network Visualizer"));
    press("Traffic Taxi Map");
    EXPECT_FALSE(shown("Traffic Taxi Map"));
}

// With the departure airport read, the runway choice opens for it, and the taxi route,
// guide line are cleared before the rebuild, also when the rebuild finds no
// route (no runway chosen).
TEST_F(DevToolsTest, WithAnAirportTheRunwayChoiceOpensAndTheTaxiPathIsRebuiltFromNothing) {
    readSample(pilotObj.departureAirport, "KSEA");
    pilotObj.depICAO = "KSEA";
    press("Change Departure Runway");
    EXPECT_TRUE(muiChooseRunwayWin.isOpen);

    pilot::linePoint stale;
    stale.lat = 10.0;
    stale.lon = 10.0;
    pilotObj.taxiPoints.assign(4, stale);
    taxiGuide.assign(6, stale);
    press("Regenerate Taxi Path");
    EXPECT_EQ(flash(), "Vorlane:Taxi path regenerated");
    for (const pilot::linePoint& p : pilotObj.taxiPoints) EXPECT_NE(p.lat, 10.0);
    for (const pilot::linePoint& p : taxiGuide) EXPECT_NE(p.lat, 10.0);
}

// The parking map shows the arrival airport when it is read, else the departure one, else
// the arrival (or departure) airport read from apt.dat into the window's own model.
TEST_F(DevToolsTest, ParkingMapPrefersArrivalThenDepartureThenAFreshRead) {
    indexSample();
    struct Case {
        const char* name;
        bool arrivalRead, departureRead;
        const char* dep;
        const char* arr;
        std::string message;
        bool ownModel;
    };
    const Case cases[] = {
        {"both read", true, true, "KSEA", "KFAT", "Vorlane:Parking Map (KFAT)", false},
        {"departure read", false, true, "KSEA", "KFAT", "Vorlane:Parking Map (KSEA)", false},
        {"neither read", false, false, "KSEA", "KFAT", "Vorlane:Parking Map (KFAT)", true},
        {"departure only", false, false, "KSEA", "", "Vorlane:Parking Map (KSEA)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pilotObj.arrivalAirport = Parser();
        pilotObj.departureAirport = Parser();
        devToolsParkingAirport = Parser();
        if (c.arrivalRead) readSample(pilotObj.arrivalAirport, "KFAT");
        if (c.departureRead) readSample(pilotObj.departureAirport, "KSEA");
        pilotObj.depICAO = c.dep;
        pilotObj.arrICAO = c.arr;
        press("Show Parking Map");
        EXPECT_EQ(flash(), c.message);
        EXPECT_TRUE(ParkingMap_IsVisible());
        EXPECT_EQ(devToolsParkingAirport.puntiTaxi.empty(), !c.ownModel);
        ParkingMap_Destroy();
    }
    // A failed choice later leaves the last model read as it was.
    const std::size_t nodes = devToolsParkingAirport.puntiTaxi.size();
    pilotObj.depICAO.clear();
    pilotObj.departureAirport = Parser();
    press("Show Parking Map");
    EXPECT_EQ(flash(), kNoPlan);
    EXPECT_EQ(devToolsParkingAirport.puntiTaxi.size(), nodes);
}

// An airport larger than a frame's share of its file is read off the frame for the parking
// map, which opens on the frame the read lands.
TEST_F(DevToolsTest, ParkingMapOfAnOversizedAirportOpensWhenItsReadLands) {
    indexSample();
    Parser fresno;
    readSample(fresno, "KFAT");
    pilotObj.depICAO = "KSEA";
    pilotObj.arrICAO = "KFAT";
    testsupport::HeldAirportReads reads;
    press("Show Parking Map");
    EXPECT_EQ(flash(), "Vorlane:Reading KFAT for the parking map...");
    EXPECT_FALSE(ParkingMap_IsVisible());
    EXPECT_TRUE(devToolsParkingAirport.puntiTaxi.empty()) << "not read in the click";

    reads.let(true);
    ASSERT_TRUE(AptDat_WaitOffFrameReads(60000));
    BackgroundJobs_DrainAll();  // the frame the read lands
    EXPECT_EQ(flash(), "Vorlane:Parking Map (KFAT)");
    EXPECT_TRUE(ParkingMap_IsVisible());
    EXPECT_EQ(devToolsParkingAirport.puntiTaxi.size(), fresno.puntiTaxi.size());
}

TEST_F(DevToolsTest, FmsPathButtonShowsThenHidesAndExplainsAnEmptyFms) {
    press("Show FMS Path");
    EXPECT_EQ(flash(), "Vorlane:FMS is empty \xE2\x80\x94 nothing to show");
    EXPECT_FALSE(NavDisplay_IsFmsOverlayActive());

    fillFms(3);
    press("Show FMS Path");
    EXPECT_EQ(flash(), "Vorlane:FMS path overlay active");
    EXPECT_TRUE(NavDisplay_IsFmsOverlayActive());
    press("Show FMS Path");
    EXPECT_EQ(flash(), "Vorlane:FMS path overlay hidden");
    EXPECT_FALSE(NavDisplay_IsFmsOverlayActive());
}

// The listing of the simulator's FMS: the header, one row an entry with its markers, and
// the Close button, which closes it.
TEST_F(DevToolsTest, FmsWaypointsListsTheSimulatorsFms) {
    press("Print FMS Waypoints");
    EXPECT_TRUE(shown("FMS Waypoints"));
    EXPECT_NE(drawn("Entries: 0   Displayed: 0   Dest: 0"), nullptr);
    EXPECT_NE(drawn("(FMS is empty)"), nullptr);
    EXPECT_NE(drawn("Close"), nullptr);

    // One entry, displayed and destination at once: ">" wins.
    XPLMSetFMSEntryLatLon(0, 47.5f, -122.25f, 5000);
    XPLMSetDisplayedFMSEntry(0);
    XPLMSetDestinationFMSEntry(0);
    press("Print FMS Waypoints");
    EXPECT_EQ(windowsTitled("FMS Waypoints").size(), 1u);
    EXPECT_NE(drawn("Entries: 1   Displayed: 0   Dest: 0"), nullptr);
    EXPECT_NE(drawn(">[0] +47.500_-122.250  ALT: 5000  47.5000,-122.2500  t:2048"), nullptr);
    EXPECT_EQ(drawn("(FMS is empty)"), nullptr);

    // The simulator's whole FMS of 100 entries, the Close button still there.
    fillFms(100);
    XPLMSetDisplayedFMSEntry(1);
    XPLMSetDestinationFMSEntry(99);
    press("Print FMS Waypoints");
    ASSERT_EQ(XPLMCountFMSEntries(), 100);
    EXPECT_EQ(muiFmsWaypointsWin.elementCount, 104);
    EXPECT_STREQ(muiFmsWaypointsWin.elements[2].caption, " [0] +47.000_-122.000  ALT:    0  47.0000,-122.0000  t:2048");
    EXPECT_STREQ(muiFmsWaypointsWin.elements[3].caption, ">[1] +47.010_-122.000  ALT: 1000  47.0100,-122.0000  t:2048");
    EXPECT_STREQ(muiFmsWaypointsWin.elements[101].caption,
                 "*[99] +47.990_-122.000  ALT:99000  47.9900,-122.0000  t:2048");
    EXPECT_STREQ(muiFmsWaypointsWin.elements[103].caption, "Close");
    EXPECT_EQ(muiFmsWaypointsWin.elements[103].tag, 99);

    // Close: the listing goes.
    MUI_DestroyWindow(&muiFmsWaypointsWin);
    fillFms(1);
    press("Print FMS Waypoints");
    // The click on the button raised the Developer Tools window, but the listing comes to
    // the front on its first frame; its rows scroll down to Close, and one click presses it.
    const xpsim::DrawnText* title = testsupport::drawnLabel("FMS Waypoints");
    ASSERT_NE(title, nullptr);
    ASSERT_TRUE(xpsim::wheel(title->x + 40, title->y - 200, 0, -100));
    xpsim::runFrame();
    ASSERT_TRUE(click("Close"));
    xpsim::runFrame();
    EXPECT_FALSE(muiFmsWaypointsWin.isOpen);
    EXPECT_FALSE(shown("FMS Waypoints"));
}

// Opened again, the window is built anew where the developer had moved it: one window.
TEST_F(DevToolsTest, OpeningTwiceLeavesOneWindowWhereItWas) {
    CreateDevToolsDialog();
    xpsim::runFrame();
    ASSERT_EQ(windowsTitled("Developer Tools").size(), 1u);
    const xpsim::WindowInfo first = windowsTitled("Developer Tools")[0];
    XPLMSetWindowGeometry(muiDevToolsWin.windowId, first.left - 200, first.top - 50, first.right - 200,
                          first.bottom - 50);
    xpsim::runFrame();
    CreateDevToolsDialog();
    xpsim::runFrame();
    const std::vector<xpsim::WindowInfo> now = windowsTitled("Developer Tools");
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0].left, first.left - 200);
    EXPECT_EQ(now[0].top, first.top - 50);
    EXPECT_EQ(now[0].right - now[0].left, 300);
    EXPECT_NE(drawn("Shadow + Outline"), nullptr);
}

// The window as the developer meets it from the menu, against its reviewed goldens.
TEST_F(DevToolsTest, TheWindowMatchesItsReviewedGoldens) {
    muiDevToolsWin.useSaved = 0;  // where it first opens, whatever an earlier test moved it to
    CreateDevToolsDialog();
    xpsim::runFrames(2);
    testsupport::expectGoldenText("dev_tools_window", testsupport::drawnInWindow(muiDevToolsWin.windowId));
    testsupport::expectGoldenScreenshot("dev_tools_window");
}

}  // namespace

}  // namespace file_DevToolsTest
